#pragma once

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/ProcessorState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Texture memory (TMEM) as a list of regions: each region is a private copy of the bytes one load placed at a TMEM
// address, so a draw finds what was loaded there even after the source memory changed. Main thread only.
namespace Rastra {

struct TmemRegion {
    uint32_t start = 0;           // TMEM byte address of the first byte
    uint32_t len = 0;             // bytes
    const uint8_t* raw = nullptr; // source of the first byte, or null
    std::vector<uint8_t> data;    // owned copy, `len` bytes
    bool operator==(const TmemRegion&) const = default;
};
using TmemRegionList = std::vector<TmemRegion>;

// Every load stores all of its bytes up to this many; larger loads keep no copy.
constexpr uint32_t kTmemMaxLoadBytes = 0x400000;

struct TextureMemoryState {
    // The process-wide regions, oldest first; they never overlap. Loaded-texture slots may point into their copies.
    TmemRegionList regions;
    // The load traces, each shown for its first few loads.
    OccurrenceLimit tile1Loads{100000};
    OccurrenceLimit detailLoads{2};
    OccurrenceLimit tmemLoads{300};
    OccurrenceLimit badLoads{3};
    bool operator==(const TextureMemoryState&) const = default;
};
extern TextureMemoryState gTextureMemory;

// Copies `rows` rows of `lineBytes` bytes, `strideBytes` apart in the source, to TMEM word `tmemWord`, swapping
// the words of registered word arrays back to console order. Returns the copy, or `src` when none is made.
const uint8_t* TmemLoad(uint32_t tmemWord, const uint8_t* src, uint32_t lineBytes, uint32_t strideBytes, uint32_t rows);

// Removes TMEM bytes [start, start + len) from every region, keeping the parts before and after.
void TmemForget(uint32_t start, uint32_t len);

// A deep copy of `from`, with the two loaded-texture slots of `zdp` re-pointed into it.
TmemRegionList CopyTmem(const TmemRegionList& from, ZDP& zdp);

// The newest region that holds TMEM byte `tmemByte`, or null.
const TmemRegion* TmemFind(uint32_t tmemByte);

// Whether `p` points into a region's copy; if so, the bytes from `p` to the end of that copy go to `*avail`.
bool TmemBytesFrom(const uint8_t* p, size_t* avail);

// The texture log switch PORT_TEXLOG.
bool PortTexLog();

namespace TextureMemory {
// Empties the regions and the load counters of the traces.
void Reset();
} // namespace TextureMemory

} // namespace Rastra
