#pragma once

#include <cstdint>

namespace Port::Os {

// Lockstep clock: latches the live pads for the game at a new retrace (after replay or recording had their say).
void LatchPads(uint64_t route);

} // namespace Port::Os

namespace Port::Os::Pads {

// Both pad snapshots cleared, as at program start.
void Reset();

} // namespace Port::Os::Pads
