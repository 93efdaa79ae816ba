#pragma once

// The port's one time base: the process clock (Lumo::TheClock) in nanoseconds, and sleeps on it that a shutdown can
// cut short. Pacing, the retrace clock, the task pump and presentation all read it.

#include <cstdint>

extern "C" {
int64_t Port_SteadyNs(void);
}

namespace Port {

// Sleeps until Port_SteadyNs reaches targetNs, or until InterruptSleeps is called.
void SleepUntilNs(int64_t targetNs);
// Wakes every sleeper of SleepUntilNs at once, and keeps later sleeps from waiting, until the reset.
void InterruptSleeps();

} // namespace Port

namespace Port::Time {

// Lets sleeps wait again, as at program start.
void Reset();

} // namespace Port::Time
