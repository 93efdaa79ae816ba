#pragma once

// The bridges' teardown in one call, the counterpart of the registrations made at composition.

namespace LibLumo::Bridges {

// Lets go of every part the bridges were given at composition (window, events, crash handler, control deck,
// resource manager, console variables), so that each bridge does nothing again until the next composition registers
// its part. A part whose last owner was its bridge is destroyed here, on the calling thread.
void Reset();

} // namespace LibLumo::Bridges
