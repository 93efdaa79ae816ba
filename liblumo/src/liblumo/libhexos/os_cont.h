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
// Everything the SDK layer keeps for the process back to its program-start value: the control deck osContInit kept,
// the controller count, the time base of osSetTime and the event table.
void Reset();
} // namespace LibHexos
#endif

#endif
