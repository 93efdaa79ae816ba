#pragma once

#include "lumo/utils/Env.h"

// The desktop session's display variables, which the crash handler and the program's display check both read.
namespace Lumo::DisplayEnv {

// The X11 display to open.
inline constinit EnvSwitch sDisplay("DISPLAY");
// The Wayland display's socket, absolute or in XDG_RUNTIME_DIR.
inline constinit EnvSwitch sWaylandDisplay("WAYLAND_DISPLAY");

} // namespace Lumo::DisplayEnv
