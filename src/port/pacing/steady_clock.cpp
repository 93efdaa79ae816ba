#include "port/pacing/pacing.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

int64_t HostNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex sSleepLock;
std::condition_variable sSleepCv; // notified by InterruptSleeps
bool sInterrupted = false;        // guarded by sSleepLock

void HostSleepUntil(int64_t targetNs) {
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(targetNs));
    std::unique_lock lock(sSleepLock);
    sSleepCv.wait_until(lock, deadline, [] { return sInterrupted; });
}

const Port::SteadyClock kHostClock{HostNow, HostSleepUntil};
// Set only while no port thread runs (program start, between tests).
const Port::SteadyClock* sClock = &kHostClock;

} // namespace

extern "C" int64_t Port_SteadyNs(void) {
    return sClock->now();
}

namespace Port {

void SetSteadyClockForTesting(const SteadyClock* clock) {
    sClock = clock ? clock : &kHostClock;
}

void SleepUntilNs(int64_t targetNs) {
    {
        std::lock_guard lock(sSleepLock);
        if (sInterrupted) {
            return;
        }
    }
    if (targetNs > sClock->now()) {
        sClock->sleepUntil(targetNs);
    }
}

void InterruptSleeps() {
    {
        std::lock_guard lock(sSleepLock);
        sInterrupted = true;
    }
    sSleepCv.notify_all();
}

void ResumeSleeps() {
    std::lock_guard lock(sSleepLock);
    sInterrupted = false;
}

} // namespace Port
