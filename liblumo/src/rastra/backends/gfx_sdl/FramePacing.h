#pragma once

// Holds the frame rate steady by waiting out each frame's interval.

#include <cstdint>

namespace Lumo {
class Clock;
}

namespace Rastra {

// Waits until one frame interval after `previous` (in 100-nanosecond ticks of the clock) and returns the new reference
// time: the target when the wake-up came less than 1 ms after it (the cadence holds), else the time after waking.
uint64_t PaceFrame(uint64_t previous, uint32_t targetFps, Lumo::Clock& clock);

} // namespace Rastra
