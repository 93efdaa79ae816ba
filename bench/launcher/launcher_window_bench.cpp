// The launcher's start. From exec to the first picture (a child process of the program itself, on this machine's
// renderer, as the X server sees it) should stay under 300 ms on a warm start; a cold one (empty settings folder and
// shader cache) is measured too, each with the same run until it has ended, and beside it a bare OpenGL window of
// the launcher's size that only does what any GUI must before its first picture.
// In-process, composition and set-up to the first frame (Port::Init, the state loaded, the window sized, 40 font
// entries added, the atlas read back from its cache, the pads opened, the launcher window added, one frame drawn and
// presented, the state stored) is measured with Port::Init's share beside it. The atlas is built from the fonts only
// when its cache misses; both are measured.
// One main-screen frame of the launcher's own drawing should take under 1 ms of CPU.

#include "fakes/BuiltinResources.h"
#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/TemporaryFolder.h"
#include "first_picture_watch.h"
#include "launcher_frames.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo_box/Env.h"
#include "port/engine/composition.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/launcher_layout.h"
#include "program/launcher/launcher_run.h"
#include "program/launcher/launcher_window.h"
#include "program/launcher/rom_choice.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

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
    Port::Launcher::ForgetFonts();
    double initMs = 0.0;
    bool atlasFromCache = false;
    for (auto _ : state) {
        const auto initStart = std::chrono::steady_clock::now();
        const bool composed = Port::Init();
        initMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - initStart).count();
        if (!composed) {
            state.SkipWithError("composition failed");
            break;
        }
        bool restart = false;
        benchmark::DoNotOptimize(Port::RunLauncher(Port::GetRastraWindow(), restart));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - initStart).count());
        // Read before the shutdown, whose resets forget it.
        atlasFromCache = Lumo::FontAtlasCache::LastOutcome() == Lumo::FontAtlasCache::Outcome::Restored;
        Port::Shutdown();
        // The fonts lived in the GUI's atlas, which went with it.
        Port::Launcher::ForgetFonts();
    }
    Lumo::Env::Unset("PORT_LAUNCHER_SCRIPT");
    state.counters["port_init_ms"] = initMs / static_cast<double>(state.iterations());
    state.counters["atlas_from_cache"] = atlasFromCache;
}
BENCHMARK(BM_LauncherSetUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The atlas of the launcher's 40 font entries (and the GUI's own font) made ready to upload as one channel: built
// from the fonts (a first start, or fonts that changed) or read back from its cache file (every other start).
void TimeLauncherFontAtlas(benchmark::State& state, bool cached) {
    const Fakes::TemporaryFolder home("quenlow-bench");
    const std::string cache = cached ? (home.Path() / Port::Launcher::kFontCacheFile).string() : std::string();
    const Fakes::BuiltinResources resources;
    ResourceSetResourceManager(resources.Manager());
    ImGuiContext* context = ImGui::CreateContext();
    const auto load = [&] {
        ImGui::GetIO().Fonts->Clear();
        Port::Launcher::ForgetFonts();
        Port::Launcher::LoadFonts(cache);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        benchmark::DoNotOptimize(pixels);
        state.counters["atlas_width"] = width;
        state.counters["atlas_height"] = height;
    };
    if (cached) {
        load();
    }
    for (auto _ : state) {
        load();
    }
    const auto outcome = Lumo::FontAtlasCache::LastOutcome();
    if (cached && outcome != Lumo::FontAtlasCache::Outcome::Restored) {
        state.SkipWithError("the atlas did not come from its cache");
    }
    Lumo::FontAtlasCache::Use(ImGui::GetIO().Fonts, "");
    Port::Launcher::ForgetFonts();
    ImGui::DestroyContext(context);
    ResourceSetResourceManager(nullptr);
}

void BM_LauncherFontAtlasBuild(benchmark::State& state) {
    TimeLauncherFontAtlas(state, false);
}
BENCHMARK(BM_LauncherFontAtlasBuild)->Unit(benchmark::kMillisecond);

void BM_LauncherFontAtlasFromCache(benchmark::State& state) {
    TimeLauncherFontAtlas(state, true);
}
BENCHMARK(BM_LauncherFontAtlasFromCache)->Unit(benchmark::kMillisecond);

