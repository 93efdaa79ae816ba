#pragma once

// The renderer services that game memory and the data lifting call: forgetting render targets in memory that a
// pool hands out again, flushing the display-list translator's caches when an address map changes, and the list
// of lifted word arrays (host-order 16- or 32-bit words rather than console bytes). The translator and the
// render-target cache consume them through the Port:: side below.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

extern "C" {
void Port_GfxForgetRenderTargets(const void* start, size_t size);
void Port_GfxFlushCache(void);
void Port_RegisterWordArray(const void* start, size_t bytes, int wordSize);
}

namespace Port {

// Ranges recorded by Port_GfxForgetRenderTargets since the last call, oldest first.
std::vector<std::pair<uintptr_t, size_t>> TakeForgottenRanges();

// What Port_GfxFlushCache runs after the interpolation maps are told: the translator's own flush. Set once at
// composition; empty means nothing is cached yet.
using GfxCacheFlush = void (*)();
void SetGfxCacheFlush(GfxCacheFlush flush);
// Port_InterpMapsChanged, called first by every flush.
void SetInterpMapsChanged(GfxCacheFlush changed);
// Number of flushes since start (diagnostics and tests).
uint64_t GfxFlushCount();

// The word size (2 or 4) of the registered word array that holds the address, or 0.
int WordArraySizeAt(const void* address);
size_t WordArrayCount();

// Empties the recorded ranges, the word arrays, the hooks and the flush count (tests only).
void ResetGfxServicesForTesting();

} // namespace Port
