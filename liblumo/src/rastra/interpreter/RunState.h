#pragma once

// The state of the list being run: whether the dispatch loop runs, what the list's commands set for the commands
// after them (segments, matrix replacements, a branch target, the marker) and how many commands ran.

#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace Rastra {

struct RunState {
    bool mDispatching = false;
    size_t mCommandsThisRun = 0;

    // Segments
    static constexpr size_t MAX_SEGMENT_POINTERS = 16;
    uintptr_t mSegmentPointers[MAX_SEGMENT_POINTERS] = {};

    // Matrix replacements of the current run
    const std::unordered_map<MtxS*, MtxF>* mCurMtxReplacements = nullptr;

    // The target of a conditional depth branch, carried by the half-word command before it.
    uintptr_t mRdpHalf1 = 0;

    bool mMarkerOn = false;
};

} // namespace Rastra
