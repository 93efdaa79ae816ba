#pragma once

#include <cstdint>

namespace Port::Os {

// Lockstep clock: latches the live pads for the game at a new retrace (after replay or recording had their say).
void LatchPads(uint64_t route);

// Clears both pad snapshots (tests only).
void ResetPadsForTesting();

} // namespace Port::Os
