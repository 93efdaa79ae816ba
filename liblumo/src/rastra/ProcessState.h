#pragma once

// One step of the composition's teardown: the renderer's process-wide state, cleared so that tests and a second
// composition in the same process start clean.

namespace Rastra {

// Takes the renderer's process-wide state back to its program-start value, module by module: the instance handle,
// the port's services, the dispatcher, frame replay, 2D interpolation, render targets, the run flags, the texture
// paths, the backends and the frame-time report. Environment switches keep following the environment. No interpreter,
// rendering API or window backend may be alive; the graphics bridge's window is its owner's to let go of.
void ResetProcessState();

} // namespace Rastra
