#pragma once

// Console time and the retrace clock, shared inside the OS emulation. In lockstep mode console time is
// virtual: the clock thread moves it only when every console thread is idle and no task is outstanding, by one
// retrace or up to the next due timer. In real time a free-running retrace thread follows the host clock.

#include "liblumo/libhexos/os_types.h"

#include <atomic>
#include <cstdint>

namespace Port::Os {

constexpr uint64_t kTicksPerSecond = 46'875'000;
constexpr uint64_t kTicksPerRetrace = 781'250;

// Published facts, read without locks.
extern std::atomic<uint64_t> gTick; // number of the last retrace, 0 before the first
extern std::atomic<int64_t> gLastRetraceNs;
extern std::atomic<int64_t> gClockLagNs;
extern std::atomic<bool> gDisplayPaced;
extern std::atomic<int64_t> gRetraceVblank;
extern std::atomic<int64_t> gRetracePeriod;
// Set by Port::StopDevices: the clock and retrace thread end, task submitters stop waiting.
extern std::atomic<bool> gStop;

// Wakes the clock's idle wait (also what port_NotifyMaybeIdle does).
void BumpIdleEpoch();

// Called by a console thread that has just left the game idle, with no lock held: takes the lockstep clock's step
// itself when the game is still idle and no other step is under way. False when the clock thread must be told.
bool StepFromIdleThread();

// The queue the retrace message goes to (null when none is set) and every how many retraces it is posted.
struct RetraceQueue {
    OSMesgQueue* queue;
    uint32_t every;
};
RetraceQueue CurrentRetraceQueue();

} // namespace Port::Os

namespace Port::Os::Clock {

// Time, timers, retrace settings and the published facts forgotten, as at program start. The clock, retrace and
// timer threads must have ended (the console threads' end waits for them).
void Reset();

} // namespace Port::Os::Clock
