/*
 * Models texture memory as a list of regions, each with its own copy of the loaded bytes. A load
 * first removes or trims whatever it overlaps and then appends its region, so regions never share
 * a byte. Data is found by texture memory address with TmemFind, or by a pointer into a copy with
 * TmemBytesFrom. Slots hold raw pointers into these copies, so a pointer lasts only until its
 * region is cut, dropped or reset.
 */
#include "rastra/interpreter/TextureMemory.h"

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/TextureDiagnostics.h"
#include "rastra/interpreter/WordRanges.h"

#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace Rastra {

TextureMemoryState gTextureMemory;
[[maybe_unused]] const bool kTextureMemoryRegistered =
    Lumo::StateRecords::Register("renderer texture memory", gTextureMemory);

namespace {
// Only logs. It runs before TmemLoad checks its arguments, so refused loads show up too.
void TraceLoad(uint32_t tmemWord, const uint8_t* src, uint32_t lineBytes, uint32_t rows, uint64_t len) {
    TextureMemoryState& state = gTextureMemory;
    const uint32_t start = tmemWord * 8;
    const auto len32 = static_cast<uint32_t>(len);
    if (gPortServices.drawLog || Env::Tile1Log()) {
        unsigned long off = 0;
        const char* sym = SymbolOf(src, &off);
        if (gPortServices.drawLog) {
            std::fprintf(stderr, "[seq] load tmem=%u len=%u src=%p (%s+0x%lx)\n", start, len32,
                         static_cast<const void*>(src), sym, off);
        }
        // Take comes last in these conditions so that it is called only for loads that match the
        // rest.
        if (Env::Tile1Log() && (tmemWord != 0 || len > 2048) && state.tile1Loads.Take()) {
            std::fprintf(stderr, "[tile1] load tmem=%u len=%u src=%p (%s+0x%lx)\n", start, len32,
                         static_cast<const void*>(src), sym, off);
        }
    }
    const RastraGfx* timg = LastTimgThisFrame();
    if (Env::Tile1Log() && tmemWord == 256 && timg != nullptr && state.detailLoads.Take()) {
        std::fprintf(stderr, "[detail] settimg at %p:\n", static_cast<const void*>(timg));
        DumpCommandWindow(timg, gLastTimgCmd.levelStart, -10, 6, "    %+3d: %08x %016lx\n");
    }
    // Matches loads that start in the lower half or at byte 2048 and reach beyond it; an empty
    // load counts as one word of 8 bytes.
    if (Env::TmemLog() && tmemWord <= 256 && start + (len == 0 ? 8 : len) > 2048 && state.tmemLoads.Take()) {
        std::fprintf(stderr, "[tmem] load start=%u len=%u src=%p (line %u x %u)\n", start, len32,
                     static_cast<const void*>(src), lineBytes, rows);
    }
    // Addresses with all upper 32 bits set have the form of a negative 32-bit value widened to 64
    // bits.
    if (reinterpret_cast<uintptr_t>(src) >= 0xffffffff00000000ULL && timg != nullptr && state.badLoads.Take()) {
        std::fprintf(stderr, "[badload] src=%p tmem=%u len=%u, last settimg at %p:\n", static_cast<const void*>(src),
                     start, len32, static_cast<const void*>(timg));
        DumpCommandWindow(timg, gLastTimgCmd.levelStart, -6, 4, "    %+3d: %08x %016lx\n");
    }
}
} // namespace

bool PortTexLog() {
    return Env::TexLog();
}

// Returns the packed copy, or src itself when the load is refused, so a result is no proof that a
// region exists.
const uint8_t* TmemLoad(uint32_t tmemWord, const uint8_t* src, uint32_t lineBytes, uint32_t strideBytes,
                        uint32_t rows) {
    const uint32_t start = tmemWord * 8;
    const uint64_t len = uint64_t{lineBytes} * rows;
    TraceLoad(tmemWord, src, lineBytes, rows, len);

    // Unresolved console values (and anything outside user space) are never read.
    if (!IsHostAddress(src) || lineBytes == 0 || rows == 0 || len > kTmemMaxLoadBytes) {
        // Even a refused load overwrites its target, so older regions there go; an empty one
        // clears a single word.
        TmemForget(start, len == 0 ? 8 : static_cast<uint32_t>(std::min<uint64_t>(len, UINT32_MAX)));
        return src;
    }
    // Must come before the new region is added, or it would remove that one as well.
    TmemForget(start, static_cast<uint32_t>(len));

    TmemRegion region;
    region.start = start;
    region.len = static_cast<uint32_t>(len);
    region.raw = src;
    // Filled row by row as it is read, not zeroed first and then overwritten.
    std::vector<uint8_t>& data = region.data;
    // Reserving the full length keeps the vector from reallocating while the rows are added.
    data.reserve(len);

    size_t off = 0;
    const int ws = WordArrayAt(src, &off);
    // Console data is read only up to the end of what holds it; the rest of the load stays zero.
    const size_t readable = PortReadableBytes(src, size_t{rows - 1} * strideBytes + lineBytes);
    // The last row needs only its own bytes, not a full stride: 32 rows of 64 bytes at stride 128
    // span 31 * 128 + 64 = 4032.
    for (uint32_t k = 0; k < rows; k++) {
        const size_t from = size_t{k} * strideBytes;
        if (from >= readable) {
            break;
        }
        // A row that is readable in part is padded with zeros: with 150 readable bytes, stride 128
        // and lines of 64, row 1 copies 22 bytes and adds 42. Every row thus starts at k *
        // lineBytes in the copy.
        const size_t copied = std::min<size_t>(lineBytes, readable - from);
        data.insert(data.end(), src + from, src + from + copied);
        data.resize(data.size() + (lineBytes - copied));
        if (ws != 0) {
            // Swapping depends on where a byte sits in the source's words, so each row passes its
            // own source offset.
            SwapWordsFrom(data.data() + size_t{k} * lineBytes, lineBytes, ws, from + off);
        }
    }
    // Adds zeros for the rows skipped by the break.
    data.resize(len);
    // Moving a vector hands over its heap block, so this pointer stays valid once the region is in
    // the list.
    const uint8_t* buffer = data.data();
    gTextureMemory.regions.push_back(std::move(region));
    return buffer;
}

