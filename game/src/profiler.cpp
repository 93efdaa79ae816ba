/*
 * Defines the profiler's logging, drawing and printing calls as empty functions: calling them has
 * no effect.
 */
#include "profiler.h"

extern "C" {

void Profiler_LogThread5Time(ProfilerGameEvent /*event*/) {}

void Profiler_LogThread4Time(void) {}

void Profiler_LogGfxTime(ProfilerGfxEvent /*event*/) {}

void Profiler_LogVblankTime(void) {}

void Profiler_Draw(s32 /*mode*/) {}

void Profiler_PrintMetrics(void) {}

} // extern "C"