// The program itself, started as a child (exec) with a script that quits after the first frame. The first start
// writes the configuration; the runs measured are the later ones, unless each has a new home. cpu_ms is the child's
// processor time, all its threads. With a shader cache folder, Mesa keeps its compiled shaders there instead of in
// the user's cache.
class ProgramStarts {
public:
    explicit ProgramStarts(const Fakes::TemporaryFolder& home, const std::string& shaderCache = {})
        : mArgs{QUENLOW_BINARY} {
        const std::string script = (home.Path() / "first-frame.txt").string();
        std::ofstream(script) << "0 quit\n";
        TakeEnvironment(shaderCache, {"LUMO_HOME=", "PORT_"});
        mEnv.push_back("LUMO_HOME=" + home.Path().string());
        mEnv.push_back("PORT_LAUNCHER_SCRIPT=" + script);
        mEnv.push_back("PORT_NO_MESSAGEBOX=1");
        MakeVectors();
    }

    // Another program with its arguments, in this process's environment.
    explicit ProgramStarts(std::vector<std::string> args, const std::string& shaderCache = {})
        : mArgs(std::move(args)) {
        TakeEnvironment(shaderCache, {});
        MakeVectors();
    }

    ProgramStarts(const ProgramStarts&) = delete;
    ProgramStarts& operator=(const ProgramStarts&) = delete;

    // The child's id, or -1 when it could not be started.
    pid_t Start() {
        const pid_t child = fork();
        if (child == 0) {
            execve(mArgv[0], mArgv.data(), mEnvp.data());
            _exit(127);
        }
        return child;
    }

    // Starts the program and waits for its end; false when it failed.
    bool RunToEnd(double& cpuMs) {
        const pid_t child = Start();
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return false;
        }
        cpuMs = LauncherBench::CpuMsOf(usage);
        return true;
    }

private:
    // This process's environment without the entries that start with one of `left`.
    void TakeEnvironment(const std::string& shaderCache, std::vector<std::string> left) {
        if (!shaderCache.empty()) {
            left.emplace_back("MESA_SHADER_CACHE_DIR=");
        }
        for (char** e = environ; *e != nullptr; e++) {
            const std::string entry = *e;
            if (std::none_of(left.begin(), left.end(),
                             [&](const std::string& prefix) { return entry.rfind(prefix, 0) == 0; })) {
                mEnv.push_back(entry);
            }
        }
        if (!shaderCache.empty()) {
            mEnv.push_back("MESA_SHADER_CACHE_DIR=" + shaderCache);
        }
    }

    // The arrays execve takes, pointing into the strings (never resized after this).
    void MakeVectors() {
        for (std::string& arg : mArgs) {
            mArgv.push_back(arg.data());
        }
        mArgv.push_back(nullptr);
        for (std::string& entry : mEnv) {
            mEnvp.push_back(entry.data());
        }
        mEnvp.push_back(nullptr);
    }

    std::vector<std::string> mArgs;
    std::vector<std::string> mEnv;
    std::vector<char*> mArgv;
    std::vector<char*> mEnvp;
};

