#include "liblumo/libhexos/os.h"

#include <time.h>

// Run state under its SDK name, which the game's code shares: LibHexos::Reset takes it back.
u64 __osCurrentTime = 0;

extern "C" u64 __osHostTicks(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const u64 ns = static_cast<u64>(ts.tv_sec) * 1000000000ULL + static_cast<u64>(ts.tv_nsec);
    // 46,875,000 ticks a second is 3 ticks every 64 ns.
    return ns / 64 * 3 + (ns % 64) * 3 / 64;
}

extern "C" void osSetTime(OSTime time) {
    // Later reads count on from the time set.
    __osCurrentTime = __osHostTicks() - time;
}

extern "C" OSTime osGetTime(void) {
    return __osHostTicks() - __osCurrentTime;
}

extern "C" u32 osGetCount(void) {
    return static_cast<u32>(__osHostTicks());
}
