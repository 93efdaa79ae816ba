// Start-up and idle cost of the runtime shell: composing the framework on a real window, and the CPU an idle main
// loop takes.

#include "fakes/FakeWindow.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/windowbridge.h"
#include "lumo/config/Config.h"
#include "lumo/utils/Env.h"
#include "port/engine/composition.h"
#include "port/engine/main_loop.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Port::Init as the program runs it (the renderer window with its GUI), without a shader warm-up.
void BM_PortInitWithoutWarmup(benchmark::State& state) {
    if (!Lumo::EnvSwitch("DISPLAY").IsSet()) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    const Fakes::TemporaryFolder home("quenlow-bench");
    Lumo::Env::Set("LUMO_HOME", home.Path().string());
    Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
    for (auto _ : state) {
        const bool composed = Port::Init();
        state.PauseTiming();
        if (!composed) {
            state.SkipWithError("composition failed");
        }
        Port::Shutdown();
        state.ResumeTiming();
        if (!composed) {
            break;
        }
    }
}
BENCHMARK(BM_PortInitWithoutWarmup)->Unit(benchmark::kMillisecond)->Iterations(5);

// A window that draws nothing and closes when told from another thread.
class IdleWindow : public Fakes::FakeWindow {
public:
    using Fakes::FakeWindow::FakeWindow;
    std::atomic<bool> Open{true};
    bool IsRunning() override { return Open.load(); }
};

// The main loop with no game: pumps about every 33 ms and waits for tasks in between. Reports the share of one core
// the loop's thread used over the wall time.
void BM_IdleMainLoopCpu(benchmark::State& state) {
    const auto window = std::make_shared<IdleWindow>(std::make_shared<Lumo::Config>("", nullptr));
    WindowSetWindowComponent(window);
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        window->Open.store(true);
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            window->Open.store(false);
        });
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        Port::RunMainLoop(false);
        cpu += ThreadCpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += seconds;
        state.SetIterationTime(seconds);
        closer.join();
    }
    WindowSetWindowComponent(nullptr);
    state.counters["cpu_percent_of_a_core"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_IdleMainLoopCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
