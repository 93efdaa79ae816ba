#pragma once

// A frame's display-list arena of its own for a test: commands grow up from its start at gGfxBuffer.displayListHead,
// per-frame data (Gfx_AllocDisplayList) is taken from its top; the old head and top are put back after it.

#include "game/gfx/gfx_buffer.h"

#include <cstddef>
#include <vector>

namespace Fakes {

class FrameArena {
public:
    explicit FrameArena(size_t commands) : mList(commands) {
        mSavedHead = gGfxBuffer.displayListHead;
        mSavedTop = gGfxBuffer.D_800AA158.top;
        Rewind();
    }
    ~FrameArena() {
        gGfxBuffer.displayListHead = mSavedHead;
        gGfxBuffer.D_800AA158.top = mSavedTop;
    }
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;

    // Empty again, as at the start of a frame.
    void Rewind() {
        gGfxBuffer.displayListHead = mList.data();
        gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(mList.data() + mList.size());
    }
    Gfx* Start() { return mList.data(); }

private:
    std::vector<Gfx> mList;
    Gfx* mSavedHead = nullptr;
    u8* mSavedTop = nullptr;
};

} // namespace Fakes
