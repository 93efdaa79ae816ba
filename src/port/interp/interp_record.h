#pragma once

// Recording of each game frame's matrices for in-between pictures: the hooks that game-side code calls while it
// builds a display list.

extern "C" {

// A new display list starts in a fresh arena at dlStart. Records nothing yet: in-between pictures are not drawn.
void Port_InterpBeginFrame(const void* dlStart);
// The scene-graph node whose matrices are recorded next. Records nothing yet.
void Port_InterpNode(const void* node);

} // extern "C"
