#pragma once

// The renderer services that game memory and the data lifting call: forgetting render targets in memory that a
// pool hands out again and the list of lifted word arrays (host-order 16- or 32-bit words rather than console
// bytes) belong to the renderer; flushing the display-list translator's caches when an address map changes is here.

#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/WordRanges.h"

#include <cstddef>
#include <cstdint>

extern "C" {
void Port_GfxFlushCache(void);
}

namespace Port {

// What Port_GfxFlushCache runs after the interpolation maps are told: the translator's own flush. Set once at
// composition; empty means nothing is cached yet.
using GfxCacheFlush = void (*)();
void SetGfxCacheFlush(GfxCacheFlush flush);
// Port_InterpMapsChanged, called first by every flush.
void SetInterpMapsChanged(GfxCacheFlush changed);
// Number of flushes since start (diagnostics and tests).
uint64_t GfxFlushCount();

// Empties the renderer's queued forgets and word arrays, the hooks and the flush count (tests only).
void ResetGfxServicesForTesting();

} // namespace Port
