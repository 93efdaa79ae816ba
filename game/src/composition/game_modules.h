#pragma once

// The game's modules with process-wide state, composed in one order, lowest first, and taken apart in the reverse
// one through the port's teardown list.

#include "port/engine/module_teardown.h"

namespace Game {

// Adds every game module's reset, lowest first. Composed after the port's runtime and before the console threads,
// whose end comes first: no game module is reset under a running game thread.
void ComposeModules(Port::ModuleTeardown& teardown);
// The port's runtime and the game's modules taken apart in the one order (every port thread ended first), as at
// program start. Tests call it around each case.
void Reset();

} // namespace Game
