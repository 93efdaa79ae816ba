#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// 2D rectangle interpolation: rectangles of in-between pictures are placed between where they stood in the previous
// game frame and where they stand in this one. Rectangles are known only by what they draw. Main thread only.
namespace Rastra {

struct Interp2DKey {
    const void* tex = nullptr; // source of the texture-memory region of the tile; null for fills
    int32_t w = 0;             // lrx − ulx, 10.2
    int32_t h = 0;             // lry − uly, 10.2
    uint32_t extra = 0;        // (uls << 16) | ult, or the fill colour r, g, b, a from the top byte down
    bool operator==(const Interp2DKey&) const = default;
};

struct Interp2DKeyHash {
    size_t operator()(const Interp2DKey& k) const noexcept;
};

using Interp2DPos = std::pair<int32_t, int32_t>;
using Interp2DRects = std::unordered_map<Interp2DKey, std::vector<Interp2DPos>, Interp2DKeyHash>;

// Movements farther than this on either axis (48 pixels, 10.2) are never considered.
constexpr int32_t kMaxMove = 192;

// The entries of the last key placed, as a HUD draws runs of rectangles of one key. A map's values stay where they
// are until it is cleared, and only the run start and Reset clear these maps: both forget the entries first.
struct Interp2DLastKey {
    bool valid = false;
    Interp2DKey key;
    uint32_t* seen = nullptr;
    std::vector<Interp2DPos>* recorded = nullptr; // null until the key is recorded
    bool operator==(const Interp2DLastKey&) const = default;
};

struct Interp2DState {
    Interp2DRects rectRec;
    Interp2DRects rectLast;
    std::unordered_map<Interp2DKey, uint32_t, Interp2DKeyHash> rectSeen;
    // The movement of the n-th occurrence of each key from the previous game frame to this one.
    Interp2DRects rectMove;
    Interp2DLastKey lastKey;
    bool operator==(const Interp2DState&) const = default;
};
extern Interp2DState gInterp2D;

// Records the rectangle (t ≥ 0.999) or moves it back along its movement by the part of the step not yet done.
void Interp2DPlaceImpl(float t, const Interp2DKey& key, int32_t& ulx, int32_t& uly, int32_t& lrx, int32_t& lry);

// Run start: an exact previous run's records become the ones matched against; this run's start empty.
void RectRecordsRunStart(bool lastRunExact);

// Pairs the rectangles of this frame (`cur`, keys in `order`) with those of the previous one and fills `moves`.
void Interp2DPair(const Interp2DRects& cur, const std::vector<Interp2DKey>& order, const Interp2DRects& last,
                  Interp2DRects& moves);

namespace Interp2D {
// Forgets every recorded rectangle and movement.
void Reset();
} // namespace Interp2D

} // namespace Rastra