// Frees the bytes from start up to, but not including, end. Forgetting 1024 to 2048 in a region of
// 0 to 4096 leaves 0 to 1024 and 2048 to 4096.
void TmemForget(uint32_t start, uint32_t len) {
    const uint64_t end = uint64_t{start} + len;
    // Mostly a load replaces whole regions (or none): they go in place, the others keeping their order, without
    // building the list again.
    bool cut = false;
    for (const TmemRegion& r : gTextureMemory.regions) {
        const uint64_t rEnd = uint64_t{r.start} + r.len;
        // True for a region that overlaps the range and sticks out on at least one side, and so
        // must be trimmed rather than dropped.
        if (r.start < end && start < rEnd && (r.start < start || end < rEnd)) {
            cut = true;
            break;
        }
    }
    if (!cut) {
        std::erase_if(gTextureMemory.regions,
                      [&](const TmemRegion& r) { return r.start < end && start < r.start + uint64_t{r.len}; });
        return;
    }
    TmemRegionList saved;
    TmemRegionList kept;
    kept.reserve(gTextureMemory.regions.size());
    for (TmemRegion& r : gTextureMemory.regions) {
        const uint64_t rEnd = uint64_t{r.start} + r.len;
        // Moving an untouched region keeps its buffer, so slot pointers into it remain good.
        if (!(r.start < end && start < rEnd)) {
            kept.push_back(std::move(r));
            continue;
        }
        // Both kept parts get buffers of their own: slots that pointed into the old copy are re-pointed by the
        // next import, which finds the region that now holds their address.
        if (r.start < start) {
            TmemRegion before;
            before.start = r.start;
            before.len = start - r.start;
            before.raw = r.raw;
            // Relies on data holding exactly len bytes, as TmemLoad and both trims here ensure.
            before.data.assign(r.data.begin(), r.data.begin() + before.len);
            saved.push_back(std::move(before));
        }
        if (end < rEnd) {
            const auto skip = static_cast<ptrdiff_t>(end - r.start);
            TmemRegion after;
            after.start = static_cast<uint32_t>(end);
            after.len = static_cast<uint32_t>(rEnd - end);
            after.raw = r.raw != nullptr ? r.raw + skip : nullptr;
            after.data.assign(r.data.begin() + skip, r.data.end());
            saved.push_back(std::move(after));
        }
    }
    // Trimmed parts go ahead of untouched regions. As regions do not overlap, this order does not
    // change what TmemFind returns.
    saved.insert(saved.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    gTextureMemory.regions = std::move(saved);
}

// Duplicates the list and moves the slots of zdp from the old buffers to the same offsets in the
// new ones. The slots must still point into from when this is called; those pointing elsewhere are
// left alone.
TmemRegionList CopyTmem(const TmemRegionList& from, ZDP& zdp) {
    TmemRegionList copy = from;
    for (LoadedTextureState& slot : zdp.loaded_texture) {
        for (size_t i = 0; i < from.size(); i++) {
            const uint8_t* begin = from[i].data.data();
            if (slot.addr >= begin && slot.addr < begin + from[i].data.size()) {
                slot.addr = copy[i].data.data() + (slot.addr - begin);
                break;
            }
        }
    }
    return copy;
}

// The result points into the list, so it must not be kept across a load or a TmemForget.
const TmemRegion* TmemFind(uint32_t tmemByte) {
    for (auto it = gTextureMemory.regions.rbegin(); it != gTextureMemory.regions.rend(); ++it) {
        if (it->start <= tmemByte && uint64_t{tmemByte} < uint64_t{it->start} + it->len) {
            return &*it;
        }
    }
    return nullptr;
}

// Gives the bytes left from p to the end of its copy: 512 bytes into a region of 2048 leaves 1536.
// On false, avail is not written. Addresses are compared as integers because p may belong to no
// region.
bool TmemBytesFrom(const uint8_t* p, size_t* avail) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    for (const TmemRegion& r : gTextureMemory.regions) {
        const auto begin = reinterpret_cast<uintptr_t>(r.data.data());
        if (!r.data.empty() && a >= begin && a < begin + r.data.size()) {
            *avail = begin + r.data.size() - a;
            return true;
        }
    }
    return false;
}

// Frees every copy, so slot addresses into them must be loaded anew before use.
void TextureMemory::Reset() {
    gTextureMemory = {};
}

} // namespace Rastra
