#pragma once

// The debugger's hooks into a running list, kept cheap enough to ask before every command.

#include "rastra/interpreter/RastraTypes.h"

#include <vector>

namespace Rastra {

// A command and the calls that led to it: the top-level list's command first, the command itself last.
using GfxPath = std::vector<const RastraGfx*>;

// What the interpreter asks of a display-list debugger while it runs a list: whether an inspection is running, and
// whether the command it is about to run is the breakpoint, where it stops the frame. The debugger implements it; the
// renderer window hands it to the interpreter.
//
// Whether an inspection runs is a plain flag, not a virtual call: the dispatcher reads it before every command, so
// that no debugger open costs one load.
class ListInspection {
public:
    virtual ~ListInspection() = default;
    bool IsDebugging() const { return mDebugging; }
    // The flag itself, for a loop that asks it before every command.
    const bool& DebuggingFlag() const { return mDebugging; }
    virtual bool HasBreakPoint(const GfxPath& path) const = 0;

protected:
    void SetDebugging(bool debugging) { mDebugging = debugging; }

private:
    bool mDebugging = false;
};

} // namespace Rastra
