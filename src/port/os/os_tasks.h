#pragma once

namespace Port::Os {

// No task is queued and every submitted task has been processed (the lockstep clock's "drained").
bool TasksDrained();
// A graphics task is queued and not yet taken by the pump (takes the task lock: after gSwapLock when both are held).
bool GraphicsTaskQueued();
// A lockstep swap was posted: the game waits until the pump takes it, so a pump waiting for tasks returns now (takes
// the task lock; call it without gSwapLock).
void WakePumpForSwap();

} // namespace Port::Os

namespace Port::Os::Tasks {

// Queued tasks, counts and the pump's statistics forgotten, as at program start.
void Reset();

} // namespace Port::Os::Tasks
