#include "port/os/host_threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Port::Os {

namespace {

// A count of detached threads, with its lock: kept out of the records, as it drops to zero by itself as they end and a
// reset would lose the ones still running.
struct HostThreadsState {
    std::mutex lock;
    std::condition_variable allEnded;
    int running = 0; // guarded by lock
};

HostThreadsState& TheHostThreadsState() {
    static HostThreadsState sState;
    return sState;
}

} // namespace

void StartHostThread(std::function<void()> body) {
    {
        std::lock_guard lock(TheHostThreadsState().lock);
        TheHostThreadsState().running++;
    }
    std::thread([fn = std::move(body)]() mutable {
        {
            // Destroyed before the count drops, so nothing it holds outlives a waiting test.
            auto run = std::move(fn);
            run();
        }
        HostThreadsState& state = TheHostThreadsState();
        std::lock_guard lock(state.lock);
        if (--state.running == 0) {
            state.allEnded.notify_all();
        }
    }).detach();
}

void WaitForHostThreads() {
    HostThreadsState& state = TheHostThreadsState();
    std::unique_lock lock(state.lock);
    state.allEnded.wait(lock, [&state] { return state.running == 0; });
}

} // namespace Port::Os
