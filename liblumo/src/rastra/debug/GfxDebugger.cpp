/*
 * Keeps the breakpoint in two forms, a path of command pointers and the matching record indices,
 * and converts between them by walking lists from their heads. SetBreakPoint derives the indices
 * from the pointers; Rebase later derives fresh pointers from the indices against another list.
 * Both directions descend through mSubList, so a breakpoint inside a nested list survives a rebase
 * only with a resolver set.
 */
#include "rastra/debug/GfxDebugger.h"

#include "rastra/debug/DisplayListWalk.h"

namespace Rastra {

namespace {

// Whether `index` is the start of a command of the list at `list`, reached before the list ends.
bool IsCommandOf(const RastraGfx* list, size_t index) {
    // A command may span several records, so only a walk tells whether an index is a start: with
    // advances 1, 2 and 1 the starts are 0, 1 and 3, and index 2 is refused. Equality is tested
    // before the end, so the ending command itself counts.
    size_t at = 0;
    while (at < kMaxWalkRecords) {
        if (at == index) {
            return true;
        }
        if (at > index || EndsList(list[at])) {
            return false;
        }
        at += CommandAdvance(list[at]);
    }
    return false;
}

} // namespace

GfxDebugger::GfxDebugger() : Lumo::Component("GfxDebugger", nullptr) {
    MarkInitialized();
}

GfxDebugger::~GfxDebugger() = default;

void GfxDebugger::RequestDebugging() {
    mIsDebuggingRequested = true;
}

bool GfxDebugger::IsDebuggingRequested() const {
    return mIsDebuggingRequested;
}

void GfxDebugger::DebugDisplayList(RastraGfx* list) {
    mDlist = list;
    SetDebugging(true);
    mIsDebuggingRequested = false;
    mBreakPoint = {list};
    mBreakIndices = {0};
}

void GfxDebugger::ResumeGame() {
    SetDebugging(false);
    mIsDebuggingRequested = false;
    mDlist = nullptr;
}

void GfxDebugger::Rebase(RastraGfx* list) {
    mDlist = list;
    GfxPath path;
    // PointersOf may fill the path partly before it fails, hence the local one. On success the
    // indices stay as they are for the next rebase.
    if (list != nullptr && !mBreakIndices.empty() && PointersOf(mBreakIndices, &path)) {
        mBreakPoint = std::move(path);
        return;
    }
    mBreakPoint = {list};
    mBreakIndices = {0};
}

RastraGfx* GfxDebugger::GetDisplayList() const {
    return mDlist;
}

const GfxPath& GfxDebugger::GetBreakPoint() const {
    return mBreakPoint;
}

void GfxDebugger::SetBreakPoint(const GfxPath& path) {
    mBreakPoint = path;
    mBreakIndices = IndicesOf(path);
}

bool GfxDebugger::HasBreakPoint(const GfxPath& path) const {
    return path == mBreakPoint;
}

std::vector<size_t> GfxDebugger::IndicesOf(const GfxPath& path) const {
    std::vector<size_t> indices;
    const RastraGfx* start = mDlist;
    for (size_t level = 0; level < path.size(); ++level) {
        // The order test comes first because a negative difference would turn into a huge index.
        if (start == nullptr || path[level] < start || !IsCommandOf(start, static_cast<size_t>(path[level] - start))) {
            return {};
        }
        indices.push_back(static_cast<size_t>(path[level] - start));
        start = mSubList ? mSubList(path[level]) : nullptr;
    }
    return indices;
}

bool GfxDebugger::PointersOf(const std::vector<size_t>& indices, GfxPath* out) const {
    const RastraGfx* start = mDlist;
    for (size_t level = 0; level < indices.size(); ++level) {
        if (start == nullptr || !IsCommandOf(start, indices[level])) {
            return false;
        }
        const RastraGfx* cmd = start + indices[level];
        out->push_back(cmd);
        start = (level + 1 < indices.size() && mSubList) ? mSubList(cmd) : nullptr;
    }
    return true;
}

} // namespace Rastra
