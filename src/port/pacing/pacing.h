#pragma once

// The port's pacing diagnostics: the display-refresh hooks (they report nothing on this platform) and percentile
// statistics of the intervals between retraces and drawn pictures, printed every 600 retraces with PORT_TRACE_PACING.
// Its time base is port/pacing/steady_clock.h.

#include <cstdint>

enum PortPaceKind : int32_t {
    PORT_PACE_RETRACE = 0,
    PORT_PACE_DRAWN = 1,
    PORT_PACE_SHOWN = 2,
    PORT_PACE_KINDS = 3,
};

extern "C" {
bool Port_DisplayVblank(int64_t* period, int64_t* vblank);
void Port_BeforePresent(void);
void Port_PreciseTimingThread(void);
void Port_DisplayFollowWindow(void* sdlWindow);
bool Port_PacingTrace(void);
void Port_PacingNote(int32_t kind, int64_t tNs);
}

namespace Port {

// Tests may report a display refresh (period and a vblank time in ns); null restores "nothing known".
void SetDisplayVblankForTesting(bool (*source)(int64_t* period, int64_t* vblank));

} // namespace Port

namespace Port::Pacing {

// The retrace count that the periodic report names as its frame: the OS emulation's Port_ViTick, which sits above
// pacing, set at composition. Without it the report names frame 0.
void SetRetraceCounter(uint64_t (*counter)());

// Forgets every note, the display followed, the retrace counter and a test's display refresh, as at program start.
void Reset();

} // namespace Port::Pacing
