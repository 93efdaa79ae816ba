#pragma once

// The program's one time base, replaceable in tests so that timing can be tested without waiting.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Lumo {

// The one time base of the program's timing: a monotonic clock in nanoseconds, sleeps (to let time pass) and waits
// (for an event, with a time limit) measured on it. The process runs on the host's steady clock unless a test puts
// in a clock of its own (SetClockForTesting), so that pacing, deadlines and "nothing happened for N ms" run on time
// the test controls.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time in nanoseconds; only differences mean anything.
    virtual int64_t NowNs() = 0;
    // Sleeps until NowNs() reaches targetNs, or until `stop` holds: whoever makes it hold notifies `wake`, whose
    // mutex `lock` holds.
    virtual void SleepUntilNs(int64_t targetNs, std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                              const std::function<bool()>& stop) = 0;
    // Waits on cv, whose mutex `lock` holds, until `done` holds (true) or the clock reaches deadlineNs (false). May
    // also return false earlier, as a condition variable may wake spuriously: callers loop. Unlike a sleep, a wait
    // never asks for time to pass.
    virtual bool WaitUntilNs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                             const std::function<bool()>& done) = 0;

    void SleepUntilNs(int64_t targetNs);
    void SleepForNs(int64_t ns) { SleepUntilNs(NowNs() + ns); }
    bool WaitForNs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t ns,
                   const std::function<bool()>& done) {
        return WaitUntilNs(cv, lock, NowNs() + ns, done);
    }
};

// The host's monotonic clock (std::chrono::steady_clock).
Clock& HostClock();
// The clock the program's timing goes by: the host's, unless a test set another.
Clock& TheClock();
// Tests put in a clock of their own; null restores the host's. Only while no thread uses the clock.
void SetClockForTesting(Clock* clock);

// TheClock() as a std::chrono clock, for code that keeps time points and durations.
struct MonotonicClock {
    using rep = int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<MonotonicClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept { return time_point(duration(TheClock().NowNs())); }
};

// Milliseconds on TheClock(), for timing logs and statistics.
inline double NowMs() {
    return std::chrono::duration<double, std::milli>(MonotonicClock::now().time_since_epoch()).count();
}

inline double MsSince(MonotonicClock::time_point start) {
    return std::chrono::duration<double, std::milli>(MonotonicClock::now() - start).count();
}

} // namespace Lumo
