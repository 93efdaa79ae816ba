#pragma once

#include <cstddef>
#include <cstdint>

// The game's memory map as the display-list translator reads it: the sixteen display-list segments, the fragment
// slots and the virtual windows of raw data blobs. Only what the translator needs; the game runtime fills it.
//
// No lock guards these tables: console threads write them one at a time and the main thread reads them while a
// console thread waits for its graphics task. Every change that could leave a translation stale flushes the
// translator's caches.

struct MemoryMap {
    uintptr_t vaddr; // host base, 0 when unset
    size_t size;     // bytes mapped
};

constexpr int kSegmentCount = 16;
constexpr int kFragmentSlotCount = 240;

extern MemoryMap gSegments[kSegmentCount];
extern MemoryMap gFragments[kFragmentSlotCount];

// Segments. Setting the same base and size again keeps the translator's caches.
void Memmap_SetSegmentMap(uint32_t id, uintptr_t vaddr, size_t size);
void Memmap_ClearSegmentMemmap(uint32_t id);

// Fragment slots. A slot above 239 is reported on standard error and ignored.
void Memmap_SetFragmentMap(uint32_t id, uintptr_t vaddr, size_t size);
void Memmap_ClearFragmentMemmap(uint32_t id);
// For 0x81000000-0x8FFFFFFF the slot's base plus the low 20 bits; unchanged for other addresses and unset slots.
uintptr_t Memmap_GetFragmentVaddr(uintptr_t addr);

// Virtual blobs: raw console data mapped at 0x30000000 + n * 1 MiB.
constexpr uint32_t kVirtualBase = 0x30000000;
constexpr uint32_t kVirtualEnd = 0x50000000;
constexpr int kVirtualSlotCount = 512;
// Gives the blob (at most 1 MiB) a window; returns its virtual base, or 0 when it is too big or the table is full.
// Blobs that overlap it are freed first.
uint32_t Port_VAlloc(void* host, uint32_t size, uint32_t link);
// Frees every window of the blob at `host`.
void Port_VFree(void* host);
// The host pointer of a virtual address, or null (other addresses, free window, offset past the blob).
void* Port_VResolve(uint32_t addr);
// 1 when p lies inside a registered blob (its bytes are raw console data), else 0.
int Port_VIsRaw(const void* p);
// Bytes of the blob from p to its end; 0 when p lies in no blob.
size_t Port_VRawExtent(const void* p);

// Empties every table without flushing; for tests.
void Memmap_ResetForTesting();
