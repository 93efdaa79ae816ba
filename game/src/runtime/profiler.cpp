/*
 * Writes time stamps into a ring of three frame records and keeps the display switches. The game
 * and graphics sides move through the ring separately: gameFrame advances after THREAD5_END,
 * gfxFrame before TASKS_QUEUED is stamped. Sound stamps follow gameFrame and vblank stamps follow
 * gfxFrame. THREAD5_START is not read from the clock but taken from the scheduler's latest retrace
 * time.
 */
#include "game/runtime/profiler.h"

#include "game/runtime/scheduler.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

ProfilerModuleState gProfilerModule;
[[maybe_unused]] const bool kProfilerRegistered = Lumo::StateRecords::Register("profiler", gProfilerModule);

namespace {

s16 ProfilerNext(s16 frame) {
    return static_cast<s16>(frame >= 2 ? 0 : frame + 1);
}

} // namespace

extern "C" {

void Profiler_LogThread5Time(ProfilerGameEvent event) {
    ProfilerFrameData& f = gProfilerModule.profiler.frames[gProfilerModule.profiler.gameFrame];
    f.gameTimes[event] = event == THREAD5_START ? gScheduler.D_800A9710.retraceTime : port_osGetTime();
    if (event == THREAD5_END) {
        gProfilerModule.profiler.gameFrame = ProfilerNext(gProfilerModule.profiler.gameFrame);
        // The record being entered still holds the count from its last use three frames ago.
        gProfilerModule.profiler.frames[gProfilerModule.profiler.gameFrame].numSoundTimes = 0;
    }
}

void Profiler_LogThread4Time(void) {
    ProfilerFrameData& f = gProfilerModule.profiler.frames[gProfilerModule.profiler.gameFrame];
    // Once a frame has its 8 stamps, further ones are dropped.
    if (f.numSoundTimes < PROFILER_STAMPS) {
        f.soundTimes[f.numSoundTimes++] = port_osGetTime();
    }
}

void Profiler_LogGfxTime(ProfilerGfxEvent event) {
    // Advancing first puts the TASKS_QUEUED stamp itself into the new record.
    if (event == TASKS_QUEUED) {
        gProfilerModule.profiler.gfxFrame = ProfilerNext(gProfilerModule.profiler.gfxFrame);
        gProfilerModule.profiler.frames[gProfilerModule.profiler.gfxFrame].numVblankTimes = 0;
    }
    gProfilerModule.profiler.frames[gProfilerModule.profiler.gfxFrame].gfxTimes[event] = port_osGetTime();
}

void Profiler_LogVblankTime(void) {
    ProfilerFrameData& f = gProfilerModule.profiler.frames[gProfilerModule.profiler.gfxFrame];
    if (f.numVblankTimes < PROFILER_STAMPS) {
        f.vblankTimes[f.numVblankTimes++] = port_osGetTime();
    }
}

void Profiler_ClearData(void) {
    gProfilerModule.profiler.frames[0] = ProfilerFrameData{};
    gProfilerModule.profiler.gameFrame = 1;
    gProfilerModule.profiler.gfxFrame = 1;
}

u32 Profiler_SetGetTimeDiff(SetGetTimeDiff op) {
    if (op == SET_TIME) {
        gProfilerModule.profilerRemembered = port_osGetTime();
        return 0;
    }
    if (op == GET_TIME_DIFF) {
        // Multiplying before dividing keeps precision: a difference of 46875 gives 3000000 / 3000
        // = 1000.
        return static_cast<u32>((port_osGetTime() - gProfilerModule.profilerRemembered) * 64 / 3000);
    }
    return 0;
}

// An out-of-range value leaves its switch alone, so (3, 1) changes only the memory switch.
void Profiler_SetDisplayModes(u32 cpu, u32 mem) {
    if (cpu <= 2) {
        gProfilerModule.showCPUProfiler = static_cast<s32>(cpu);
    }
    if (mem <= 1) {
        gProfilerModule.showMEMProfiler = static_cast<s32>(mem);
    }
}

} // extern "C"

namespace Profiler {

void Reset() {
    gProfilerModule = {};
}

} // namespace Profiler
