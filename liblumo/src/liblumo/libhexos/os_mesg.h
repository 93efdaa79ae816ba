#ifndef LIBHEXOS_OS_MESG_H
#define LIBHEXOS_OS_MESG_H

/* The framework's single-threaded message queues under the SDK names, and the event table that the OS
 * emulation shares. These never block, never wake threads and take no lock; the game uses the port's
 * threaded versions (port_osSendMesg ...). */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bound console events, indexed by OSEvent; all null at start. */
extern __OSEventState __osEventStateTab[OS_NUM_EVENTS];

void osCreateMesgQueue(OSMesgQueue* mq, OSMesg* msg, s32 count);
s32 osSendMesg(OSMesgQueue* mq, OSMesg msg, s32 flag);
s32 osJamMesg(OSMesgQueue* mq, OSMesg msg, s32 flag);
s32 osRecvMesg(OSMesgQueue* mq, OSMesg* msg, s32 flag);
void osSetEventMesg(OSEvent event, OSMesgQueue* mq, OSMesg msg);

#ifdef __cplusplus
}
#endif

#endif
