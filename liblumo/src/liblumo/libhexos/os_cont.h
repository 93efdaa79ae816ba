#ifndef LIBHEXOS_OS_CONT_H
#define LIBHEXOS_OS_CONT_H

/* The framework's controller calls under the SDK names. osContInit must run on the main thread (it starts
 * SDL's gamepad subsystem); the port reaches it through a request queue (port_osContInit). */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u8 __osMaxControllers;

s32 osContInit(OSMesgQueue* mq, u8* controllerBits, OSContStatus* status);
s32 osContStartReadData(OSMesgQueue* mesg);
void osContGetReadData(OSContPad* pad);
s32 osMotorInit(OSMesgQueue* ctrlrqueue, OSPfs* pfs, s32 channel);
s32 __osMotorAccess(OSPfs* pfs, u32 vibrate);

#ifdef __cplusplus
}

namespace LibHexos {
// Drops the control deck that osContInit kept, so a test starts without one.
void ForgetControlDeckForTesting();
} // namespace LibHexos
#endif

#endif
