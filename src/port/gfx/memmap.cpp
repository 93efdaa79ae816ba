/*
 * Maintains the segment, fragment and blob mappings and converts console addresses to host
 * pointers through them. Setters flush the display-list translator's caches, because finished
 * translations contain pointers taken from the old mapping. A fragment header must be normalised
 * before its sizes are read, so both relocation functions start with that step.
 * Util_ConvertAddrToVirtAddr tries the mappings in a fixed order and returns null when none of
 * them leads to host memory.
 */
#include "port/gfx/memmap.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo_box/Env.h"
#include "port/gfx/gfx_translate.h"
#include "port/lift/frist_lift.h"
#include "port/os/address_space.h"
#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

namespace {

using Port::AddressMap::SegmentIdOk;

// Prints every data-blob window allocated and freed.
constinit Lumo::EnvSwitch sTraceVBlob("PORT_TRACE_VBLOB");

bool SlotIdOk(u32 id) {
    if (id < MEMMAP_FRAGMENT_SLOTS) {
        return true;
    }
    std::fprintf(stderr, "[memmap] SetFragmentMap: bad slot id %d ignored\n", static_cast<int>(id));
    return false;
}

// The console address a host value stands for only when it is one; host pointers are never console addresses.
void* HostOrNull(uintptr_t value) {
    // Values up to 0xFFFFFFFF are taken for console addresses, so a mapping that leads back into
    // console memory yields null.
    return Port::IsHostPointer(value) ? reinterpret_cast<void*>(value) : nullptr;
}

// A console address of console memory (0x80000000 and above) that only the lifted data can stand for.
void* LiftedOrNull(uintptr_t console) {
    if (console < 0x80000000u || console > 0xFFFFFFFFu) {
        return nullptr;
    }
    return HostOrNull(FLift_Resolve(static_cast<u32>(console)));
}

} // namespace

extern "C" {

void Memmap_SetSegmentMap(u32 id, uintptr_t vaddr, size_t size) {
    if (!SegmentIdOk(id, "SetSegmentMap")) {
        return;
    }
    // Setting a segment to what it already holds keeps the translations; any real change discards
    // them.
    if (gSegments[id].vaddr != vaddr || gSegments[id].size != size) {
        Port_GfxFlushCache();
    }
    gSegments[id].vaddr = vaddr;
    gSegments[id].size = size;
}

void Memmap_ClearSegmentMemmap(u32 id) {
    if (!SegmentIdOk(id, "ClearSegmentMemmap")) {
        return;
    }
    Port_GfxFlushCache();
    gSegments[id] = MemoryMap{};
}

// Advances *list past the commands it writes, so the caller's buffer needs room for
// MEMMAP_SEGMENT_COUNT of them.
void Memmap_SetSegments(Gfx** list) {
    Gfx* cmd = *list;
    for (u32 i = 0; i < MEMMAP_SEGMENT_COUNT; i++, cmd++) {
        // The low part of w0 is the segment's byte offset in a table of 4-byte entries: segment 6
        // gives 0xDB060018.
        cmd->w0 = 0xDB060000u + 4 * i;
        cmd->w1 = gSegments[i].vaddr;
    }
    *list = cmd;
}

void Memmap_SetFragmentMap(u32 id, uintptr_t vaddr, size_t size) {
    if (!SlotIdOk(id)) {
        return;
    }
    Port_GfxFlushCache();
    gFragments[id].vaddr = vaddr;
    gFragments[id].size = size;
    // RawExtent skips the slot search for addresses outside these bounds; stale bounds would hide
    // a newly mapped fragment.
    Memmap_UpdateFragmentBounds();
}

void Memmap_RelocateFragment(u32 id, Fragment* frag) {
    Memmap_NormalizeFragmentHeader(frag);
    Memmap_SetFragmentMap(id, reinterpret_cast<uintptr_t>(frag), frag->sizeInRam);
}

void Memmap_ClearFragmentMemmap(u32 id) {
    if (id >= MEMMAP_FRAGMENT_SLOTS) {
        return;
    }
    Port_GfxFlushCache();
    gFragments[id] = MemoryMap{};
    Memmap_UpdateFragmentBounds();
}

void Memmap_NormalizeFragmentHeader(Fragment* frag) {
    // The mark makes the call repeatable: a second swap would turn the sizes back to big-endian.
    // inst[0] is not swapped, and Port_RelocateDataBlob still reads it as big-endian.
    if (std::memcmp(&frag->inst[1], "STRP", 4) == 0) {
        return;
    }
    frag->headerSize = __builtin_bswap32(frag->headerSize);
    frag->relocOffset = __builtin_bswap32(frag->relocOffset);
    frag->sizeInRom = __builtin_bswap32(frag->sizeInRom);
    frag->sizeInRam = __builtin_bswap32(frag->sizeInRam);
    std::memcpy(&frag->inst[1], "STRP", 4);
}

// Gives the host block a console window and returns the window's address, or 0 when the block
// exceeds one window or no slot is free.
u32 Port_VAlloc(void* host, u32 size, u32 link) {
    if (size > PORT_VBLOB_WINDOW) {
        return 0;
    }
    const PortVBlob* blobs = Port::AddressMap::VBlobs();
    const auto lo = reinterpret_cast<uintptr_t>(host);
    bool freed = false;
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        const PortVBlob& e = blobs[n];
        const auto elo = reinterpret_cast<uintptr_t>(e.host);
        // Any overlap means the old blob's memory has been reused, so its window goes. The ranges
        // are half-open: a blob at 0x1000 of size 0x1000 does not clash with a new one at 0x2000.
        if (e.host != nullptr && elo < lo + size && lo < elo + e.size) {
            if (sTraceVBlob.IsSet()) {
                std::fprintf(stderr, "[vblob] free slot %d host %p\n", n, static_cast<void*>(e.host));
            }
            Port::AddressMap::SetVBlob(n, PortVBlob{});
            freed = true;
        }
    }
    if (freed) {
        Port_GfxFlushCache();
    }
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        if (blobs[n].host == nullptr) {
            Port::AddressMap::SetVBlob(n, PortVBlob{static_cast<u8*>(host), size, link});
            if (sTraceVBlob.IsSet()) {
                std::fprintf(stderr, "[vblob] alloc slot %d host %p size 0x%x link 0x%08x\n", n, host, size, link);
            }
            return PORT_VBLOB_BASE + static_cast<u32>(n) * PORT_VBLOB_WINDOW;
        }
    }
    return 0;
}

