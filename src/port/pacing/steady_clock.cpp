#include "port/pacing/steady_clock.h"

#include "lumo/utils/Clock.h"

#include <condition_variable>
#include <mutex>

namespace {

struct SleepState {
    std::mutex lock;
    std::condition_variable wake; // notified by InterruptSleeps
    bool interrupted = false;     // guarded by lock
};

SleepState& Sleeps() {
    static SleepState sState;
    return sState;
}

} // namespace

extern "C" int64_t Port_SteadyNs(void) {
    return Lumo::TheClock().NowNs();
}

namespace Port {

void SleepUntilNs(int64_t targetNs) {
    Lumo::Clock& clock = Lumo::TheClock();
    SleepState& s = Sleeps();
    std::unique_lock lock(s.lock);
    if (!s.interrupted && targetNs > clock.NowNs()) {
        clock.SleepUntilNs(targetNs, s.wake, lock, [&s] { return s.interrupted; });
    }
}

void InterruptSleeps() {
    SleepState& s = Sleeps();
    {
        std::lock_guard lock(s.lock);
        s.interrupted = true;
    }
    s.wake.notify_all();
}

} // namespace Port

void Port::Time::Reset() {
    SleepState& s = Sleeps();
    std::lock_guard lock(s.lock);
    s.interrupted = false;
}
