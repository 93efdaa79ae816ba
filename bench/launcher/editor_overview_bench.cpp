// The save editor's overview as the launcher shows it: one frame of the launcher window with the editor open on a
// varied console save (records of every kind filled, some copies out of sync) and two Western Tobik saves, drawn by
// the headless GUI. It should take under 1 ms of CPU; BM_LauncherMainScreenFrame in the same run is the reference.

#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/SramImages.h"
#include "fakes/TobikSaves.h"
#include "launcher_frames.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/launcher_window.h"
#include "program/save_editor/save_editor_testing.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

void OverviewBenchWrite(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_SaveEditorOverviewFrame(benchmark::State& state) {
    Fakes::GuiHostSetup<Fakes::HeadlessGui> setup;
    setup.Start();
    Port::Launcher::LoadFonts();
    ImGui::GetIO().Fonts->Build();
    Port::Launcher::State launcherState;
    launcherState.save = (setup.Temp.Path() / "tarvel.sra").string();
    launcherState.debug = true;
    OverviewBenchWrite(launcherState.save, Fakes::VariedSram(7));
    for (size_t slot = 0; slot < 2; ++slot) {
        const auto rom = setup.Temp.Path() / ("cart" + std::to_string(slot) + ".tobik");
        std::vector<uint8_t> header(0x150, 0);
        const std::string name = "VORPLIN CIR";
        std::copy(name.begin(), name.end(), header.begin() + 0x134);
        header[0x14A] = 0x01;
        OverviewBenchWrite(rom, header);
        std::vector<Fakes::TobikSaves::Creature> party(6);
        for (auto& crin : party) {
            crin.species = 0x99;
            crin.nick = {0x81, 0x82, 0x83};
            crin.ot = {0x80, 0x84};
        }
        const std::vector<std::vector<Fakes::TobikSaves::Creature>> boxes(3, party);
        OverviewBenchWrite(
            std::filesystem::path(rom).replace_extension(".sav"),
            Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {0x80, 0x84, 0x83}, party, boxes, 0, true));
        launcherState.tobik[slot].enabled = true;
        launcherState.tobik[slot].rom = rom.string();
    }
    Port::Launcher::OpenSaveEditor(launcherState, -1);
    if (!Port::Launcher::gSaveEditor.IsOpen()) {
        state.SkipWithError(("the editor did not open: " + Port::Launcher::gLauncherRun.editorStatus).c_str());
        return;
    }
    LauncherBench::TimeWindowFrames(state, setup, launcherState, setup.Temp.Path());
    state.counters["tobik_saves"] =
        static_cast<double>(Port::SaveEditorTesting::Tobiks(Port::Launcher::gSaveEditor).size());
    Port::Launcher::gSaveEditor.Close();
    setup.Gui->RemoveGuiWindow("Pellaroo Tarvel Launcher");
    Port::Launcher::ForgetFonts();
}
BENCHMARK(BM_SaveEditorOverviewFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
