#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>

// Standard-error traces shared by the texture-image command and the texture loads.
namespace Rastra {

// The last plain texture-image command, with the list it stood in and the picture it ran in; context dumps use it
// only within that picture, while its list is certainly alive.
struct LastTimgCommand {
    const RastraGfx* cmd = nullptr;
    const RastraGfx* levelStart = nullptr;
    uint64_t frame = 0;
    bool operator==(const LastTimgCommand&) const = default;
};
extern LastTimgCommand gLastTimgCmd;

// The last texture-image command of the current picture, or null.
const RastraGfx* LastTimgThisFrame();

// Prints commands `from` to `to` around `cmd`, one line each with the index, the low 32 bits of w0 and w1. Never
// reads before `levelStart` (when known) nor past the end of the list.
void DumpCommandWindow(const RastraGfx* cmd, const RastraGfx* levelStart, int from, int to, const char* lineFormat);

// How many of the `n` commands after `cmd` can be read: the walk stops after an end command or a branch.
int CommandsAfter(const RastraGfx* cmd, int n);

// Whether the command calls or ends a display list in the current command set.
bool IsDisplayListCall(const RastraGfx* cmd);
bool IsDisplayListEnd(const RastraGfx* cmd);

// The name of the symbol that contains `p` ("?" when none) and the offset from its start (0 when none).
const char* SymbolOf(const void* p, unsigned long* offset);

// Whether a pointer-sized value can be a host address of readable data: at or above 2^32 and below 2^48.
inline bool IsHostAddress(const void* p) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    return a >= (uintptr_t{1} << 32) && a < (uintptr_t{1} << 48);
}

namespace TextureDiagnostics {
// Forgets the last texture-image command.
void Reset();
} // namespace TextureDiagnostics

} // namespace Rastra
