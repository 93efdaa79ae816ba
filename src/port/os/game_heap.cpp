#include "port/os/game_heap.h"

extern "C" {

alignas(64) u8 gPortHeap[100663296] = {};

} // extern "C"
