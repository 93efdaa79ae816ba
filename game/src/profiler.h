#ifndef GAME_PROFILER_H
#define GAME_PROFILER_H

/* The profiler's time stamps and its panel. The display worker, the audio thread and the scheduler stamp their
 * work; the frame close draws the panel and its two figures. Not built yet: the stamps keep nothing and the panel
 * draws nothing. */

#include "liblumo/libhexos/os_types.h"
#include "port/memmap/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { THREAD5_START = 0, UNK_EVENT_1 = 1, UNK_EVENT_2 = 2, THREAD5_END = 3 } ProfilerGameEvent;
typedef enum { TASKS_QUEUED = 0, ZSP_COMPLETE = 1, ZDP_COMPLETE = 2 } ProfilerGfxEvent;

void Profiler_LogThread5Time(ProfilerGameEvent event);
void Profiler_LogThread4Time(void);
void Profiler_LogGfxTime(ProfilerGfxEvent event);
void Profiler_LogVblankTime(void);
void Profiler_Draw(s32 mode);
void Profiler_PrintMetrics(void);

#ifdef __cplusplus
}
#endif

#endif
