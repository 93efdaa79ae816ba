#pragma once

namespace Port::Os {

// The console threads' end, the OS emulation's teardown: stops the clock, the retrace thread and the task pump,
// shuts the console threads down (each leaves game code at its next blocking OS call), answers the controller
// requests they wait on, waits until every port thread has ended and forgets every thread, queue and event binding.
// The console threads run game code and so use every other module: composition adds this last, and it runs first.
void EndConsoleThreads();

} // namespace Port::Os
