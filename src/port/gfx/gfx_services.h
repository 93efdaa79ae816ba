#pragma once

// The renderer services that game memory and the data lifting call: forgetting render targets in memory that a
// pool hands out again and the list of lifted word arrays (host-order 16- or 32-bit words rather than console
// bytes) belong to the renderer; flushing the display-list translator's caches when an address map changes
// belongs to the translator.

#include "port/gfx/gfx_translate.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/WordRanges.h"

namespace Port::GfxServices {

// The renderer's queued forgets and word arrays and the translator's caches and counters forgotten, as at program
// start.
void Reset();

} // namespace Port::GfxServices
