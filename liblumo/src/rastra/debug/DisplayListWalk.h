#pragma once

// How the display-list debugger follows a list from command to command, kept in one place so that its views agree.

#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <cstdint>

namespace Rastra {

class Interpreter;

// How the debugger walks a display list: the records a command takes, whether the walk of its list stops after it,
// and the list it leads into. Shared by the tree view and the breakpoint's rebasing, so both see the same lists.

// Records from this command to the next.
size_t CommandAdvance(const RastraGfx& cmd);
// Whether nothing of the list after this command is reached.
bool EndsList(const RastraGfx& cmd);
// The list the command calls or branches to, or null.
const RastraGfx* SubListOf(Interpreter* gfx, const RastraGfx* cmd);
// A text pointer a command carries, when it can be one (not small, not above the user address space); else null.
const char* CommandText(uintptr_t w1);
// Records a list walk visits at most.
constexpr size_t kMaxWalkRecords = 65536;

} // namespace Rastra