void Port_VFree(void* host) {
    const PortVBlob* blobs = Port::AddressMap::VBlobs();
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        // Only the exact start address frees a window; a pointer into the middle of a blob matches
        // nothing.
        if (blobs[n].host != nullptr && blobs[n].host == host) {
            if (sTraceVBlob.IsSet()) {
                std::fprintf(stderr, "[vblob] free slot %d host %p\n", n, host);
            }
            Port::AddressMap::SetVBlob(n, PortVBlob{});
        }
    }
    Port_GfxFlushCache();
}

u32 Port_RelocateDataBlob(Fragment* frag) {
    Memmap_NormalizeFragmentHeader(frag);
    // The header's jump holds the word index of its target in the low 26 bits. 0x08480008 gives
    // target 0x01200020, hence link address 0x81200000.
    const u32 target = (Lumo::LoadBe32(&frag->inst[0]) & 0x03FFFFFFu) << 2;
    const u32 link = 0x80000000u | (target & 0x0FF00000u);
    const u32 base = Port_VAlloc(frag, frag->sizeInRam, link);
    if (base == 0) {
        return 0;
    }
    auto* bytes = reinterpret_cast<u8*>(frag);
    const u32 extent = frag->sizeInRam;
    const u32 table = frag->relocOffset;
    // Compared by subtraction, so a huge table offset cannot wrap round. The blob keeps its window
    // even when its table is refused.
    if (table > extent || extent - table < 4) {
        SPDLOG_WARN("data blob at {}: relocation table at 0x{:X} lies outside its 0x{:X} bytes; not relocated",
                    static_cast<void*>(frag), table, extent);
        return base;
    }
    const u32 count = Lumo::LoadBe32(bytes + table);
    if (count > (extent - table - 4) / 4) {
        SPDLOG_WARN("data blob at {}: {} relocations run past its 0x{:X} bytes; not relocated",
                    static_cast<void*>(frag), count, extent);
        return base;
    }
    for (u32 i = 0; i < count; i++) {
        const u32 entry = Lumo::LoadBe32(bytes + table + 4 + 4 * i);
        const u32 offset = entry & 0xFFFFFF;
        // Bits 24-30 hold the entry's type, and types other than 2 are skipped. The table check
        // has ensured that extent is at least 4, so the subtraction cannot wrap.
        if (((entry >> 24) & 0x7F) != 2 || offset > extent - 4) {
            continue;
        }
        const u32 word = Lumo::LoadBe32(bytes + offset);
        // Only words that point into the blob's own linked 1 MiB move to the window: with link
        // 0x81200000, the word 0x81204560 becomes base + 0x4560.
        if ((word & 0xFFF00000u) == (link & 0xFFF00000u)) {
            Lumo::StoreBe32(bytes + offset, base + (word & 0xFFFFF));
        }
    }
    return base;
}

void* Util_ConvertAddrToVirtAddr(uintptr_t address) {
    if (Port::IsHostPointer(address)) {
        return reinterpret_cast<void*>(address);
    }
    const u32 a = static_cast<u32>(address);
    if (void* blob = Port_VResolve(a)) {
        return blob;
    }
    if (a >= 0x80000000u) {
        if (void* lifted = LiftedOrNull(a)) {
            return lifted;
        }
    }
    // Console memory itself does not exist on the host: a physical address, a segment or slot that maps back into
    // console memory, or an unmapped one resolves through the lifted data or not at all.
    if (a < osMemSize) {
        // A physical address is looked up under its 0x80000000 alias: 0x00123450 becomes
        // 0x80123450.
        return LiftedOrNull(a | 0x80000000u);
    }
    if (a <= 0x0FFFFFFFu) {
        const uintptr_t mapped = Memmap_GetSegmentVaddr(a);
        // An unchanged address means an unmapped segment. One mapped to console memory gets a
        // second chance through the lifted data.
        return mapped != a ? (HostOrNull(mapped) ? HostOrNull(mapped) : LiftedOrNull(mapped)) : nullptr;
    }
    if (a >= FRAGMENT_WINDOW_BASE && a <= 0x8FFFFFFFu) {
        return HostOrNull(Memmap_GetFragmentVaddr(a));
    }
    return nullptr;
}

} // extern "C"
