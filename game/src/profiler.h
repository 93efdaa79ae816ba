#ifndef GAME_PROFILER_H
#define GAME_PROFILER_H

/* The profiler keeps time stamps of the last three frames (display worker, graphics tasks, audio) and, switched on,
 * draws them as bars at the bottom of every frame with two figures. The debug prints write matrices to the debug
 * monitor and draw a small camera-facing marker. Console threads stamp one at a time, so no lock is used. */

#include "liblumo/libhexos/os_types.h"
#include "matrix.h"
#include "port/memmap/gfx_types.h"
#include "vector_math.h"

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
} ProfilerFrameData;

typedef struct ProfilerState {
    ProfilerFrameData frames[3];
    s16 gameFrame; /* the record the display worker's stamps go to */
    s16 gfxFrame;  /* the record the graphics-task stamps go to */
} ProfilerState;

extern ProfilerState gProfiler;

/* ---- Time stamps ---- */
void Profiler_LogThread5Time(ProfilerGameEvent event);
void Profiler_LogThread4Time(void);
void Profiler_LogGfxTime(ProfilerGfxEvent event);
void Profiler_LogVblankTime(void);
void Profiler_ClearData(void);
u32 Profiler_SetGetTimeDiff(SetGetTimeDiff op);
void Profiler_SetDisplayModes(u32 cpu, u32 mem);

/* ---- The panel ---- */
/* mode 0: bar view, 1: time-line view; into the current display list. */
void Profiler_Draw(s32 mode);
void Profiler_PrintMetrics(void);
/* The peak mark of bar-view row 0 (y 212) or 1 (y 216): each row keeps its peak for up to 15 calls. */
void Profiler_DrawBarCpuKeepMax(s32 row, s32 x, s32 y);
/* The row of four frame lengths at y 220. */
void Profiler_DrawReferenceBars(void);

/* ---- Debug prints ---- */
void Debug_PrintMtx(s32* m);
void Debug_PrintMtxF(f32* m);
Gfx* Gfx_DrawTriangleMarker(Gfx* list, Vec3f* position, u8 r, u8 g, u8 b, u8 a, f32 scale);

/* The game's data: the separator and closing texts of the matrix prints, and the marker's display list. */
extern const char* gDebugMtxSeparator;
extern const char* gDebugMtxEnd;
extern Gfx* gDebugMarkerDisplayList;

#ifdef __cplusplus
}

namespace Profiler {
// The stamps, the peaks and the remembered time back to program start.
void Reset();
} // namespace Profiler
#endif

#endif
