#pragma once

namespace Port::Launcher {

// Hands the launcher's file services (setup check, save import and export) to program entry's tool options, and
// tells it that the launcher's window is there, so that the help names it.
void InstallTools();

} // namespace Port::Launcher
