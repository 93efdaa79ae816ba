/*
 * Keeps three address tables, for segments, fragments and 1 MiB virtual windows onto host memory,
 * and translates addresses through the last two. Port_VAlloc hands out a window address,
 * Port_VResolve turns it back into a host pointer, and Port_VRawExtent searches the same table by
 * host pointer. Changing a mapping flushes the graphics cache, except in the test reset.
 */
#include "port/memmap/memmap.h"

#include "port/gfx/gfx_translate.h"

#include <algorithm>
#include <cstdio>

MemoryMap gSegments[kSegmentCount];
MemoryMap gFragments[kFragmentSlotCount];

namespace {

struct VirtualBlob {
    uintptr_t host;
    uint32_t size;
    uint32_t link;
};

VirtualBlob sBlobs[kVirtualSlotCount];
// One past the highest window ever taken, so lookups scan only the used part of the table.
int sBlobsUsed = 0;

// Ranges are half-open, so blobs that merely touch do not overlap: 0x100 bytes at 0x1000 leave
// 0x1100 free. A zero host marks an empty slot.
bool Overlaps(const VirtualBlob& blob, uintptr_t host, uint32_t size) {
    return blob.host != 0 && blob.host < host + size && host < blob.host + blob.size;
}

} // namespace

void Memmap_SetSegmentMap(uint32_t id, uintptr_t vaddr, size_t size) {
    if (id >= kSegmentCount) {
        return;
    }
    // Setting an identical mapping again skips the flush.
    if (gSegments[id].vaddr != vaddr || gSegments[id].size != size) {
        Port_GfxFlushCache();
    }
    gSegments[id] = {vaddr, size};
}

void Memmap_ClearSegmentMemmap(uint32_t id) {
    if (id >= kSegmentCount) {
        return;
    }
    Port_GfxFlushCache();
    gSegments[id] = {0, 0};
}

void Memmap_SetFragmentMap(uint32_t id, uintptr_t vaddr, size_t size) {
    if (id >= kFragmentSlotCount) {
        std::fprintf(stderr, "[memmap] SetFragmentMap: bad slot id %d ignored\n", static_cast<int>(id));
        return;
    }
    Port_GfxFlushCache();
    gFragments[id] = {vaddr, size};
}

void Memmap_ClearFragmentMemmap(uint32_t id) {
    if (id >= kFragmentSlotCount) {
        return;
    }
    Port_GfxFlushCache();
    gFragments[id] = {0, 0};
}

uintptr_t Memmap_GetFragmentVaddr(uintptr_t addr) {
    if (addr < 0x81000000 || addr > 0x8FFFFFFF) {
        return addr;
    }
    // Bits 20-27 pick the slot, counted from 0x810: 0x81234567 gives 0x12 - 16 = slot 2, offset
    // 0x34567. An address with no mapping comes back unchanged.
    const uint32_t slot = ((addr >> 20) & 0xFF) - 16;
    if (slot >= kFragmentSlotCount || gFragments[slot].vaddr == 0) {
        return addr;
    }
    return gFragments[slot].vaddr + (addr & 0xFFFFF);
}

uint32_t Port_VAlloc(void* host, uint32_t size, uint32_t link) {
    if (size > 0x100000) {
        return 0;
    }
    const auto base = reinterpret_cast<uintptr_t>(host);
    bool freed = false;
    // Blobs overlapping the new range are dropped first, so a host byte belongs to at most one
    // window and lookups by host pointer have one answer. Window addresses given out for the
    // dropped blobs stop resolving, unless the slot is taken again.
    for (auto& blob : sBlobs) {
        if (Overlaps(blob, base, size)) {
            blob = {};
            freed = true;
        }
    }
    if (freed) {
        Port_GfxFlushCache();
    }
    for (int n = 0; n < kVirtualSlotCount; ++n) {
        if (sBlobs[n].host == 0) {
            sBlobs[n] = {base, size, link};
            sBlobsUsed = std::max(sBlobsUsed, n + 1);
            return kVirtualBase + static_cast<uint32_t>(n) * 0x100000;
        }
    }
    return 0;
}

void Port_VFree(void* host) {
    const auto base = reinterpret_cast<uintptr_t>(host);
    // Only the exact start passed to Port_VAlloc matches; a pointer into the middle frees nothing.
    // sBlobsUsed stays as it is, since later slots may still be taken.
    for (auto& blob : sBlobs) {
        if (blob.host == base) {
            blob = {};
        }
    }
    Port_GfxFlushCache();
}

void* Port_VResolve(uint32_t addr) {
    if (addr < kVirtualBase || addr >= kVirtualEnd) {
        return nullptr;
    }
    const VirtualBlob& blob = sBlobs[(addr - kVirtualBase) >> 20];
    const uint32_t offset = addr & 0xFFFFF;
    // The offset is checked against the blob's own size, as a window may be only partly filled.
    if (blob.host == 0 || offset >= blob.size) {
        return nullptr;
    }
    return reinterpret_cast<void*>(blob.host + offset);
}

size_t Port_VRawExtent(const void* p) {
    const auto addr = reinterpret_cast<uintptr_t>(p);
    for (int n = 0; n < sBlobsUsed; ++n) {
        const VirtualBlob& blob = sBlobs[n];
        if (blob.host != 0 && blob.host <= addr && addr < blob.host + blob.size) {
            // Bytes left from p to the blob's end: 0x10F0 in 0x100 bytes at 0x1000 gives 0x10. A
            // hit is at least 1, so 0 can mean "not found".
            return blob.host + blob.size - addr;
        }
    }
    return 0;
}

int Port_VIsRaw(const void* p) {
    return Port_VRawExtent(p) != 0 ? 1 : 0;
}

void Memmap_ResetForTesting() {
    for (auto& segment : gSegments) {
        segment = {0, 0};
    }
    for (auto& fragment : gFragments) {
        fragment = {0, 0};
    }
    for (auto& blob : sBlobs) {
        blob = {};
    }
    sBlobsUsed = 0;
}
