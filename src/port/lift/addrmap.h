#ifndef PORT_ADDRMAP_ADDRMAP_H
#define PORT_ADDRMAP_ADDRMAP_H

/* The memory map's tables: display-list segments, the 240 overlay slots of the fragment window (0x81000000 to
 * 0x8FFFFFFF, 1 MiB each) and the virtual-blob table (0x30000000 to 0x4FFFFFFF), with the lookups that only read
 * them. The display-list translator resolves console addresses here; changing a table goes through memmap.h, which
 * also flushes the translator's caches. */

#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uintptr_t vaddr; /* host base; 0 when unset */
    size_t size;
} MemoryMap;

typedef struct {
    u8* host; /* null when free */
    u32 size;
    u32 link;
} PortVBlob;

#define MEMMAP_SEGMENT_COUNT 16
#define MEMMAP_FRAGMENT_SLOTS 240
#define PORT_VBLOB_COUNT 512
#define PORT_VBLOB_BASE 0x30000000u
#define PORT_VBLOB_WINDOW 0x100000u
#define FRAGMENT_WINDOW_BASE 0x81000000u

extern MemoryMap gSegments[MEMMAP_SEGMENT_COUNT];
extern MemoryMap gFragments[MEMMAP_FRAGMENT_SLOTS];
/* The host bytes [lo, hi) that hold every mapped fragment slot (both 0 when none is mapped), kept by memmap.h's
 * setters: no slot holds an address outside, so a search of the slots can stop there at once. */
extern uintptr_t gFragmentsLo;
extern uintptr_t gFragmentsHi;

/* ---- Segments ---- */
uintptr_t Memmap_GetSegmentBaseVaddr(u32 id);
uintptr_t Memmap_GetSegmentVaddr(uintptr_t segmented);
uintptr_t Memmap_GetSegmentVaddrMask(u32 id, uintptr_t host);

/* ---- Fragment slots ---- */
uintptr_t Memmap_GetFragmentBaseVaddr(u32 id);
uintptr_t Memmap_GetFragmentVaddr(uintptr_t address);
uintptr_t Memmap_GetFragmentVaddrMask(u32 slot, uintptr_t host);
u32 Memmap_GetLoadedFragmentVaddr(uintptr_t host);
/* Recomputes gFragmentsLo and gFragmentsHi after a slot changed. */
void Memmap_UpdateFragmentBounds(void);

/* ---- Virtual blobs ---- */
void* Port_VResolve(u32 vaddr);
s32 Port_VIsRaw(const void* host);
/* Bytes of the blob from host to its end; 0 when host lies in no blob. */
size_t Port_VRawExtent(const void* host);
u32 Port_VLinkOf(u32 vaddr);
u32 Port_VAddrOfLink(const void* host, u32 link);

#ifdef __cplusplus
}

namespace Port::AddressMap {

// The virtual-blob table, which memmap.cpp fills and empties through SetVBlob (which keeps the lookup index).
const PortVBlob* VBlobs();
void SetVBlob(int slot, const PortVBlob& blob);
// True for a segment id of the table; other ids are logged with what refused them.
bool SegmentIdOk(u32 id, const char* what);
// Every table empty again, as at program start.
void Reset();

} // namespace Port::AddressMap
#endif

#endif
