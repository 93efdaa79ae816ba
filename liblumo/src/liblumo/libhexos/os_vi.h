#ifndef LIBHEXOS_OS_VI_H
#define LIBHEXOS_OS_VI_H

/* Video-interface records as the console SDK lays them out, and the framework's VI calls. The game uses the
 * port's versions (port_osViSwapBuffer ...); of these only osViSetSpecialFeatures and osViRepeatLine are
 * called, and the VI manager is a plain 16 ms SDL timer. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    u32 ctrl;
    u32 width;
    u32 burst;
    u32 vSync;
    u32 hSync;
    u32 leap;
    u32 hStart;
    u32 xScale;
    u32 vCurrent;
} OSViCommonRegs;

typedef struct {
    u32 origin;
    u32 yScale;
    u32 vStart;
    u32 vBurst;
    u32 vIntr;
} OSViFieldRegs;

typedef struct {
    u8 type;
    OSViCommonRegs comRegs;
    OSViFieldRegs fldRegs[2];
} OSViMode;

/* Interval of the framework's VI timer in milliseconds. */
#define LIBHEXOS_VI_INTERVAL_MS 16

void osCreateViManager(OSPri pri);
void osViSetEvent(OSMesgQueue* queue, OSMesg mesg, u32 retraceCount);
void osViSetSpecialFeatures(u32 features);
void osViSwapBuffer(void* frameBuffer);
void osViSetMode(OSViMode* mode);
void osViBlack(u8 active);
void osViSetXScale(f32 scale);
void osViSetYScale(f32 scale);
void* osViGetNextFramebuffer(void);
void* osViGetCurrentFramebuffer(void);

/* The VI timer's callback: posts the VI event without blocking when a queue is bound; returns the interval
 * so that the timer repeats. */
u32 __vessaViCallback(u32 interval, void* param);

#ifdef __cplusplus
}
#endif

#endif
