/*
 * Holds one process-wide pointer to the clock in use, which starts at a steady_clock
 * implementation. TheClock() reads it and SetClockForTesting swaps it. Sleeps and waits both block
 * on a condition variable, so the caller's mutex is released meanwhile.
 */
#include "lumo/utils/Clock.h"

#include <atomic>

namespace Lumo {

namespace {

using Steady = std::chrono::steady_clock;

Steady::time_point At(int64_t ns) {
    return Steady::time_point(std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds(ns)));
}

class SteadyClock final : public Clock {
public:
    using Clock::SleepUntilNs;

    int64_t NowNs() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
    }
    void SleepUntilNs(int64_t targetNs, std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                      const std::function<bool()>& stop) override {
        // The predicate is checked under the lock before blocking and after each wakeup, so
        // spurious wakeups don't end the sleep.
        wake.wait_until(lock, At(targetNs), stop);
    }
    bool WaitUntilNs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                     const std::function<bool()>& done) override {
        return cv.wait_until(lock, At(deadlineNs), done);
    }
};

// The clock in use is a seam that tests replace, not state: kept out of the records.
constinit SteadyClock sHostClock;
constinit std::atomic<Clock*> sClock{&sHostClock};

} // namespace

void Clock::SleepUntilNs(int64_t targetNs) {
    std::mutex mutex;
    // Nothing notifies this local variable and the predicate stays false, so only the deadline
    // ends the sleep.
    std::condition_variable nobody;
    std::unique_lock lock(mutex);
    SleepUntilNs(targetNs, nobody, lock, [] { return false; });
}

Clock& HostClock() {
    return sHostClock;
}

Clock& TheClock() {
    return *sClock.load(std::memory_order_acquire);
}

void SetClockForTesting(Clock* clock) {
    sClock.store(clock != nullptr ? clock : &sHostClock, std::memory_order_release);
}

} // namespace Lumo
