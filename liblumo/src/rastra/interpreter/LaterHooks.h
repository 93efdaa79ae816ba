#pragma once

// Entry points into the renderer's later pieces that the interpreter core already calls. Each has a minimal body
// in LaterHooks.cpp until its own work lands.
namespace Rastra {

// Run-start bookkeeping of the 2D rectangle records of in-between pictures.
void RectRecordsRunStart(bool lastRunExact);

} // namespace Rastra
