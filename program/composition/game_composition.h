#pragma once

// What the program composes of the game beyond its module list: the seams through which the port's lower layers
// reach the data lifting and the game's memory, fragment runtime and JPEG decoder.

namespace Program {

// Before the ROM is read: the resident data image is lifted as soon as the ROM is found to be the supported dump.
void InstallRomHooks();
// Once the framework is composed and before the game's entry runs: the interpreter's questions about the retrace,
// lifted data, overlay slots and pool blocks, and the asset loader's JPEG decoder. Entries of the interpreter's
// services that others set are kept.
void InstallGameServices();

} // namespace Program
