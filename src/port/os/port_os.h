#pragma once

// The console OS as game code calls it: threads, message queues and events, console time and timers, the
// retrace message, signal-processor tasks, video-interface calls and controllers. Console threads run on host
// threads of their own, one at a time; see os_core.h for the model.

#include "liblumo/libhexos/os_cont.h"
#include "liblumo/libhexos/os_types.h"

#include <cstdint>

extern "C" {

// ---- Threads ----
void osCreateThread(OSThread* t, OSId id, void* (*entry)(void*), void* arg, void* sp, OSPri pri);
void osStartThread(OSThread* t);
void osStopThread(OSThread* t);
void osDestroyThread(OSThread* t);
void osYieldThread(void);
void osSetThreadPri(OSThread* t, OSPri pri);
OSPri osGetThreadPri(OSThread* t);
OSId osGetThreadId(OSThread* t);
OSThread* __osGetActiveQueue(void);
int port_ThreadsIdle(void);
void port_DumpThreads(void);
void port_ShutdownThreads(void);

// ---- Message queues and events ----
void port_osCreateMesgQueue(OSMesgQueue* mq, OSMesg* msgBuf, s32 count);
s32 port_osSendMesg(OSMesgQueue* mq, OSMesg msg, s32 flag);
s32 port_osJamMesg(OSMesgQueue* mq, OSMesg msg, s32 flag);
s32 port_osRecvMesg(OSMesgQueue* mq, OSMesg* msg, s32 flag);
s32 port_osRecvMesgSz(OSMesgQueue* mq, void* dst, s32 flag, int bytes);
void port_PostMesgFromIrq(OSMesgQueue* mq, OSMesg msg);
void port_WakeQueue(OSMesgQueue* mq);
void port_osSetEventMesg(OSEvent event, OSMesgQueue* mq, OSMesg msg);
void port_PostEvent(OSEvent event);

// ---- Console time, timers and the retrace clock ----
OSTime port_osGetTime(void);
u32 port_osGetCount(void);
s32 port_osSetTimer(OSTimer* timer, OSTime countdown, OSTime interval, OSMesgQueue* mq, OSMesg msg);
void port_osViSetEvent(OSMesgQueue* mq, OSMesg msg, u32 retraceCount);
void port_osCreateViManager(OSPri pri);
void port_NotifyMaybeIdle(void);
uint64_t Port_ViTick(void);
int64_t Port_NextRetraceNs(void);
int64_t Port_ClockLagNs(void);
bool Port_DisplayPaced(void);
bool Port_LastRetraceVblank(int64_t* vblankNs, int64_t* periodNs);
void Port_SpinWait(void);
void Port_TobikIoSpin(void);
void Port_XcheckWaitRetraces(uint64_t retraces);

// ---- Signal-processor tasks ----
void osSpTaskLoad(OSTask* t);
void osSpTaskStartGo(OSTask* t);
void osSpTaskYield(void);
u32 osSpTaskYielded(OSTask* t);
bool Port_ZspTaskPending(void);
void Port_MustDrawThisFrame(void);
// Runs a JPEG task on the calling console thread when osSpTaskStartGo would run it at once and no message waits in
// `events` (the queue its completion event would go to), and posts no event: the caller answers the task itself.
// False, with nothing done, otherwise.
bool Port_RunJpegTaskAtOnce(OSTask* t, OSMesgQueue* events);

// ---- Video interface and run mode ----
void Port_NoteFrameBuffer(const void* fb);
int Port_ViFrameBufferState(const void* addr);
void port_osViSwapBuffer(void* fb);
void* port_osViGetCurrentFramebuffer(void);
void port_osViRepeatLine(u8 on);
void osViRepeatLine(u8 on);
void port_osViSetMode(void* mode);
void port_osViBlack(u8 black);
void port_osViSetXScale(f32 scale);
bool Port_Lockstep(void);
double Port_Speed(void);

// ---- Controllers ----
s32 port_osContInit(OSMesgQueue* mq, u8* bits, OSContStatus* status);
void Port_ProcessControllerInitRequests(void);
s32 port_osContStartReadData(OSMesgQueue* mq);
void port_osContGetReadData(OSContPad* pads);

// ---- Stop frame ----
void Port_StopSoonSignal(int signal);

} // extern "C"

// The framework's controller calls as the port names them (they must run on the main thread).
inline s32 Vessa_osContInit(OSMesgQueue* mq, u8* controllerBits, OSContStatus* status) {
    return osContInit(mq, controllerBits, status);
}
inline s32 Vessa_osContStartReadData(OSMesgQueue* mq) {
    return osContStartReadData(mq);
}

namespace Port {

// A message carrying one 32-bit word (counts, commands, results).
inline OSMesg WordMesg(u32 value) {
    OSMesg msg{};
    msg.data32 = value;
    return msg;
}

// Main thread: runs every queued signal-processor task in order (draws or skips graphics tasks, posts events).
void PumpZspTasks();
// Main thread: waits up to timeoutMs for a queued task; false on time-out, after StopDevices, or when a lockstep swap
// posted meanwhile (or since the last wait) is waiting to be taken.
bool WaitForZspTasks(int timeoutMs);
// Ends the clock and the retrace thread and releases every task submitter.
void StopDevices();
// Main thread: the live pads (four OSContPad records) read from the controllers.
void PublishPads(const void* pads);

} // namespace Port
