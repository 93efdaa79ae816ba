#pragma once

// The port's runtime modules (time base, pacing, save files, the console OS emulation, data lifting, memory map,
// display-list translator, host routines and the main loop's helpers), composed in one order, lowest first, and taken
// apart in the reverse one. Port::Init composes them before the framework; tests take them apart between cases.

#include "port/engine/module_teardown.h"

namespace Port {

// Adds every runtime module's shutdown, lowest first, and fills the seams between them (the pacing report's retrace
// count).
void ComposeRuntime(ModuleTeardown& teardown);
// Adds the console threads' end. They run game code and so use every module, the game's included: composed last,
// their end runs first, before any module is reset under a running thread.
void ComposeConsoleThreads(ModuleTeardown& teardown);
// Every port thread ended and every runtime module back at its state at program start, in the order Port::Shutdown
// uses (tests call it around each case).
void ResetRuntime();

} // namespace Port
