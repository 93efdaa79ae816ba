#include "port/lift/addrmap.h"

#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

// The console code's tables under its own names, which it links against, so they cannot be fields of the record:
// the map resets and checks them as one more record.
MemoryMap gSegments[MEMMAP_SEGMENT_COUNT] = {};
MemoryMap gFragments[MEMMAP_FRAGMENT_SLOTS] = {};
uintptr_t gFragmentsLo = 0;
uintptr_t gFragmentsHi = 0;

namespace Port::AddressMap {
namespace {

// One blob of the sorted index: its host bytes [lo, end) and its slot.
struct VBlobSpan {
    uintptr_t lo;
    uintptr_t end;
    int slot;
    bool operator==(const VBlobSpan&) const = default;
};

// The blob is a C record without a comparison.
bool operator==(const PortVBlob& a, const PortVBlob& b) {
    return a.host == b.host && a.size == b.size && a.link == b.link;
}

// Console threads change and read the tables one at a time: no lock. The index changes with the table, so the
// same holds for it.
struct AddressMapState {
    PortVBlob vblobs[PORT_VBLOB_COUNT] = {}; // sVBlobs
    // The blobs that hold bytes, sorted by host address: the display-list translator asks for every pointer it
    // meets whether it lies in one, and a search of the whole table each time was most of a scene's render.
    // Blobs never overlap (a new one frees those it overlaps), so a pointer lies in at most one span.
    VBlobSpan spans[PORT_VBLOB_COUNT] = {};
    int spanCount = 0;
    bool operator==(const AddressMapState&) const = default;
};

AddressMapState& TheAddressMapState() {
    static AddressMapState sState;
    return sState;
}

[[maybe_unused]] const bool kAddressMapRegistered = Lumo::StateRecords::Register("address map", TheAddressMapState());

bool ConsoleTablesFresh() {
    const auto unset = [](const MemoryMap& map) { return map.vaddr == 0 && map.size == 0; };
    return std::all_of(std::begin(gSegments), std::end(gSegments), unset) &&
           std::all_of(std::begin(gFragments), std::end(gFragments), unset) && gFragmentsLo == 0 && gFragmentsHi == 0;
}

[[maybe_unused]] const bool kConsoleTablesRegistered =
    Lumo::StateRecords::Register("address map, console tables", &gSegments, &ConsoleTablesFresh);

bool Inside(const MemoryMap& map, uintptr_t host) {
    return map.vaddr != 0 && host >= map.vaddr && host - map.vaddr < map.size;
}

void Unindex(int slot) {
    AddressMapState& state = TheAddressMapState();
    VBlobSpan* const end = state.spans + state.spanCount;
    VBlobSpan* const at = std::find_if(state.spans, end, [slot](const VBlobSpan& s) { return s.slot == slot; });
    if (at != end) {
        std::copy(at + 1, end, at);
        state.spanCount--;
    }
}

void Index(int slot, const PortVBlob& blob) {
    if (blob.host == nullptr || blob.size == 0) {
        return;
    }
    AddressMapState& state = TheAddressMapState();
    const auto lo = reinterpret_cast<uintptr_t>(blob.host);
    VBlobSpan* const end = state.spans + state.spanCount;
    VBlobSpan* const at =
        std::upper_bound(state.spans, end, lo, [](uintptr_t p, const VBlobSpan& s) { return p < s.lo; });
    std::copy_backward(at, end, end + 1);
    *at = VBlobSpan{lo, lo + blob.size, slot};
    state.spanCount++;
}

} // namespace

const PortVBlob* VBlobs() {
    return TheAddressMapState().vblobs;
}

void SetVBlob(int slot, const PortVBlob& blob) {
    if (slot < 0 || slot >= PORT_VBLOB_COUNT) {
        return;
    }
    Unindex(slot);
    TheAddressMapState().vblobs[slot] = blob;
    Index(slot, blob);
}

bool SegmentIdOk(u32 id, const char* what) {
    if (id < MEMMAP_SEGMENT_COUNT) {
        return true;
    }
    SPDLOG_WARN("memmap: {} refused segment id {} (segments are 0 to 15)", what, id);
    return false;
}

void Reset() {
    std::memset(gSegments, 0, sizeof gSegments);
    std::memset(gFragments, 0, sizeof gFragments);
    gFragmentsLo = gFragmentsHi = 0;
    Lumo::StateRecords::Reset(TheAddressMapState());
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
    if (segmented > 0x0FFFFFFFu) {
        return segmented;
    }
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
    const MemoryMap& map = gFragments[((address >> 20) & 0xFF) - 16];
    return map.vaddr != 0 ? map.vaddr + (address & 0xFFFFF) : address;
}

uintptr_t Memmap_GetFragmentVaddrMask(u32 slot, uintptr_t host) {
    if (slot >= MEMMAP_FRAGMENT_SLOTS || !Inside(gFragments[slot], host)) {
        return 0;
    }
    return FRAGMENT_WINDOW_BASE + (static_cast<uintptr_t>(slot) << 20) + (host - gFragments[slot].vaddr);
}

void Memmap_UpdateFragmentBounds(void) {
    uintptr_t lo = UINTPTR_MAX;
    uintptr_t hi = 0;
    for (const MemoryMap& map : gFragments) {
        if (map.vaddr != 0 && map.size != 0) {
            lo = std::min(lo, map.vaddr);
            hi = std::max(hi, map.vaddr + map.size);
        }
    }
    gFragmentsLo = hi != 0 ? lo : 0;
    gFragmentsHi = hi;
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
    const PortVBlob& e = VBlobs()[(vaddr - PORT_VBLOB_BASE) >> 20];
    const u32 offset = vaddr & 0xFFFFF;
    return e.host != nullptr && offset < e.size ? e.host + offset : nullptr;
}

size_t Port_VRawExtent(const void* host) {
    const auto p = reinterpret_cast<uintptr_t>(host);
    const Port::AddressMap::AddressMapState& state = Port::AddressMap::TheAddressMapState();
    const auto* const end = state.spans + state.spanCount;
    // The last span that starts at or below p is the only one that can hold it.
    const auto* const after = std::upper_bound(
        state.spans, end, p, [](uintptr_t q, const Port::AddressMap::VBlobSpan& s) { return q < s.lo; });
    if (after == state.spans || p >= after[-1].end) {
        return 0;
    }
    return after[-1].end - p;
}

s32 Port_VIsRaw(const void* host) {
    return Port_VRawExtent(host) != 0 ? 1 : 0;
}

u32 Port_VLinkOf(u32 vaddr) {
    if (Port_VResolve(vaddr) == nullptr) {
        return 0;
    }
    return VBlobs()[(vaddr - PORT_VBLOB_BASE) >> 20].link + (vaddr & 0xFFFFF);
}

u32 Port_VAddrOfLink(const void* host, u32 link) {
    const PortVBlob* blobs = VBlobs();
    for (int n = PORT_VBLOB_COUNT - 1; n >= 0; n--) {
        if (blobs[n].host != nullptr && blobs[n].host == host) {
            return PORT_VBLOB_BASE + static_cast<u32>(n) * PORT_VBLOB_WINDOW + (link & 0xFFFFF);
        }
    }
    return 0;
}

} // extern "C"
