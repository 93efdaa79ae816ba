#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <vector>

namespace Rastra {

// What the dispatcher asks of the display-list debugger. The debugger window fills in the rest.
class GfxDebugger {
public:
    virtual ~GfxDebugger() = default;

    bool IsDebugging() const { return mIsDebugging; }
    void RequestDebugging() { mIsDebugging = true; }
    void ResumeGame() { mIsDebugging = false; }

    void SetBreakPoint(const std::vector<const RastraGfx*>& path) { mBreakPoint = path; }
    const std::vector<const RastraGfx*>& GetBreakPoint() const { return mBreakPoint; }
    virtual bool HasBreakPoint(const std::vector<const RastraGfx*>& path) const { return path == mBreakPoint; }

private:
    bool mIsDebugging = false;
    std::vector<const RastraGfx*> mBreakPoint;
};

} // namespace Rastra
