/*
 * Drives a periodic video event from an SDL timer. osViSetEvent puts a queue and message in the
 * event table's VI slot, and the callback that osCreateViManager starts reads the slot afresh at
 * each tick, so the two may be called in either order. The other calls do nothing or return null.
 */
#include "liblumo/libhexos/os_vi.h"

#include "liblumo/libhexos/os_mesg.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

extern "C" u32 __vessaViCallback(u32 interval, void* /*param*/) {
    const __OSEventState& vi = __osEventStateTab[OS_EVENT_VI];
    if (vi.queue != nullptr) {
        osSendMesg(vi.queue, vi.msg, OS_MESG_NOBLOCK);
    }
    return interval;
}

extern "C" void osCreateViManager(OSPri /*pri*/) {
    // SDL_WasInit returns 0 while the timer subsystem is down, so a subsystem already started
    // elsewhere is left as it is.
    if (SDL_WasInit(SDL_INIT_TIMER) == 0 && SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
        SPDLOG_ERROR("osCreateViManager: cannot start SDL timers ({})", SDL_GetError());
        return;
    }
    if (SDL_AddTimer(LIBHEXOS_VI_INTERVAL_MS, &__vessaViCallback, nullptr) == 0) {
        SPDLOG_ERROR("osCreateViManager: cannot add the VI timer ({})", SDL_GetError());
    }
}

extern "C" void osViSetEvent(OSMesgQueue* queue, OSMesg mesg, u32 /*retraceCount*/) {
    __osEventStateTab[OS_EVENT_VI].queue = queue;
    __osEventStateTab[OS_EVENT_VI].msg = mesg;
}

extern "C" void osViSetSpecialFeatures(u32 /*features*/) {}

extern "C" void osViSwapBuffer(void* /*frameBuffer*/) {}

extern "C" void osViSetMode(OSViMode* /*mode*/) {}

extern "C" void osViBlack(u8 /*active*/) {}

extern "C" void osViSetXScale(f32 /*scale*/) {}

extern "C" void osViSetYScale(f32 /*scale*/) {}

extern "C" void* osViGetNextFramebuffer(void) {
    return nullptr;
}

extern "C" void* osViGetCurrentFramebuffer(void) {
    return nullptr;
}
