#pragma once

#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "program/launcher/launcher_window.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>

// The launcher window on the headless GUI host, each benchmark iteration one frame timed by the thread's CPU clock
// (the rendering API's time is not the launcher's).
namespace LauncherBench {

inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The run's flags the window sets.
struct RunFlags {
    bool play = false;
    bool quit = false;
    bool restart = false;
};

// Adds the launcher window over `launcherState` to the host, at the canvas's size.
inline void AddWindow(Fakes::GuiHostSetup<Fakes::HeadlessGui>& setup, Port::Launcher::State& launcherState,
                      const std::filesystem::path& directory, RunFlags& flags) {
    auto window = std::make_shared<Port::Launcher::LauncherWindow>("gLauncherWindowOpen", true,
                                                                   "Pellaroo Tarvel Launcher", ImVec2(960, 556));
    Port::Launcher::LauncherWindow::RunLinks links;
    links.state = &launcherState;
    links.play = &flags.play;
    links.quit = &flags.quit;
    links.restart = &flags.restart;
    links.directory = directory;
    links.renderers = {2, {2, 4}};
    window->Attach(links);
    setup.Gui->AddGuiWindow(window);
    setup.Gui->DisplaySize = ImVec2(960, 556);
}

// Adds the launcher window over `launcherState`, draws a first frame, then times one frame an iteration.
inline void TimeWindowFrames(benchmark::State& bench, Fakes::GuiHostSetup<Fakes::HeadlessGui>& setup,
                             Port::Launcher::State& launcherState, const std::filesystem::path& directory) {
    RunFlags flags;
    AddWindow(setup, launcherState, directory, flags);
    setup.Gui->Frame();
    for (auto _ : bench) {
        const double start = ThreadCpuSeconds();
        setup.Gui->Frame();
        bench.SetIterationTime(ThreadCpuSeconds() - start);
    }
}

} // namespace LauncherBench
