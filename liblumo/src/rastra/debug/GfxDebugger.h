#pragma once

// The display-list debugger: stopping a frame before a chosen command to inspect the lists that drew it.

#include "lumo/core/Component.h"
#include "rastra/interpreter/ListInspection.h"
#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Rastra {

// The state of the display-list debugger: whether an inspection is requested or running, the list under inspection
// and the breakpoint. The interpreter stops a frame of an inspection before the breakpoint command.
//
// Display lists live one frame (translated ones a few more), so no pointer is trusted across frames: the breakpoint
// is also kept as record indices, one per nesting level, and each frame the renderer window rebases the inspection
// on that frame's top-level list, turning the indices back into pointers by walking the live list. A breakpoint that
// no longer leads anywhere falls back to the list's first command. Main thread only.
class GfxDebugger : public Lumo::Component, public ListInspection {
public:
    // The list a command calls or jumps to, or null; set by the renderer window.
    using SubListResolver = std::function<const RastraGfx*(const RastraGfx* cmd)>;

    GfxDebugger();
    ~GfxDebugger() override;

    // States
    void RequestDebugging();
    bool IsDebuggingRequested() const;
    void DebugDisplayList(RastraGfx* list);
    using ListInspection::IsDebugging;
    void ResumeGame();
    // Points the running inspection at this frame's top-level list and rebuilds the breakpoint in it.
    void Rebase(RastraGfx* list);

    // The list and the breakpoint
    RastraGfx* GetDisplayList() const;
    const GfxPath& GetBreakPoint() const;
    void SetBreakPoint(const GfxPath& path);
    bool HasBreakPoint(const GfxPath& path) const override;
    // The breakpoint as record indices per level; empty when it could not be placed.
    const std::vector<size_t>& GetBreakPointIndices() const { return mBreakIndices; }

    void SetSubListResolver(SubListResolver resolver) { mSubList = std::move(resolver); }

private:
    std::vector<size_t> IndicesOf(const GfxPath& path) const;
    bool PointersOf(const std::vector<size_t>& indices, GfxPath* out) const;

    bool mIsDebuggingRequested = false;
    RastraGfx* mDlist = nullptr;
    GfxPath mBreakPoint;
    std::vector<size_t> mBreakIndices;
    SubListResolver mSubList;
};

} // namespace Rastra