// Until the run has ended: the launcher's first picture plus the end of the run.
void BM_LauncherExecUntilFirstFrameQuits(benchmark::State& state) {
    if (!Lumo::EnvSwitch("DISPLAY").IsSet()) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    const Fakes::TemporaryFolder home("quenlow-bench");
    ProgramStarts starts(home);
    double cpuMs = 0.0;
    if (double firstCpuMs = 0.0; !starts.RunToEnd(firstCpuMs)) {
        state.SkipWithError("the program's first start failed");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double runCpuMs = 0.0;
        if (!starts.RunToEnd(runCpuMs)) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpuMs += runCpuMs;
    }
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_LauncherExecUntilFirstFrameQuits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The size of the launcher's atlas, built once from its fonts.
bool LauncherAtlasSize(int& width, int& height) {
    const Fakes::BuiltinResources resources;
    ResourceSetResourceManager(resources.Manager());
    ImGuiContext* context = ImGui::CreateContext();
    Port::Launcher::LoadFonts("");
    unsigned char* pixels = nullptr;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    Port::Launcher::ForgetFonts();
    ImGui::DestroyContext(context);
    ResourceSetResourceManager(nullptr);
    return pixels != nullptr && width > 0 && height > 0;
}

// From exec to the launcher's first picture, as the X server sees it: the drawing into the program's window has
// covered the whole window with a picture. end_ms is the same run until it has ended. Each start alternates with
// one of the reference program (bare_gl_window_ms): a window of the launcher's size that only compiles one textured
// program, uploads an atlas of the same size and draws one screen of quads from it, which is what the renderer and
// the driver cost before any picture at all; over_bare_gl_window_ms is what the launcher adds to it. Warm: the
// runs measured find the settings folder and Mesa's shader cache of an earlier run. Cold: every run, the
// program's and the reference's, starts with an empty settings folder and an empty shader cache.
void TimeExecToFirstPicture(benchmark::State& state, bool cold) {
    if (!Lumo::EnvSwitch("DISPLAY").IsSet()) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    LauncherBench::FirstPictureWatch watch;
    if (!watch.Problem().empty()) {
        state.SkipWithError(watch.Problem().c_str());
        return;
    }
    int atlasWidth = 0;
    int atlasHeight = 0;
    if (!LauncherAtlasSize(atlasWidth, atlasHeight)) {
        state.SkipWithError("the launcher's atlas could not be built");
        return;
    }
    const std::vector<std::string> referenceArgs = {BARE_GL_WINDOW_BINARY,
                                                    std::to_string(static_cast<int>(Port::Launcher::kCanvasWidth)),
                                                    std::to_string(static_cast<int>(Port::Launcher::kCanvasHeight)),
                                                    std::to_string(atlasWidth), std::to_string(atlasHeight)};
    static constexpr std::chrono::seconds kRunLimit{60};
    // One child's run: exec to its first picture, to its end, and its processor time; false when it failed or
    // showed no picture.
    struct Run {
        double firstPictureMs = 0.0;
        double endMs = 0.0;
        double cpuMs = 0.0;
    };
    const auto runOnce = [&watch](ProgramStarts& starter, Run& run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = starter.Start();
        if (child < 0) {
            return false;
        }
        watch.Arm(child);
        if (!watch.WaitForExit(child, kRunLimit, run.cpuMs) || !watch.FirstPicture()) {
            return false;
        }
        run.firstPictureMs = std::chrono::duration<double, std::milli>(*watch.FirstPicture() - start).count();
        run.endMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return true;
    };
    // The warm runs' folders, kept across them.
    const Fakes::TemporaryFolder warmHome("quenlow-bench");
    const Fakes::TemporaryFolder warmShaders("quenlow-bench-shaders");
    const Fakes::TemporaryFolder warmReferenceShaders("quenlow-bench-shaders");
    if (!cold) {
        ProgramStarts starts(warmHome, warmShaders.Path().string());
        ProgramStarts reference(referenceArgs, warmReferenceShaders.Path().string());
        if (Run first; !runOnce(starts, first) || !runOnce(reference, first)) {
            state.SkipWithError("the program's or the reference's first start failed or showed no picture");
            return;
        }
    }
    Run total;
    double referenceMs = 0.0;
    for (auto _ : state) {
        const Fakes::TemporaryFolder coldHome("quenlow-bench");
        const Fakes::TemporaryFolder coldShaders("quenlow-bench-shaders");
        const Fakes::TemporaryFolder coldReferenceShaders("quenlow-bench-shaders");
        ProgramStarts starts(cold ? coldHome : warmHome, (cold ? coldShaders : warmShaders).Path().string());
        ProgramStarts reference(referenceArgs, (cold ? coldReferenceShaders : warmReferenceShaders).Path().string());
        Run program;
        if (!runOnce(starts, program)) {
            state.SkipWithError("the program failed or showed no picture");
            break;
        }
        state.SetIterationTime(program.firstPictureMs / 1e3);
        Run bare;
        if (!runOnce(reference, bare)) {
            state.SkipWithError("the reference failed or showed no picture");
            break;
        }
        total.firstPictureMs += program.firstPictureMs;
        total.endMs += program.endMs;
        total.cpuMs += program.cpuMs;
        referenceMs += bare.firstPictureMs;
    }
    const auto runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_ms"] = total.cpuMs / runs;
    state.counters["end_ms"] = total.endMs / runs;
    state.counters["bare_gl_window_ms"] = referenceMs / runs;
    state.counters["over_bare_gl_window_ms"] = (total.firstPictureMs - referenceMs) / runs;
    state.counters["atlas_width"] = atlasWidth;
    state.counters["atlas_height"] = atlasHeight;
}

void BM_LauncherExecToFirstPicture(benchmark::State& state) {
    TimeExecToFirstPicture(state, false);
}
BENCHMARK(BM_LauncherExecToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LauncherExecToFirstPictureCold(benchmark::State& state) {
    TimeExecToFirstPicture(state, true);
}
BENCHMARK(BM_LauncherExecToFirstPictureCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
    Port::Launcher::ForgetFonts();
}
BENCHMARK(BM_LauncherMainScreenFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
