#pragma once

// The port's time base and its pacing diagnostics: the process clock (Lumo::TheClock) behind every timing decision, the
// display-refresh hooks (they report nothing on this platform) and percentile statistics of the intervals
// between retraces and drawn pictures, printed every 600 retraces with PORT_TRACE_PACING.

#include <cstdint>

enum PortPaceKind : int32_t {
    PORT_PACE_RETRACE = 0,
    PORT_PACE_DRAWN = 1,
    PORT_PACE_SHOWN = 2,
    PORT_PACE_KINDS = 3,
};

extern "C" {
int64_t Port_SteadyNs(void);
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

// Sleeps until Port_SteadyNs reaches targetNs, or until InterruptSleeps is called.
void SleepUntilNs(int64_t targetNs);
// Wakes every sleeper of SleepUntilNs at once, and keeps later sleeps from waiting, until ResumeSleeps.
void InterruptSleeps();
void ResumeSleeps();

// Forgets every pacing note, as at program start.
void ResetPacingForTesting();

} // namespace Port
