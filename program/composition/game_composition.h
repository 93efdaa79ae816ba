#pragma once

// What the program composes of the game beyond its module list: the seams through which the port's lower layers
// reach the data lifting and the game's memory, fragment runtime and JPEG decoder.

#include "port/engine/composition.h"

namespace Program {

// The seams the framework is composed with: the game's modules, and the renderer's console addresses (segments,
// overlay slots, data blobs) resolved as the game maps them. Without the resolver the renderer cannot read an image
// the game names by a segment address.
Port::CompositionSeams ProgramSeams();

// Before the ROM is read: the resident data image is lifted as soon as the ROM is found to be the supported dump.
void InstallRomHooks();
// Once the framework is composed and before the game's entry runs: the interpreter's questions about the retrace,
// lifted data, overlay slots and pool blocks, and the asset loader's JPEG decoder. Entries of the interpreter's
// services that others set are kept.
void InstallGameServices();

} // namespace Program
