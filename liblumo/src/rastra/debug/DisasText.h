#pragma once

// The text the display-list debugger shows for each command of a list.

#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <string>

namespace Rastra {

class Interpreter;

// One node of the debugger's list tree: its text, the list it opens (or null), the records to the next command
// and whether the list's walk stops after it.
struct DisasNode {
    std::string text;
    const RastraGfx* subList = nullptr;
    size_t advance = 1;
    bool ends = false;
};

DisasNode DescribeCommand(Interpreter* gfx, const RastraGfx* cmd);

// A pointer as the debugger prints it: lower-case hexadecimal with 0x.
std::string PointerText(const void* p);

} // namespace Rastra
