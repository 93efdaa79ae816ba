#pragma once

#include "lumo_box/Env.h"

// The desktop session's display variables, which the crash handler, the message boxes, the session-bus setting and
// the program's display check read.
namespace Lumo::DisplayEnv {

// The X11 display to open.
inline constinit EnvSwitch sDisplay("DISPLAY");
// The Wayland display's socket, absolute or in XDG_RUNTIME_DIR.
inline constinit EnvSwitch sWaylandDisplay("WAYLAND_DISPLAY");
// The folder of the session's sockets: a relative Wayland display and the session bus lie there.
inline constinit EnvSwitch sSessionRuntimeDir("XDG_RUNTIME_DIR");

} // namespace Lumo::DisplayEnv
