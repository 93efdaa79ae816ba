// Speed of the console OS emulation: token hand-overs, lockstep retraces and the task round trip.

#include "lumo_box/Env.h"
#include "port/engine/runtime.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// State shared between the main thread and the console threads of one iteration. It lives on the
// main thread's stack, so each benchmark calls Port::ResetRuntime before it leaves scope, while
// the thread objects still exist.
struct Game {
    OSThread threads[2] = {};
    std::atomic<bool> done{false};
};

// Polls instead of blocking, so a measured time can run over by roughly one sleep, which is small
// against the thousands of steps timed. There is no timeout: the console thread has to set the
// flag on each way out.
void AwaitFlag(const std::atomic<bool>& flag) {
    while (!flag.load()) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Two console threads bounce a message: every send wakes the other thread, which takes the token.
void BM_SendReceiveHandOver(benchmark::State& state) {
    constexpr int kRoundTrips = 50'000; // two hand-overs each
    // Static because the thread entries are lambdas without captures, which can name static
    // objects but not locals.
    static OSMesgQueue ping;
    static OSMesgQueue pong;
    static OSMesg pingSlot;
    static OSMesg pongSlot;
    double total = 0;
    for (auto _ : state) {
        Port::ResetRuntime();
        port_osCreateMesgQueue(&ping, &pingSlot, 1);
        port_osCreateMesgQueue(&pong, &pongSlot, 1);
        Game game;
        osCreateThread(
            &game.threads[0], 3,
            [](void*) -> void* {
                for (int i = 0; i < kRoundTrips; i++) {
                    port_osRecvMesg(&ping, nullptr, OS_MESG_BLOCK);
                    port_osSendMesg(&pong, OSMesg{}, OS_MESG_BLOCK);
                }
                return nullptr;
            },
            nullptr, nullptr, 20);
        // The answering thread starts before the clock does, so its creation is not measured;
        // creating and starting the sender is.
        osStartThread(&game.threads[0]);
        const auto start = std::chrono::steady_clock::now();
        osCreateThread(
            &game.threads[1], 2,
            [](void* arg) -> void* {
                for (int i = 0; i < kRoundTrips; i++) {
                    port_osSendMesg(&ping, OSMesg{}, OS_MESG_BLOCK);
                    port_osRecvMesg(&pong, nullptr, OS_MESG_BLOCK);
                }
                // Set only after the last pong has arrived, so the time covers every round trip in
                // full.
                static_cast<Game*>(arg)->done = true;
                return nullptr;
            },
            &game, nullptr, 10);
        osStartThread(&game.threads[1]);
        AwaitFlag(game.done);
        const double seconds = Seconds(start);
        total += seconds;
        state.SetIterationTime(seconds);
        Port::ResetRuntime();
    }
    // With 3 iterations this is 3 * 50,000 * 2 = 300,000 hand-overs, so a total of 1.5 s would
    // give 5 us each.
    const double handOvers = static_cast<double>(state.iterations()) * kRoundTrips * 2;
    state.SetItemsProcessed(static_cast<int64_t>(handOvers));
    state.counters["us_per_handover"] = total * 1e6 / handOvers;
}
BENCHMARK(BM_SendReceiveHandOver)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The lockstep clock at maximum speed: a game thread that only waits for the retrace message. The rate is
// retraces per second of wall time over every iteration together.
void BM_LockstepRetraces(benchmark::State& state) {
    constexpr int kRetraces = 20'000;
    // Argument 0 runs the clock alone, argument 1 adds a thread that receives the messages; the
    // difference shows what delivery costs.
    const bool listener = state.range(0) != 0;
    static OSMesgQueue vi;
    static OSMesg viSlot;
    // The variable belongs to the whole process, so it is set before the clock is created and
    // removed after the loop, to keep it from reaching later benchmarks.
    Lumo::Env::Set("PORT_SPEED", "max");
    double retraces = 0;
    double seconds = 0;
    for (auto _ : state) {
        Port::ResetRuntime();
        Game game;
        if (listener) {
            port_osCreateMesgQueue(&vi, &viSlot, 1);
            port_osViSetEvent(&vi, OSMesg{}, 1);
            osCreateThread(
                &game.threads[0], 2,
                [](void*) -> void* {
                    // -1 comes once the threads are shut down: spinning on it would hold up the reset.
                    while (port_osRecvMesg(&vi, nullptr, OS_MESG_BLOCK) != -1) {
                    }
                    return nullptr;
                },
                nullptr, nullptr, 10);
            osStartThread(&game.threads[0]);
        }
        const auto start = std::chrono::steady_clock::now();
        port_osCreateViManager(150);
        // The count is sampled about every 200 us and can pass 20,000 between two looks, so the
        // value reached is what enters the rate, not kRetraces. Adding it whole relies on
        // ResetRuntime setting the tick back to zero.
        while (Port_ViTick() < kRetraces) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const uint64_t reached = Port_ViTick();
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        retraces += static_cast<double>(reached);
        seconds += elapsed;
        Port::ResetRuntime();
    }
    Lumo::Env::Unset("PORT_SPEED");
    // Total retraces over total seconds, so a longer iteration weighs more than it would in a mean
    // of the separate rates.
    state.counters["retraces_per_s"] = seconds > 0 ? retraces / seconds : 0;
}
BENCHMARK(BM_LockstepRetraces)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Frame pacing at the console's 60 Hz: a game thread takes each retrace message of the lockstep clock at normal
// speed and notes when it got it. Goal: intervals with a standard deviation under 0.5 ms and a 99.9th percentile
// under 18 ms (one period plus 1.3 ms). Reference: the ideal interval, 16.667 ms.
void BM_RetracePacing60Hz(benchmark::State& state) {
    constexpr int kRetraces = 300;
    static OSMesgQueue vi;
    static OSMesg viSlot;
    // Filled by the game thread and read by the main thread only after the done flag is seen and
    // the runtime is reset, so it needs no lock.
    static std::vector<int64_t> sTimes;
    std::vector<double> intervalsMs;
    Lumo::Env::Unset("PORT_SPEED");
    for (auto _ : state) {
        Port::ResetRuntime();
        sTimes.clear();
        // Room for all the time stamps up front, so that no push_back reallocates between two
        // retraces and disturbs the intervals.
        sTimes.reserve(kRetraces + 1);
        Game game;
        port_osCreateMesgQueue(&vi, &viSlot, 1);
        port_osViSetEvent(&vi, OSMesg{}, 1);
        osCreateThread(
            &game.threads[0], 2,
            [](void* arg) -> void* {
                // Runs 301 times, since 300 intervals need 301 time stamps; at 60 Hz that is about
                // 5 s per iteration.
                for (int i = 0; i <= kRetraces; i++) {
                    // A shutdown ends the loop early, and done is still set below, so AwaitFlag
                    // returns.
                    if (port_osRecvMesg(&vi, nullptr, OS_MESG_BLOCK) == -1) {
                        break;
                    }
                    sTimes.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
                }
                static_cast<Game*>(arg)->done = true;
                return nullptr;
            },
            &game, nullptr, 10);
        osStartThread(&game.threads[0]);
        const auto start = std::chrono::steady_clock::now();
        port_osCreateViManager(150);
        AwaitFlag(game.done);
        state.SetIterationTime(Seconds(start));
        Port::ResetRuntime();
        // Starting at 1 pairs each stamp with the one before it and skips lists of none or one.
        // The list is cleared per iteration, so the gap between two iterations is not counted as
        // an interval.
        for (size_t i = 1; i < sTimes.size(); i++) {
            intervalsMs.push_back(static_cast<double>(sTimes[i] - sTimes[i - 1]) / 1e6);
        }
    }
    // Without this the mean would divide by zero and the percentile would index an empty vector.
    if (intervalsMs.empty()) {
        state.SkipWithError("no retrace reached the game thread");
        return;
    }
    double mean = 0;
    for (double v : intervalsMs) {
        mean += v;
    }
    mean /= static_cast<double>(intervalsMs.size());
    double variance = 0;
    for (double v : intervalsMs) {
        variance += (v - mean) * (v - mean);
    }
    std::sort(intervalsMs.begin(), intervalsMs.end());
    // Nearest-rank percentile as a zero-based index. Two full iterations give 600 intervals: 0.999
    // * 600 = 599.4, rounded up to 600, minus 1 is 599, the last element. At this size the figure
    // is therefore the longest interval.
    const size_t rank = static_cast<size_t>(std::ceil(0.999 * static_cast<double>(intervalsMs.size()))) - 1;
    state.counters["mean_ms"] = mean;
    state.counters["stddev_ms"] = std::sqrt(variance / static_cast<double>(intervalsMs.size()));
    state.counters["p99_9_ms"] = intervalsMs[std::min(rank, intervalsMs.size() - 1)];
    state.counters["ideal_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_RetracePacing60Hz)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// A console thread submits graphics tasks; the main thread pumps them: submit to done and back.
void BM_TaskRoundTrip(benchmark::State& state) {
    constexpr int kTasks = 20'000;
    // One task object serves all submissions; it is static so that the captureless thread entry
    // can reach it.
    static OSTask task;
    for (auto _ : state) {
        Port::ResetRuntime();
        task = OSTask{};
        task.t.type = M_GFXTASK;
        Game game;
        const auto start = std::chrono::steady_clock::now();
        osCreateThread(
            &game.threads[0], 2,
            [](void* arg) -> void* {
                for (int i = 0; i < kTasks; i++) {
                    osSpTaskStartGo(&task);
                }
                static_cast<Game*>(arg)->done = true;
                return nullptr;
            },
            &game, nullptr, 10);
        osStartThread(&game.threads[0]);
        // The pumping has to happen here, on the main thread, while the console thread submits.
        // When the wait returns false, the loop just looks at done again, which is how it ends
        // after the last task.
        while (!game.done.load()) {
            if (Port::WaitForZspTasks(1)) {
                Port::PumpZspTasks();
            }
        }
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        // Assigned anew in each iteration, so the report shows the last one: 0.1 s for 20,000
        // tasks would read 5 us.
        state.counters["us_per_task"] = seconds * 1e6 / kTasks;
        Port::ResetRuntime();
    }
}
BENCHMARK(BM_TaskRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
