#include "port/os/host_threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Port::Os {

namespace {
std::mutex sCountLock;
std::condition_variable sAllEnded;
int sRunning = 0; // guarded by sCountLock
} // namespace

void StartHostThread(std::function<void()> body) {
    {
        std::lock_guard lock(sCountLock);
        sRunning++;
    }
    std::thread([fn = std::move(body)]() mutable {
        {
            // Destroyed before the count drops, so nothing it holds outlives a waiting test.
            auto run = std::move(fn);
            run();
        }
        std::lock_guard lock(sCountLock);
        if (--sRunning == 0) {
            sAllEnded.notify_all();
        }
    }).detach();
}

void WaitForHostThreadsForTesting() {
    std::unique_lock lock(sCountLock);
    sAllEnded.wait(lock, [] { return sRunning == 0; });
}

} // namespace Port::Os
