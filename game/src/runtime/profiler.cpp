#include "game/runtime/profiler.h"

#include "game/runtime/scheduler.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

ProfilerState gProfiler = {};
s32 gShowCPUProfiler = 0;
s32 gShowMEMProfiler = 0;

namespace {

OSTime sProfilerRemembered = 0;

s16 ProfilerNext(s16 frame) {
    return static_cast<s16>(frame >= 2 ? 0 : frame + 1);
}

} // namespace

extern "C" {

void Profiler_LogThread5Time(ProfilerGameEvent event) {
    ProfilerFrameData& f = gProfiler.frames[gProfiler.gameFrame];
    f.gameTimes[event] = event == THREAD5_START ? D_800A9710.retraceTime : port_osGetTime();
    if (event == THREAD5_END) {
        gProfiler.gameFrame = ProfilerNext(gProfiler.gameFrame);
        gProfiler.frames[gProfiler.gameFrame].numSoundTimes = 0;
    }
}

void Profiler_LogThread4Time(void) {
    ProfilerFrameData& f = gProfiler.frames[gProfiler.gameFrame];
    if (f.numSoundTimes < PROFILER_STAMPS) {
        f.soundTimes[f.numSoundTimes++] = port_osGetTime();
    }
}

void Profiler_LogGfxTime(ProfilerGfxEvent event) {
    if (event == TASKS_QUEUED) {
        gProfiler.gfxFrame = ProfilerNext(gProfiler.gfxFrame);
        gProfiler.frames[gProfiler.gfxFrame].numVblankTimes = 0;
    }
    gProfiler.frames[gProfiler.gfxFrame].gfxTimes[event] = port_osGetTime();
}

void Profiler_LogVblankTime(void) {
    ProfilerFrameData& f = gProfiler.frames[gProfiler.gfxFrame];
    if (f.numVblankTimes < PROFILER_STAMPS) {
        f.vblankTimes[f.numVblankTimes++] = port_osGetTime();
    }
}

void Profiler_ClearData(void) {
    gProfiler.frames[0] = ProfilerFrameData{};
    gProfiler.gameFrame = 1;
    gProfiler.gfxFrame = 1;
}

u32 Profiler_SetGetTimeDiff(SetGetTimeDiff op) {
    if (op == SET_TIME) {
        sProfilerRemembered = port_osGetTime();
        return 0;
    }
    if (op == GET_TIME_DIFF) {
        return static_cast<u32>((port_osGetTime() - sProfilerRemembered) * 64 / 3000);
    }
    return 0;
}

void Profiler_SetDisplayModes(u32 cpu, u32 mem) {
    if (cpu <= 2) {
        gShowCPUProfiler = static_cast<s32>(cpu);
    }
    if (mem <= 1) {
        gShowMEMProfiler = static_cast<s32>(mem);
    }
}

} // extern "C"

namespace Profiler {

void Reset() {
    gProfiler = ProfilerState{};
    sProfilerRemembered = 0;
    gShowCPUProfiler = 0;
    gShowMEMProfiler = 0;
}

} // namespace Profiler
