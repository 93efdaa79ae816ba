/*
 * Stubs without state: no buffer is touched, and both calls return 0.
 */
#include "liblumo/libhexos/os_ai.h"

extern "C" u32 osAiGetLength(void) {
    return 0;
}

extern "C" s32 osAiSetNextBuffer(void* /*buff*/, u32 /*len*/) {
    return 0;
}
