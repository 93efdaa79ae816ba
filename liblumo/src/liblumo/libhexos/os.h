#ifndef LIBHEXOS_OS_H
#define LIBHEXOS_OS_H

/* The framework's host clock under the SDK's time calls: count ticks (46,875,000 a second) of the host's
 * monotonic clock. The port's lockstep time is port_osGetTime; these are its real-time fallback. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Base of osGetTime, 0 at start. */
extern u64 __osCurrentTime;

/* Host monotonic time in count ticks. */
u64 __osHostTicks(void);

void osSetTime(OSTime time);
OSTime osGetTime(void);
u32 osGetCount(void);

#ifdef __cplusplus
}
#endif

#endif
