#pragma once

#include "rastra/interpreter/ProcessorState.h"
#include "rastra/interpreter/TextureMemory.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

// Frame replay: the state saved before the first picture of a game frame and after it, so that every further picture
// of the same list starts alike and the last one leaves the state the list really left. Main thread only.
namespace Rastra {

struct ReplayState {
    bool begun = false;
    bool haveEnd = false;
    ZSP zspStart{};
    ZSP zspEnd{};
    ZDP zdpStart;
    ZDP zdpEnd;
    uintptr_t segStart[16] = {};
    uintptr_t segEnd[16] = {};
    XYWidthHeight nativeStart;
    XYWidthHeight nativeEnd;
    TmemRegionList tmemStart;
    TmemRegionList tmemEnd;
};

struct FrameReplayState {
    // Allocated at the first ReplayBegin and kept until the reset.
    std::unique_ptr<ReplayState> replay;
    // Series number of each main-image address within the current replay, in order of first use.
    std::unordered_map<uint64_t, uint64_t> snapSeries;
    // The draw count of the last list scanned for each main image (the scans that decide whether a list is drawn).
    std::unordered_map<uint64_t, uint32_t> lastDrawsPerBuffer;
    bool operator==(const FrameReplayState&) const = default;
};
extern FrameReplayState gFrameReplay;

namespace FrameReplay {
// Empties the replay state, the snapshot series and the scans' draw counts.
void Reset();
} // namespace FrameReplay

} // namespace Rastra
