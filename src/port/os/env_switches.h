#pragma once

// Environment switches that parts of the port at several levels read: declared once, so each is read once.

#include "lumo/utils/Env.h"

namespace Port {

// Console threads, messages and tasks.
inline constinit Lumo::EnvSwitch sPortTrace("PORT_TRACE");
// Frame pacing: waits, late frames and their causes.
inline constinit Lumo::EnvSwitch sPortTracePacing("PORT_TRACE_PACING");
// A recorded input file played back instead of the controllers.
inline constinit Lumo::EnvSwitch sPortReplay("PORT_REPLAY");
// The run's speed: a factor, or "max" for as fast as it goes.
inline constinit Lumo::EnvSwitch sPortSpeed("PORT_SPEED");

} // namespace Port
