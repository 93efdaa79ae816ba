/*
 * Translates between console addresses and host pointers by means of three tables: segments,
 * fragments and blobs. The lookups only read the tables, and Reset empties them.
 * Memmap_GetSegmentVaddr and Memmap_GetFragmentVaddr return an address they cannot map unchanged,
 * while the other lookups answer with 0 or null.
 */
#include "port/addrmap/addrmap.h"

#include <spdlog/spdlog.h>

#include <cstring>

MemoryMap gSegments[MEMMAP_SEGMENT_COUNT] = {};
MemoryMap gFragments[MEMMAP_FRAGMENT_SLOTS] = {};

namespace Port::AddressMap {
namespace {

// Console threads change and read the tables one at a time: no lock.
struct AddressMapState {
    PortVBlob vblobs[PORT_VBLOB_COUNT] = {}; // sVBlobs
};

AddressMapState& TheAddressMapState() {
    static AddressMapState sState;
    return sState;
}

// A vaddr of 0 marks an unused entry. Comparing the distance with the size, instead of adding size
// to vaddr, cannot overflow, and the check before it keeps the subtraction from wrapping below
// zero. The end is exclusive.
bool Inside(const MemoryMap& map, uintptr_t host) {
    return map.vaddr != 0 && host >= map.vaddr && host - map.vaddr < map.size;
}

} // namespace

PortVBlob* VBlobs() {
    return TheAddressMapState().vblobs;
}

bool SegmentIdOk(u32 id, const char* what) {
    if (id < MEMMAP_SEGMENT_COUNT) {
        return true;
    }
    SPDLOG_WARN("memmap: {} refused segment id {} (segments are 0 to 15)", what, id);
    return false;
}

// All zeros is the empty state of each table. The host memory that entries pointed to is not
// freed.
void Reset() {
    std::memset(gSegments, 0, sizeof gSegments);
    std::memset(gFragments, 0, sizeof gFragments);
    std::memset(TheAddressMapState().vblobs, 0, sizeof TheAddressMapState().vblobs);
}

} // namespace Port::AddressMap

using Port::AddressMap::Inside;
using Port::AddressMap::SegmentIdOk;
using Port::AddressMap::VBlobs;

extern "C" {

uintptr_t Memmap_GetSegmentBaseVaddr(u32 id) {
    return SegmentIdOk(id, "GetSegmentBaseVaddr") ? gSegments[id].vaddr : 0;
}

uintptr_t Memmap_GetSegmentVaddr(uintptr_t segmented) {
    // A larger value cannot be a segmented address and is taken as already translated, so calling
    // this twice does no harm for such values.
    if (segmented > 0x0FFFFFFFu) {
        return segmented;
    }
    // For 0x06001234 the segment is 6 and the offset 0x1234.
    const MemoryMap& map = gSegments[(segmented >> 24) & 0xF];
    return map.vaddr != 0 ? map.vaddr + (segmented & 0xFFFFFF) : segmented;
}

uintptr_t Memmap_GetSegmentVaddrMask(u32 id, uintptr_t host) {
    if (!SegmentIdOk(id, "GetSegmentVaddrMask") || !Inside(gSegments[id], host)) {
        return 0;
    }
    return (static_cast<uintptr_t>(id) << 24) + (host - gSegments[id].vaddr);
}

uintptr_t Memmap_GetFragmentBaseVaddr(u32 id) {
    return id < MEMMAP_FRAGMENT_SLOTS ? gFragments[id].vaddr : 0;
}

uintptr_t Memmap_GetFragmentVaddr(uintptr_t address) {
    if (address < FRAGMENT_WINDOW_BASE || address > 0x8FFFFFFFu) {
        return address;
    }
    // Bits 20 to 27 less 16 give the slot: 0x81234567 has 0x12 there, so slot 2 and offset
    // 0x34567. The highest address gives slot 239, so the table needs at least 240 entries.
    const MemoryMap& map = gFragments[((address >> 20) & 0xFF) - 16];
    return map.vaddr != 0 ? map.vaddr + (address & 0xFFFFF) : address;
}

uintptr_t Memmap_GetFragmentVaddrMask(u32 slot, uintptr_t host) {
    if (slot >= MEMMAP_FRAGMENT_SLOTS || !Inside(gFragments[slot], host)) {
        return 0;
    }
    return FRAGMENT_WINDOW_BASE + (static_cast<uintptr_t>(slot) << 20) + (host - gFragments[slot].vaddr);
}

u32 Memmap_GetLoadedFragmentVaddr(uintptr_t host) {
    for (u32 slot = 0; slot < MEMMAP_FRAGMENT_SLOTS; slot++) {
        if (Inside(gFragments[slot], host)) {
            return static_cast<u32>(Memmap_GetFragmentVaddrMask(slot, host));
        }
    }
    return 0;
}

void* Port_VResolve(u32 vaddr) {
    if (vaddr < PORT_VBLOB_BASE || vaddr >= PORT_VBLOB_BASE + PORT_VBLOB_COUNT * PORT_VBLOB_WINDOW) {
        return nullptr;
    }
    // The offset is the low 20 bits of the address itself, so windows must be 1 MiB long and start
    // on a 1 MiB boundary.
    const PortVBlob& e = VBlobs()[(vaddr - PORT_VBLOB_BASE) >> 20];
    const u32 offset = vaddr & 0xFFFFF;
    return e.host != nullptr && offset < e.size ? e.host + offset : nullptr;
}

size_t Port_VRawExtent(const void* host) {
    const auto p = reinterpret_cast<uintptr_t>(host);
    const PortVBlob* blobs = VBlobs();
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        const PortVBlob& e = blobs[n];
        const auto lo = reinterpret_cast<uintptr_t>(e.host);
        if (e.host != nullptr && p >= lo && p < lo + e.size) {
            // The bytes left from host to the blob's end: 0x40 into a blob of 0x100 gives 0xC0.
            // Inside a blob this is at least 1, so 0 can mean no blob.
            return lo + e.size - p;
        }
    }
    return 0;
}

s32 Port_VIsRaw(const void* host) {
    return Port_VRawExtent(host) != 0 ? 1 : 0;
}

u32 Port_VLinkOf(u32 vaddr) {
    // Resolving first also proves that the index below is within the table.
    if (Port_VResolve(vaddr) == nullptr) {
        return 0;
    }
    return VBlobs()[(vaddr - PORT_VBLOB_BASE) >> 20].link + (vaddr & 0xFFFFF);
}

u32 Port_VAddrOfLink(const void* host, u32 link) {
    const PortVBlob* blobs = VBlobs();
    // Searches from the top, so the highest slot wins when several hold the same host. Only a
    // blob's start matches, not a pointer inside it.
    for (int n = PORT_VBLOB_COUNT - 1; n >= 0; n--) {
        if (blobs[n].host != nullptr && blobs[n].host == host) {
            return PORT_VBLOB_BASE + static_cast<u32>(n) * PORT_VBLOB_WINDOW + (link & 0xFFFFF);
        }
    }
    return 0;
}

} // extern "C"
