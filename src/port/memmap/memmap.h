#ifndef PORT_MEMMAP_MEMMAP_H
#define PORT_MEMMAP_MEMMAP_H

/* The memory map: display-list segments, the 240 overlay slots of the fragment window (0x81000000 to
 * 0x8FFFFFFF, 1 MiB each), the virtual-blob table (0x30000000 to 0x4FFFFFFF) and the conversion of any console
 * address to a host pointer. Console threads write the tables one at a time; every change that could leave a
 * translated display list stale flushes the translator's caches. */

#include "gfx_types.h"
#include "liblumo/libhexos/os_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uintptr_t vaddr; /* host base; 0 when unset */
    size_t size;
} MemoryMap;

/* The big-endian 32-byte header of every overlay and data blob in the ROM. */
typedef struct {
    u32 inst[2]; /* a jump to the entry; the second word reads "STRP" once the header is in host order */
    char magic[8];
    u32 headerSize;
    u32 relocOffset;
    u32 sizeInRom;
    u32 sizeInRam;
} Fragment;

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
#define FRAGMENT_STRP 0x53545250u /* "STRP" as a big-endian word */

extern MemoryMap gSegments[MEMMAP_SEGMENT_COUNT];
extern MemoryMap gFragments[MEMMAP_FRAGMENT_SLOTS];

/* ---- Segments ---- */
void Memmap_SetSegmentMap(u32 id, uintptr_t vaddr, size_t size);
uintptr_t Memmap_GetSegmentBaseVaddr(u32 id);
uintptr_t Memmap_GetSegmentVaddr(uintptr_t segmented);
uintptr_t Memmap_GetSegmentVaddrMask(u32 id, uintptr_t host);
void Memmap_ClearSegmentMemmap(u32 id);
/* Appends the 16 move-word commands that load the segment table. */
void Memmap_SetSegments(Gfx** list);

/* ---- Fragment slots ---- */
void Memmap_SetFragmentMap(u32 id, uintptr_t vaddr, size_t size);
void Memmap_RelocateFragment(u32 id, Fragment* frag);
uintptr_t Memmap_GetFragmentBaseVaddr(u32 id);
uintptr_t Memmap_GetFragmentVaddr(uintptr_t address);
uintptr_t Memmap_GetFragmentVaddrMask(u32 slot, uintptr_t host);
void Memmap_ClearFragmentMemmap(u32 id);
u32 Memmap_GetLoadedFragmentVaddr(uintptr_t host);
void Memmap_NormalizeFragmentHeader(Fragment* frag);

/* ---- Virtual blobs ---- */
u32 Port_VAlloc(void* host, u32 size, u32 link);
void Port_VFree(void* host);
void* Port_VResolve(u32 vaddr);
s32 Port_VIsRaw(const void* host);
/* Bytes of the blob from host to its end; 0 when host lies in no blob. */
size_t Port_VRawExtent(const void* host);
u32 Port_VLinkOf(u32 vaddr);
u32 Port_VAddrOfLink(const void* host, u32 link);
u32 Port_RelocateDataBlob(Fragment* frag);
s32 Port_CallBlobEntry(Fragment* frag, s32 a0, s32 a1);

/* ---- Address conversion ---- */
void* Util_ConvertAddrToVirtAddr(uintptr_t address);

/* Tables back to empty (tests only). */
void Memmap_ResetForTesting(void);

#ifdef __cplusplus
}
#endif

#endif
