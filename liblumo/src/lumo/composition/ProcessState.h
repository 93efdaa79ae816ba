#pragma once

// One step of the composition's teardown: the framework's own process-wide state, cleared so that tests and a
// second composition in the same process start clean.

namespace Lumo {

// Takes the framework's process-wide state that tests depend on back to its program-start value: whether the choice
// of the application directory was logged, the cached id of the "Main Game" window, the mouse position the cursor
// timer compares against and the error box seam. Logging, interned text, the crash handler, the clock and the
// environment readings are services of the whole run and stay. No GUI or window may be alive.
void ResetProcessState();

} // namespace Lumo
