#include "port/pacing/pacing.h"

#include "lumo/utils/Clock.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex sSleepLock;
std::condition_variable sSleepCv; // notified by InterruptSleeps
bool sInterrupted = false;        // guarded by sSleepLock

} // namespace

extern "C" int64_t Port_SteadyNs(void) {
    return Lumo::TheClock().NowNs();
}

namespace Port {

void SleepUntilNs(int64_t targetNs) {
    Lumo::Clock& clock = Lumo::TheClock();
    std::unique_lock lock(sSleepLock);
    if (!sInterrupted && targetNs > clock.NowNs()) {
        clock.SleepUntilNs(targetNs, sSleepCv, lock, [] { return sInterrupted; });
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
