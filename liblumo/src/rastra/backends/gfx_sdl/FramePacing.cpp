/*
 * Waits on the given clock until the next frame is due, counting in 100-nanosecond ticks.
 */
#include "rastra/backends/gfx_sdl/FramePacing.h"

#include "lumo/utils/Clock.h"

namespace Rastra {

namespace {
uint64_t Ticks(Lumo::Clock& clock) {
    return static_cast<uint64_t>(clock.NowNs()) / 100;
}
} // namespace

uint64_t PaceFrame(uint64_t previous, uint32_t targetFps, Lumo::Clock& clock) {
    const uint64_t now = Ticks(clock);
    // At 60 fps the interval is 166666 ticks; a target of 0 counts as 1 fps.
    const uint64_t target = previous + 10000000ULL / (targetFps == 0 ? 1 : targetFps);
    // Signed, so that a target already past gives a negative wait and not a huge one.
    const auto left = static_cast<int64_t>(target - now);
    const bool slept = left > 0;
    if (slept) {
        clock.SleepUntilNs(static_cast<int64_t>(target) * 100);
    }
    const uint64_t after = Ticks(clock);
    return slept && after - target < 10000 ? target : after;
}

} // namespace Rastra
