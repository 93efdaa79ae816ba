// Start-up and idle cost of the runtime shell: composing the framework on a real window, and the CPU an idle main
// loop takes.

#include "fakes/FakeWindow.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/windowbridge.h"
#include "lumo/config/Config.h"
#include "lumo_box/Env.h"
#include "port/engine/composition.h"
#include "port/engine/main_loop.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

double CpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ThreadCpuSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Every thread of the process: the renderer's and the devices' threads work for the idle loop too.
double ProcessCpuSeconds() {
    return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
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

// One Port::Init in the process it runs in: the first of the process when run alone, as the next benchmark runs it.
void BM_PortInitOnceInThisProcess(benchmark::State& state) {
    const Fakes::TemporaryFolder home("quenlow-bench");
    Lumo::Env::Set("LUMO_HOME", home.Path().string());
    Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool composed = Port::Init();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!composed) {
            state.SkipWithError("composition failed");
            break;
        }
        Port::Shutdown();
    }
}
BENCHMARK(BM_PortInitOnceInThisProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The figure after "name" in a benchmark's JSON report, or a negative one.
double JsonNumberAfter(const std::string& text, const std::string& name) {
    const size_t at = text.find("\"" + name + "\":");
    return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + name.size() + 3, nullptr);
}

// The first Port::Init of a fresh process (libraries, fonts and the window system met for the first time): this
// program started again to run the benchmark above alone, once per iteration. BM_PortInitWithoutWarmup's later Inits
// are the same-run reference.
void BM_PortInitFirstInAFreshProcess(benchmark::State& state) {
    if (!Lumo::EnvSwitch("DISPLAY").IsSet()) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    for (auto _ : state) {
        const Fakes::TemporaryFolder output("quenlow-bench-child");
        Fakes::ProgramRun child("/proc/self/exe",
                                {"--benchmark_filter=^BM_PortInitOnceInThisProcess/", "--benchmark_format=json"}, {},
                                output.Path());
        const auto status = Fakes::ProgramRun::Run(child);
        const double ms = JsonNumberAfter(child.Out(), "real_time");
        if (!status.has_value() || *status != 0 || ms < 0.0 ||
            child.Out().find("\"error_occurred\"") != std::string::npos) {
            state.SkipWithError("the child process did not report an Init");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_PortInitFirstInAFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory of the process in MiB, from the kernel's own count.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

bool ComposeForBench(benchmark::State& state, const Fakes::TemporaryFolder& home) {
    if (!Lumo::EnvSwitch("DISPLAY").IsSet()) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return false;
    }
    Lumo::Env::Set("LUMO_HOME", home.Path().string());
    Lumo::Env::Set("PORT_NO_MESSAGEBOX", "1");
    if (!Port::Init()) {
        state.SkipWithError("composition failed");
        return false;
    }
    return true;
}

// Resident memory once Port::Init has composed the framework on the real window, beside the process's own before
// it. Goal: at most 256 MiB after Init, so that the game's 96 MiB pool and its assets fit well within 1 GiB.
void BM_ResidentMemoryAfterPortInit(benchmark::State& state) {
    const Fakes::TemporaryFolder home("quenlow-bench");
    const double before = ResidentMiB();
    double after = 0.0;
    for (auto _ : state) {
        if (!ComposeForBench(state, home)) {
            return;
        }
        after = ResidentMiB();
        state.PauseTiming();
        Port::Shutdown();
        state.ResumeTiming();
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_init_MiB"] = after;
}
BENCHMARK(BM_ResidentMemoryAfterPortInit)->Unit(benchmark::kMillisecond)->Iterations(1);

// The main loop with no game on the real window, drawing a GUI-only picture at every pump, for two seconds; a
// quit event from another thread ends it. Goals: a picture at every pump (about 30 a second without retraces) and
// at most 25 % of a core on the main thread with software OpenGL; the whole process (the software renderer's own
// threads included) is counted beside it. Reference: the pictures a second the pumps allow.
void BM_IdleMainLoopGuiOnlyOnTheRealWindow(benchmark::State& state) {
    const Fakes::TemporaryFolder home("quenlow-bench");
    if (!ComposeForBench(state, home)) {
        return;
    }
    double cpu = 0.0;
    double processCpu = 0.0;
    double wall = 0.0;
    uint64_t pictures = 0;
    for (auto _ : state) {
        const uint64_t drawnBefore = Port::FramesDrawn();
        std::thread closer([] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const double processStart = ProcessCpuSeconds();
        Port::RunMainLoop(true);
        cpu += ThreadCpuSeconds() - cpuStart;
        processCpu += ProcessCpuSeconds() - processStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += seconds;
        pictures += Port::FramesDrawn() - drawnBefore;
        state.SetIterationTime(seconds);
        closer.join();
    }
    Port::Shutdown();
    state.counters["cpu_percent_of_a_core"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
    state.counters["process_cpu_percent_of_a_core"] = wall > 0.0 ? 100.0 * processCpu / wall : 0.0;
    state.counters["pictures_per_s"] = wall > 0.0 ? static_cast<double>(pictures) / wall : 0.0;
    state.counters["pumps_per_s_reference"] = 1.0 / 0.033;
}
BENCHMARK(BM_IdleMainLoopGuiOnlyOnTheRealWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A window that draws nothing and closes when told from another thread.
class IdleWindow : public Fakes::FakeWindow {
public:
    using Fakes::FakeWindow::FakeWindow;
    std::atomic<bool> Open{true};
    bool IsRunning() override { return Open.load(); }
};

// The main loop with no game: pumps about every 33 ms and waits for tasks in between. Reports the share of one core
// the loop's thread used over the wall time, and the whole process's (the closer sleeps throughout).
void BM_IdleMainLoopCpu(benchmark::State& state) {
    const auto window = std::make_shared<IdleWindow>(std::make_shared<Lumo::Config>("", nullptr));
    WindowSetWindowComponent(window);
    double cpu = 0.0;
    double processCpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        window->Open.store(true);
        std::thread closer([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            window->Open.store(false);
        });
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        const double processStart = ProcessCpuSeconds();
        Port::RunMainLoop(false);
        cpu += ThreadCpuSeconds() - cpuStart;
        processCpu += ProcessCpuSeconds() - processStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += seconds;
        state.SetIterationTime(seconds);
        closer.join();
    }
    WindowSetWindowComponent(nullptr);
    state.counters["cpu_percent_of_a_core"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
    state.counters["process_cpu_percent_of_a_core"] = wall > 0.0 ? 100.0 * processCpu / wall : 0.0;
}
BENCHMARK(BM_IdleMainLoopCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
