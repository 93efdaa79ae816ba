#pragma once

namespace Port::Os {

// Ends every port thread (console threads unwind out of their next OS call), waits for all of them, and puts
// the OS emulation back to its state at program start: threads, queues, events, time, timers, tasks, pads,
// video state, stop frame, pacing notes and hooks; environment switches are read again at their next use.
// Tests only: the program itself never tears the emulation down.
void ResetForTesting();

} // namespace Port::Os
