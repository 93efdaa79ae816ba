#pragma once

#include <cstddef>

// Entry points into the renderer's later pieces that the interpreter core already calls. Each has a minimal body
// in LaterHooks.cpp until its own work lands.
namespace Rastra {

// Run-start bookkeeping of the 2D rectangle records of in-between pictures.
void RectRecordsRunStart(bool lastRunExact);

// Completes the pending render-target read-backs when one overlaps [p, p + n), before console memory there is read
// as a texture (framebuffer work).
void RttFinishIfPending(const void* p, size_t n);

} // namespace Rastra
