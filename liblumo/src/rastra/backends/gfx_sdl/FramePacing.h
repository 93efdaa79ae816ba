#pragma once

#include <cstdint>
#include <functional>

namespace Rastra {

// 100-nanosecond ticks from a performance counter of frequency f, without overflow for large counters.
uint64_t qpc_to_100ns(uint64_t counter, uint64_t frequency);

// The clock that pacing reads and the sleep it takes, so that tests can drive both.
struct PacingClock {
    std::function<uint64_t()> counter;
    uint64_t frequency = 1;
    std::function<void(uint64_t nanoseconds)> sleep;
};

// Waits until one frame interval after `previous` (in ticks) and returns the new reference time: the target when the
// wake-up came less than 1 ms after it (the cadence holds), else the time after waking.
uint64_t PaceFrame(uint64_t previous, uint32_t targetFps, const PacingClock& clock);

// The SDL performance counter and nanosleep.
PacingClock SdlPacingClock();

} // namespace Rastra
