#include "rastra/backends/gfx_sdl/FramePacing.h"

#include <SDL.h>

#include <ctime>

namespace Rastra {

uint64_t qpc_to_100ns(uint64_t counter, uint64_t frequency) {
    return counter / frequency * 10000000ULL + counter % frequency * 10000000ULL / frequency;
}

uint64_t PaceFrame(uint64_t previous, uint32_t targetFps, const PacingClock& clock) {
    const uint64_t now = qpc_to_100ns(clock.counter(), clock.frequency);
    const uint64_t target = previous + 10000000ULL / (targetFps == 0 ? 1 : targetFps);
    const auto left = static_cast<int64_t>(target - now);
    const bool slept = left > 0;
    if (slept) {
        clock.sleep(static_cast<uint64_t>(left) * 100);
    }
    const uint64_t after = qpc_to_100ns(clock.counter(), clock.frequency);
    return slept && after - target < 10000 ? target : after;
}

PacingClock SdlPacingClock() {
    PacingClock clock;
    clock.counter = [] { return SDL_GetPerformanceCounter(); };
    clock.frequency = SDL_GetPerformanceFrequency();
    clock.sleep = [](uint64_t ns) {
        timespec request{static_cast<time_t>(ns / 1000000000ULL), static_cast<long>(ns % 1000000000ULL)};
        nanosleep(&request, nullptr);
    };
    return clock;
}

} // namespace Rastra
