#pragma once

// The interpreter's framebuffers: the game's picture, the framebuffer being drawn to, depth read-backs and the
// framebuffers that stand for textures.

#include "rastra/interpreter/ProcessorState.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace Rastra {

struct FramebufferState {
    // Game picture
    uintptr_t mGfxFrameBuffer = 0;
    int mGfxFrameBufferFb = -1;

    uint32_t mMsaaLevel = 1;

    // Target flags
    bool mFbActive = false;
    bool mRendersToFb = false;

    // Framebuffers
    std::map<int, FBInfo> mFrameBuffers;
    std::map<int, FBInfo>::iterator mActiveFrameBuffer;
    int mGameFb = 0;
    int mGameFbMsaaResolved = 0;

    // Pixel depth
    std::set<std::pair<float, float>> mGetPixelDepthPending;
    std::map<std::pair<float, float>, uint16_t> mGetPixelDepthCached;

    // Framebuffer textures
    std::unordered_map<uintptr_t, int> mFbTextures;
};

} // namespace Rastra
