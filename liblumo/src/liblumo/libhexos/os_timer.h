#ifndef LIBHEXOS_OS_TIMER_H
#define LIBHEXOS_OS_TIMER_H

/* Framework version of osSetTimer: no caller and sets nothing (the port's timers are port_osSetTimer). */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

s32 osSetTimer(OSTimer* timer, OSTime countdown, OSTime interval, OSMesgQueue* mq, OSMesg msg);

#ifdef __cplusplus
}
#endif

#endif
