#ifndef GAME_PROFILER_H
#define GAME_PROFILER_H

/* The profiler's time stamps of the last three frames (display worker, graphics tasks, audio) and the switches that
 * show them; the overlay that draws them is screens/profiler_overlay. Console threads stamp one at a time, so no
 * lock is used. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { THREAD5_START = 0, UNK_EVENT_1 = 1, UNK_EVENT_2 = 2, THREAD5_END = 3 } ProfilerGameEvent;
typedef enum { TASKS_QUEUED = 0, ZSP_COMPLETE = 1, ZDP_COMPLETE = 2 } ProfilerGfxEvent;
typedef enum { SET_TIME = 1, GET_TIME_DIFF = 2 } SetGetTimeDiff;

#define PROFILER_STAMPS 8

typedef struct ProfilerFrameData {
    s16 numSoundTimes;
    s16 numVblankTimes;
    OSTime gameTimes[5];
    OSTime gfxTimes[3];
    OSTime soundTimes[PROFILER_STAMPS];
    OSTime vblankTimes[PROFILER_STAMPS];
#ifdef __cplusplus
    bool operator==(const ProfilerFrameData&) const = default;
#endif
} ProfilerFrameData;

typedef struct ProfilerState {
    ProfilerFrameData frames[3];
    s16 gameFrame; /* the record the display worker's stamps go to */
    s16 gfxFrame;  /* the record the graphics-task stamps go to */
#ifdef __cplusplus
    bool operator==(const ProfilerState&) const = default;
#endif
} ProfilerState;

/* ---- Time stamps ---- */
void Profiler_LogThread5Time(ProfilerGameEvent event);
void Profiler_LogThread4Time(void);
void Profiler_LogGfxTime(ProfilerGfxEvent event);
void Profiler_LogVblankTime(void);
void Profiler_ClearData(void);
u32 Profiler_SetGetTimeDiff(SetGetTimeDiff op);
void Profiler_SetDisplayModes(u32 cpu, u32 mem);

#ifdef __cplusplus
}

// The module's state, reset whole with the rest of the game's.
struct ProfilerModuleState {
    ProfilerState profiler = {};
    // 0 off, 1 bar view, 2 time-line view; the memory bar shows under the panel while showMEMProfiler is 1.
    s32 showCPUProfiler = 0;
    s32 showMEMProfiler = 0;
    OSTime profilerRemembered = 0;
    bool operator==(const ProfilerModuleState&) const = default;
};
extern ProfilerModuleState gProfilerModule;

namespace Profiler {
// The stamps, the remembered time and the switches back to program start.
void Reset();
} // namespace Profiler
#endif

#endif
