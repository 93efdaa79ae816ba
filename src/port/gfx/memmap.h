#ifndef PORT_MEMMAP_MEMMAP_H
#define PORT_MEMMAP_MEMMAP_H

/* The memory map: display-list segments, the 240 overlay slots of the fragment window, the virtual-blob table (their
 * tables and lookups are in addrmap.h) and the conversion of any console address to a host pointer. Console threads
 * write the tables one at a time; every change that could leave a translated display list stale flushes the
 * translator's caches. */

#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"
#include "port/lift/addrmap.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The big-endian 32-byte header of every overlay and data blob in the ROM. */
typedef struct {
    u32 inst[2]; /* a jump to the entry; the second word reads "STRP" once the header is in host order */
    char magic[8];
    u32 headerSize;
    u32 relocOffset;
    u32 sizeInRom;
    u32 sizeInRam;
} Fragment;

#define FRAGMENT_STRP 0x53545250u /* "STRP" as a big-endian word */

/* ---- Segments ---- */
void Memmap_SetSegmentMap(u32 id, uintptr_t vaddr, size_t size);
void Memmap_ClearSegmentMemmap(u32 id);
/* Appends the 16 move-word commands that load the segment table. */
void Memmap_SetSegments(Gfx** list);

/* ---- Fragment slots ---- */
void Memmap_SetFragmentMap(u32 id, uintptr_t vaddr, size_t size);
void Memmap_RelocateFragment(u32 id, Fragment* frag);
void Memmap_ClearFragmentMemmap(u32 id);
void Memmap_NormalizeFragmentHeader(Fragment* frag);

/* ---- Virtual blobs ---- */
u32 Port_VAlloc(void* host, u32 size, u32 link);
void Port_VFree(void* host);
u32 Port_RelocateDataBlob(Fragment* frag);
s32 Port_CallBlobEntry(Fragment* frag, s32 a0, s32 a1);

/* ---- Address conversion ---- */
void* Util_ConvertAddrToVirtAddr(uintptr_t address);

#ifdef __cplusplus
}
#endif

#endif
