#pragma once

#include <cstdint>

namespace Port {

// The route tick at which a test run ends (0: none). Set from PORT_STOP_AT when the lockstep clock starts, by
// user signal 1 (the next retrace) and by the planner; read by the capture schedule.
uint64_t StopFrame();
void SetStopFrame(uint64_t routeTick);

} // namespace Port
