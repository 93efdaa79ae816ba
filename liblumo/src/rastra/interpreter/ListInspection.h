#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <vector>

namespace Rastra {

// A command and the calls that led to it: the top-level list's command first, the command itself last.
using GfxPath = std::vector<const RastraGfx*>;

// What the interpreter asks of a display-list debugger while it runs a list: whether an inspection is running, and
// whether the command it is about to run is the breakpoint, where it stops the frame. The debugger implements it; the
// renderer window hands it to the interpreter.
class ListInspection {
public:
    virtual ~ListInspection() = default;
    virtual bool IsDebugging() const = 0;
    virtual bool HasBreakPoint(const GfxPath& path) const = 0;
};

} // namespace Rastra
