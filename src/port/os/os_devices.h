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
    bool operator==(const SwapState&) const = default;
};
extern std::mutex gSwapLock;
extern std::condition_variable gSwapDone; // notified (all) when the display side takes the pending buffer
extern SwapState gSwap;

// Display side: takes the pending buffer as the one shown and releases the swapping thread.
void TakePendingSwap();

} // namespace Port::Os

namespace Port::Os::Devices {

// Answers every waiting controller request with -1 and every later one at once, so that no console thread waits
// for a main thread that no longer pumps (the console threads' end).
void RefuseControllerRequests();
// Frame buffers, swap state and controller requests forgotten (waiting requests answered -1), as at program start.
void Reset();

} // namespace Port::Os::Devices
