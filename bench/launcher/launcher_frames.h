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

// Attaches the launcher window over `launcherState`, draws a first frame, then times one frame an iteration.
inline void TimeWindowFrames(benchmark::State& bench, Fakes::GuiHostSetup<Fakes::HeadlessGui>& setup,
                             Port::Launcher::State& launcherState, const std::filesystem::path& directory) {
    bool play = false;
    bool quit = false;
    bool restart = false;
    auto window = std::make_shared<Port::Launcher::LauncherWindow>("gLauncherWindowOpen", true,
                                                                   "Pellaroo Tarvel Launcher", ImVec2(960, 556));
    Port::Launcher::LauncherWindow::RunLinks links;
    links.state = &launcherState;
    links.play = &play;
    links.quit = &quit;
    links.restart = &restart;
    links.directory = directory;
    links.renderers = {2, {2, 4}};
    window->Attach(links);
    setup.Gui->AddGuiWindow(window);
    setup.Gui->DisplaySize = ImVec2(960, 556);
    setup.Gui->Frame();
    for (auto _ : bench) {
        const double start = ThreadCpuSeconds();
        setup.Gui->Frame();
        bench.SetIterationTime(ThreadCpuSeconds() - start);
    }
}

} // namespace LauncherBench
