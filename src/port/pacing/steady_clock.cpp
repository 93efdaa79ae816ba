/*
 * Puts deadline sleeps on the process clock, with one flag and one condition variable shared by
 * every sleeper, so that a single interrupt ends the current sleeps and makes later ones return at
 * once until Reset clears the flag.
 */
#include "port/pacing/steady_clock.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"

#include <condition_variable>
#include <mutex>

namespace {

// The resettable part; the lock and the condition beside it are not copyable.
struct SteadyClockState {
    bool interrupted = false;
    bool operator==(const SteadyClockState&) const = default;
};

struct SleepState {
    std::mutex lock;
    std::condition_variable wake; // notified by InterruptSleeps
    SteadyClockState record;      // guarded by lock
};

SleepState& Sleeps() {
    static SleepState sState;
    return sState;
}

[[maybe_unused]] const bool kSteadyClockRegistered = Lumo::StateRecords::Register("steady clock", Sleeps().record);

} // namespace

extern "C" int64_t Port_SteadyNs(void) {
    return Lumo::TheClock().NowNs();
}

namespace Port {

void SleepUntilNs(int64_t targetNs) {
    Lumo::Clock& clock = Lumo::TheClock();
    SleepState& s = Sleeps();
    std::unique_lock lock(s.lock);
    if (!s.record.interrupted && targetNs > clock.NowNs()) {
        clock.SleepUntilNs(targetNs, s.wake, lock, [&s] { return s.record.interrupted; });
    }
}

void InterruptSleeps() {
    SleepState& s = Sleeps();
    {
        // The flag changes under the lock so that a sleeper cannot test it, miss the notify and
        // then wait out its whole deadline.
        std::lock_guard lock(s.lock);
        s.record.interrupted = true;
    }
    s.wake.notify_all();
}

} // namespace Port

void Port::Time::Reset() {
    SleepState& s = Sleeps();
    std::lock_guard lock(s.lock);
    s.record = {};
}
