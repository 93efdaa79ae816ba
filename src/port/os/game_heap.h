#pragma once

// The game's heap: one static 96 MiB block that the game's memory pools are carved from, far more than the
// console's 8 MiB because host records are larger. Static, so its address stays fixed for the whole run.

#include "liblumo/libhexos/hexos_types.h"

extern "C" {

extern u8 gPortHeap[100663296];

} // extern "C"
