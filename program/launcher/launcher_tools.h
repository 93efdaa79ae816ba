#pragma once

namespace Port::Launcher {

// Hands the launcher's file services (setup check, save import and export) to program entry's tool options.
void InstallTools();

} // namespace Port::Launcher
