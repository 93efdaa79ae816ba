/*
 * Turns the 32-bit console addresses found in raw display lists into host pointers, and measures
 * how much raw data lies behind a host pointer. ResolveRaw chooses the lookup by address range and
 * uses RawExtent to refuse segment offsets beyond the mapped data. RawExtent's result is meant to
 * be handed to RawFits, which compares sizes or, for kProbeExtent, asks the lifted-data service
 * about single addresses. Mappings come from the segment, fragment and blob tables, while the
 * bounds of lifted storage are cached here until ResetLiftBounds.
 */
#include "port/gfx/gfx_translate.h"
#include "port/gfx/gfx_translate_state.h"
#include "port/lift/addrmap.h"

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/PortServices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace Port::GfxTranslate {

namespace {

// Computed on first use from the lifted-symbol table, which is constant for the run. gLiftHi 0: not yet known.
// Asked on more than one thread: atomics beside the translator's record, cleared with it (ResetLiftBounds).
std::atomic<uintptr_t> gLiftLo{0};
std::atomic<uintptr_t> gLiftHi{0};

// Without the service the address comes back unchanged. It is then below 4 GiB, fails
// IsHostPointer and counts as not found.
uintptr_t FLiftResolve(uintptr_t addr) {
    const auto& s = Rastra::Services();
    return s.FLiftResolve ? s.FLiftResolve(addr) : addr;
}

bool FLiftIsRaw(const void* p) {
    const auto& s = Rastra::Services();
    return s.FLiftIsRaw && s.FLiftIsRaw(p) != 0;
}

bool SlotIsDataBlob(uint32_t slot) {
    const auto& s = Rastra::Services();
    return s.SlotIsDataBlob && s.SlotIsDataBlob(slot) != 0;
}

} // namespace

bool ValidateDL() {
    return sPortValidateDl.IsSet();
}

bool MtxLog() {
    return Rastra::Env::MtxLog();
}

// Every failure returns null with *resolved false; success gives a host pointer with *resolved
// true. The order of the branches decides which mapping wins when several know the address.
const void* ResolveRaw(uint32_t addr, bool* resolved) {
    *resolved = false;
    uintptr_t result = 0;
    bool found = false;
    if (addr == 0) {
        return nullptr;
    }
    if (addr <= 0x0FFFFFFF) {
        if (addr < 0x01000000) {
            return nullptr;
        }
        const uint32_t segment = addr >> 24;
        // A base set by the list being translated wins over the global table. For 0x06001234 the
        // segment is 6 and the offset 0x1234.
        const uintptr_t base =
            gTranslate.listSegs[segment] != 0 ? gTranslate.listSegs[segment] : gSegments[segment].vaddr;
        if (!IsHostPointer(base)) {
            return nullptr;
        }
        // The segment's data ends with the blob, segment or fragment that holds its base: an offset past that end
        // maps nothing (it would name host memory outside the console data).
        const size_t offset = addr & 0xFFFFFF;
        const size_t extent = RawExtent(reinterpret_cast<const void*>(base));
        // An extent of 0 or kProbeExtent gives no byte count to compare with, so the offset passes
        // unchecked.
        if (extent != 0 && extent != kProbeExtent && offset >= extent) {
            return nullptr;
        }
        result = base + offset;
        found = true;
    } else if (void* blob = Port_VResolve(addr)) {
        result = reinterpret_cast<uintptr_t>(blob);
        found = true;
    } else if (addr >= 0x81000000 && addr <= 0x8FFFFFFF) {
        const uintptr_t fragment = Memmap_GetFragmentVaddr(addr);
        // Slots are 1 MiB each, counted from 0x81000000: 0x81200000 gives 0x12 - 16 = slot 2. A
        // data blob's slot uses its loaded fragment first; other slots prefer lifted data and fall
        // back to the fragment. An unchanged address from the fragment lookup means that nothing
        // is mapped there.
        if (SlotIsDataBlob(((addr >> 20) & 0xFF) - 16) && fragment != addr) {
            result = fragment;
            found = true;
        } else if (const uintptr_t lifted = FLiftResolve(addr); IsHostPointer(lifted)) {
            result = lifted;
            found = true;
        } else if (fragment != addr) {
            result = fragment;
            found = true;
        }
    } else if (addr >= 0x80000000) {
        if (const uintptr_t lifted = FLiftResolve(addr); IsHostPointer(lifted)) {
            result = lifted;
            found = true;
        }
    }
    if (!found) {
        return nullptr;
    }
    // A mapping may itself hold a console address, which must not be dereferenced on the host.
    if (!IsHostPointer(result)) {
        std::lock_guard diag(Reports().diagLock);
        if (Reports().rejected.Take()) {
            std::fprintf(stderr, "[resolve] 0x%x -> %p rejected\n", addr, reinterpret_cast<void*>(result));
        }
        return nullptr;
    }
    *resolved = true;
    return reinterpret_cast<const void*>(result);
}

size_t RawExtent(const void* p) {
    if (p == nullptr) {
        return 0;
    }
    if (const size_t blob = Port_VRawExtent(p); blob != 0) {
        return blob;
    }
    // Lifted storage can say that an address is raw but not how far the data runs.
    if (FLiftIsRaw(p)) {
        return kProbeExtent;
    }
    const auto addr = reinterpret_cast<uintptr_t>(p);
    // Segment 0 is left out, in line with ResolveRaw, which refuses addresses below 0x01000000.
    for (int segment = 1; segment < MEMMAP_SEGMENT_COUNT; ++segment) {
        const MemoryMap& map = gSegments[segment];
        if (!IsHostPointer(map.vaddr) || addr < map.vaddr) {
            continue;
        }
        size_t extent = map.size;
        // The pool block at the base may be smaller than the size given to the map; the smaller of
        // the two is the limit.
        if (const size_t block = Rastra::PortPoolBlockSize(reinterpret_cast<const void*>(map.vaddr)); block != 0) {
            extent = std::min(block, map.size);
        }
        if (addr < map.vaddr + extent) {
            if (ValidateDL()) {
                std::lock_guard diag(Reports().diagLock);
                if (Reports().rawSegment.Take()) {
                    std::fprintf(stderr, "[raw] %p in segment %d base=%p size=0x%zx (map size 0x%zx)\n", p, segment,
                                 reinterpret_cast<void*>(map.vaddr), extent, map.size);
                }
            }
            // Counted from p, not from the base: 0xF00 bytes into a segment of 0x1000, 0x100
            // remain.
            return map.vaddr + extent - addr;
        }
    }
    // Every matrix and vertex pointer of a frame comes here: most lie in no fragment, which the bounds tell at once.
    for (int slot = 0; addr >= gFragmentsLo && addr < gFragmentsHi && slot < MEMMAP_FRAGMENT_SLOTS; ++slot) {
        const MemoryMap& map = gFragments[slot];
        if (map.vaddr != 0 && map.vaddr <= addr && addr < map.vaddr + map.size) {
            if (ValidateDL()) {
                std::lock_guard diag(Reports().diagLock);
                if (Reports().rawFragment.Take()) {
                    std::fprintf(stderr, "[raw] %p in fragment slot %d base=%p size=0x%zx\n", p, slot,
                                 reinterpret_cast<void*>(map.vaddr), map.size);
                }
            }
            return map.vaddr + map.size - addr;
        }
    }
    return 0;
}

bool RawFits(const uint8_t* p, size_t extent, size_t n) {
    if (n == 0) {
        return true;
    }
    // An extent of 0 fails here for any n above 0, so a pointer that is not raw never fits.
    if (extent != kProbeExtent) {
        return n <= extent;
    }
    // Lifted raw storage tells only whether one address is raw: ask for the first and the last byte.
    return FLiftIsRaw(p) && FLiftIsRaw(p + n - 1);
}

bool InLiftedStorage(const void* p) {
    if (gLiftHi.load(std::memory_order_acquire) == 0) {
        const auto& s = Rastra::Services();
        if (!s.FLiftStorageBounds) {
            return false;
        }
        const auto [lo, hi] = s.FLiftStorageBounds();
        // No bounds yet: nothing is cached, so the next call asks again.
        if (hi == 0) {
            return false;
        }
        // The low bound is stored before the release of the high one, so a thread that sees a
        // nonzero high bound also sees its low bound. Two threads arriving together store the same
        // values, as the table is constant.
        gLiftLo.store(lo, std::memory_order_relaxed);
        gLiftHi.store(hi, std::memory_order_release);
    }
    const auto addr = reinterpret_cast<uintptr_t>(p);
    return gLiftLo.load(std::memory_order_relaxed) <= addr && addr < gLiftHi.load(std::memory_order_relaxed);
}

void ResetLiftBounds() {
    gLiftLo.store(0);
    gLiftHi.store(0);
}

} // namespace Port::GfxTranslate
