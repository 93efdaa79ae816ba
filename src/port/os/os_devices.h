#pragma once

#include <condition_variable>
#include <mutex>

namespace Port::Os {

// Swap state shared with the display side (CPU-drawn frames): all guarded by gSwapLock.
struct SwapState {
    void* pending = nullptr; // swapped by the game, not yet taken by the display side
    void* current = nullptr; // shown by the display side
    bool repeatLine = false;
    bool black = false;
    float xScale = 1.0f;
};
extern std::mutex gSwapLock;
extern std::condition_variable gSwapDone; // notified (all) when the display side takes the pending buffer
extern SwapState gSwap;

// Display side: takes the pending buffer as the one shown and releases the swapping thread.
void TakePendingSwap();

// Run-mode answers are read again; frame buffers, swap state and controller requests are forgotten. Pending
// controller requests are answered -1 (tests only).
void ResetDevicesForTesting();

} // namespace Port::Os
