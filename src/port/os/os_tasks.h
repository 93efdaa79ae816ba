#pragma once

namespace Port::Os {

// No task is queued and every submitted task has been processed (the lockstep clock's "drained").
bool TasksDrained();

// Forgets queued tasks, counts and the pump's statistics (tests only).
void ResetTasksForTesting();

} // namespace Port::Os
