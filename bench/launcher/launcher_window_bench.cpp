// The launcher's window. Set-up to the first frame (the state loaded, the window sized, 40 font entries added to the
// atlas, the pads opened, the launcher window added to the GUI, one frame drawn and presented, the state stored)
// should stay under 150 ms; the same run's Port::Init
// is reported beside it as the reference (as BM_PortInitWithoutWarmup measures it). One main-screen frame of the
// launcher's own drawing should take under 1 ms of CPU.

#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/TemporaryFolder.h"
#include "launcher_frames.h"
#include "lumo/utils/Env.h"
#include "port/engine/composition.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/launcher_run.h"
#include "program/launcher/launcher_window.h"
#include "program/launcher/rom_choice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>

namespace {

void BM_LauncherSetUpToFirstFrame(benchmark::State& state) {
    if (!Lumo::EnvSwitch("DISPLAY").IsSet()) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    const Fakes::TemporaryFolder home("quenlow-bench");
    Lumo::Env::Set("LUMO_HOME", home.Path().string());
    Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
    // The run ends after its first frame.
    const std::string script = (home.Path() / "first-frame.txt").string();
    std::ofstream(script) << "0 quit\n";
    Lumo::Env::Set("PORT_LAUNCHER_SCRIPT", script);
    // A first start writes the default controller mappings into the configuration (osContInit, one synced write);
    // the starts measured are the later ones, with a configuration in place.
    if (Port::Init()) {
        bool restart = false;
        Port::RunLauncher(Port::GetRastraWindow(), restart);
    }
    Port::Shutdown();
    Port::Launcher::gFontSets.clear();
    double initMs = 0.0;
    for (auto _ : state) {
        const auto initStart = std::chrono::steady_clock::now();
        const bool composed = Port::Init();
        const auto launcherStart = std::chrono::steady_clock::now();
        initMs += std::chrono::duration<double, std::milli>(launcherStart - initStart).count();
        if (!composed) {
            state.SkipWithError("composition failed");
            break;
        }
        bool restart = false;
        benchmark::DoNotOptimize(Port::RunLauncher(Port::GetRastraWindow(), restart));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - launcherStart).count());
        Port::Shutdown();
        // The fonts lived in the GUI's atlas, which went with it.
        Port::Launcher::gFontSets.clear();
    }
    Lumo::Env::Unset("PORT_LAUNCHER_SCRIPT");
    state.counters["port_init_ms"] = initMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LauncherSetUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The 40 font entries rasterised into the atlas and turned into the RGBA texels a back end uploads: the part of the
// set-up that grows with the font list.
void BM_LauncherFontAtlas(benchmark::State& state) {
    ImGuiContext* context = ImGui::CreateContext();
    for (auto _ : state) {
        ImGui::GetIO().Fonts->Clear();
        Port::Launcher::gFontSets.clear();
        Port::Launcher::LoadFonts();
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        benchmark::DoNotOptimize(pixels);
        state.counters["atlas_width"] = width;
        state.counters["atlas_height"] = height;
    }
    Port::Launcher::gFontSets.clear();
    ImGui::DestroyContext(context);
}
BENCHMARK(BM_LauncherFontAtlas)->Unit(benchmark::kMillisecond);

// The main screen with a ROM that passes (its digest a cache hit), drawn by the headless GUI: the launcher's CPU
// time per frame without the rendering API's.
void BM_LauncherMainScreenFrame(benchmark::State& state) {
    Fakes::GuiHostSetup<Fakes::HeadlessGui> setup;
    setup.Start();
    Port::Launcher::LoadFonts();
    // The headless back end built the atlas before the fonts came; a real one builds it at its first frame.
    ImGui::GetIO().Fonts->Build();
    Port::Launcher::SetRomIdentityCheckForTesting([](const std::string&) { return std::string(); });
    Port::Launcher::State launcherState;
    launcherState.rom = (setup.Temp.Path() / "tarvel.qzb").string();
    std::string header(64, '\0');
    header[0] = '\x80';
    header[1] = '\x37';
    header.replace(0x20, 14, "VORPLIN TARVEL");
    header[0x3E] = 'J';
    std::ofstream(launcherState.rom, std::ios::binary) << header;
    launcherState.save = (setup.Temp.Path() / "saves" / "tarvel.sra").string();
    launcherState.renderer = 2;
    LauncherBench::TimeWindowFrames(state, setup, launcherState, setup.Temp.Path());
    setup.Gui->RemoveGuiWindow("Pellaroo Tarvel Launcher");
    Port::Launcher::SetRomIdentityCheckForTesting(nullptr);
    Port::Launcher::gFontSets.clear();
}
BENCHMARK(BM_LauncherMainScreenFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
