/*
 * Turns requests from display lists and game code into rendering API calls, and keeps the matching
 * bookkeeping in mTargets. Binding goes through StartDrawingToFramebuffer and resizing through
 * UpdateFramebuffer, because either may change the clip conventions cached in mDraw. Switching,
 * copying and reading call Flush first, so that triangles already batched are drawn before the
 * target or its pixels are used. Depth queries gather in a pending set, which the first
 * GetPixelDepth that misses the cache sends as one request. The gfx_ functions at the end forward
 * to the current interpreter instance, if there is one.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDiagnostics.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

// Framebuffers the display lists draw into besides the main picture: creation, selection, copies, reads, textures
// sampled from them, and the depth queries of game code.
namespace Rastra {

namespace {
// The result serves as a divisor, so it must not be 0: 0 and 1 give 2, and 321 gives 320.
float EvenAtLeastTwo(uint32_t v) {
    return static_cast<float>(std::max<uint32_t>(2, v & ~1u));
}
} // namespace

float Interpreter::MainNoiseScale() const {
    return static_cast<float>(mView.mCurDimensions.height) / static_cast<float>(NativeHeightForScale());
}

// Empties the record of what was last sent, so that the next draw sends viewport and scissor
// again. Without this, values equal to the old target's would pass for already sent.
void Interpreter::ForgetSentViewportAndScissor() {
    mZdp->viewport_or_scissor_changed = true;
    mDraw.mRenderingState.viewport = {};
    mDraw.mRenderingState.scissor = {};
}

int Interpreter::CreateFrameBuffer(uint32_t width, uint32_t height, uint32_t native_width, uint32_t native_height,
                                   uint8_t resize, bool forceFixedAspect) {
    uint32_t appliedWidth = std::max<uint32_t>(width, 1);
    uint32_t appliedHeight = std::max<uint32_t>(height, 1);
    if (resize != 0) {
        AdjustWidthHeightForScale(appliedWidth, appliedHeight, native_width, native_height);
    }
    const int id = mRapi->CreateFramebuffer();
    UpdateFramebuffer(id, appliedWidth, appliedHeight, 1, true, true, true, true);
    // The requested size is stored as given, even 0, beside the applied size;
    // AdjustPixelDepthCoordinates later scales by their ratio. Inserting into a std::map leaves
    // mActiveFrameBuffer valid.
    mTargets.mFrameBuffers[id] =
        FBInfo{width, height, appliedWidth, appliedHeight, native_width, native_height, resize != 0, forceFixedAspect};
    return id;
}

// The clip conventions may differ between framebuffers, so they must be asked again after every
// bind.
void Interpreter::StartDrawingToFramebuffer(int fb, float noiseScale) {
    mRapi->StartDrawToFramebuffer(fb, noiseScale);
    mDraw.mClipParametersKnown = false;
}

void Interpreter::UpdateFramebuffer(int fb, uint32_t width, uint32_t height, uint32_t msaa, bool invertY,
                                    bool renderTarget, bool hasDepth, bool canExtractDepth) {
    mRapi->UpdateFramebufferParameters(fb, width, height, msaa, invertY, renderTarget, hasDepth, canExtractDepth);
    mDraw.mClipParametersKnown = false;
}

void Interpreter::SetFrameBuffer(int fb, float noiseScale) {
    StartDrawingToFramebuffer(fb, noiseScale);
    mRapi->ClearFramebuffer(false, true);
}

void Interpreter::ResetFrameBuffer() {
    StartDrawingToFramebuffer(0, MainNoiseScale());
}

// Records the target without binding or flushing, which is left to the caller. An unknown id
// leaves the iterator at end() with mFbActive set, so readers must test both. With renderTarget,
// inOffscreen also makes GfxSpMatrix ignore matrix replacements.
void Interpreter::ActivateFrameBuffer(int fb, bool renderTarget) {
    mTargets.mActiveFrameBuffer = mTargets.mFrameBuffers.find(fb);
    mTargets.mFbActive = true;
    if (renderTarget) {
        gRunFlags.inOffscreen = true;
        ForgetSentViewportAndScissor();
    }
}

void Interpreter::GfxSetFb(int fb) {
    Flush();
    if (fb == 0) {
        ResetFrameBuffer();
        mTargets.mFbActive = false;
        mTargets.mActiveFrameBuffer = mTargets.mFrameBuffers.end();
        return;
    }
    SetFrameBuffer(fb, 1.0f);
    mTargets.mActiveFrameBuffer = mTargets.mFrameBuffers.find(fb);
    mTargets.mFbActive = true;
}

void Interpreter::GfxResetFb() {
    Flush();
    mTargets.mFbActive = false;
    mTargets.mActiveFrameBuffer = mTargets.mFrameBuffers.end();
    // Unlike GfxSetFb(0), this returns to mGameFb while the game's picture is drawn into a
    // framebuffer of its own.
    StartDrawingToFramebuffer(mTargets.mRendersToFb ? mTargets.mGameFb : 0, MainNoiseScale());
    ForgetSentViewportAndScissor();
}

void Interpreter::CopyFrameBuffer(int fb_dst_id, int fb_src_id, bool copyOnce, bool* hasCopiedPtr) {
    Flush();
    // The flag's address comes from the list: only a host address is written.
    if (!IsHostAddress(hasCopiedPtr)) {
        hasCopiedPtr = nullptr;
    }
    // The flag is what remembers an earlier copy: without a usable one, copyOnce has no effect and
    // the copy is made each time.
    if (hasCopiedPtr != nullptr && copyOnce && *hasCopiedPtr) {
        return;
    }
    const int renderW = static_cast<int>(mView.mCurDimensions.width);
    const int renderH = static_cast<int>(mView.mCurDimensions.height);
    int src = fb_src_id;
    // Source 0 means the main picture, which lies in mGameFb while mRendersToFb is set.
    if (src == 0 && mTargets.mRendersToFb && mTargets.mGameFb != 0) {
        src = mTargets.mGameFb;
    }
    int srcX0 = 0;
    int srcY0 = 0;
    int srcX1 = renderW;
    int srcY1 = renderH;
    if (src == 0) {
        // Framebuffer 0 is the whole window, so only the game's part is taken: a viewport at x 160
        // and 960 wide gives columns 160 to 1120.
        const XYWidthHeight& vp = mView.mGameWindowViewport;
        srcX0 = vp.x;
        srcY0 = vp.y;
        srcX1 = vp.x + static_cast<int>(vp.width);
        srcY1 = vp.y + static_cast<int>(vp.height);
    } else if (mTargets.mMsaaLevel > 1 && ViewportMatchesRendererResolution()) {
        srcX0 += mView.mGameWindowViewport.x;
        srcY0 += mView.mGameWindowViewport.y;
        srcX1 += mView.mGameWindowViewport.x;
        srcY1 += mView.mGameWindowViewport.y;
    }
    mRapi->CopyFramebuffer(fb_dst_id, src, srcX0, srcY0, srcX1, srcY1, 0, 0, renderW, renderH);
    // Set for every copy, so a later copyOnce call with the same flag is skipped even if this one
    // did not ask for it.
    if (hasCopiedPtr != nullptr) {
        *hasCopiedPtr = true;
    }
}

void Interpreter::GfxReadFb(int fb, bool swapBytes, uint16_t* buffer, uint32_t width, uint32_t height) {
    Flush();
    // The buffer comes from the list: only a host block known to hold every pixel is written.
    const size_t bytes = size_t{width} * height * sizeof(uint16_t);
    if (!IsHostAddress(buffer) || width == 0 || height == 0 || PortPoolBlockSize(buffer) < bytes) {
        SPDLOG_WARN("G_READFB: buffer {} for {} x {} pixels cannot be written; read skipped",
                    static_cast<const void*>(buffer), width, height);
        return;
    }
    mRapi->ReadFramebufferToCPU(fb, width, height, buffer);
    if (swapBytes) {
        const size_t n = size_t{width} * height;
        for (size_t i = 0; i < n; i++) {
            buffer[i] = static_cast<uint16_t>(buffer[i] << 8 | buffer[i] >> 8);
        }
    }
}

void Interpreter::RegisterFbTexture(uintptr_t cpuAddr, int fbId) {
    mTargets.mFbTextures[cpuAddr] = fbId;
}

void Interpreter::UnregisterFbTexture(uintptr_t cpuAddr) {
    mTargets.mFbTextures.erase(cpuAddr);
}

void Interpreter::GfxDpSetZImage(void* address) {
    mZdp->z_buf_address = address;
}

// Turns a native position into render pixels, in place. With a native size of 320 x 240 rendered
// at 1280 x 960, sx is 4, the centring term is (320 * 4 - 1280) / 2 = 0, and (100, 50) becomes
// (400, 200).
void Interpreter::AdjustPixelDepthCoordinates(float& x, float& y) {
    float w = static_cast<float>(mView.mCurDimensions.width);
    float wn = EvenAtLeastTwo(mView.mNativeDimensions.width);
    float h = static_cast<float>(mView.mCurDimensions.height);
    float hn = EvenAtLeastTwo(mView.mNativeDimensions.height);
    if (mTargets.mFbActive && mTargets.mActiveFrameBuffer != mTargets.mFrameBuffers.end()) {
        const FBInfo& fb = mTargets.mActiveFrameBuffer->second;
        w = static_cast<float>(fb.applied_width);
        wn = EvenAtLeastTwo(fb.orig_width);
        h = static_cast<float>(fb.applied_height);
        hn = EvenAtLeastTwo(fb.orig_height);
    }
    const float sx = w / wn;
    x = x * sx -
        (static_cast<float>(mView.mNativeDimensions.width) * sx - static_cast<float>(mView.mCurDimensions.width)) /
            2.0f;
    y = y * h / hn;
    if (!mTargets.mRendersToFb || (mTargets.mMsaaLevel > 1 && ViewportMatchesRendererResolution())) {
        // The picture then sits inside the window. The y offset is the gap below the viewport: a
        // window 1080 high with a viewport 960 high at y 40 adds 80.
        x += static_cast<float>(mView.mGameWindowViewport.x);
        y += static_cast<float>(mView.mGfxCurrentWindowDimensions.height) -
             static_cast<float>(mView.mGameWindowViewport.height) - static_cast<float>(mView.mGameWindowViewport.y);
    }
}

// Queues the adjusted point, dropping duplicates. GetPixelDepth adjusts its point the same way, so
// it matches only while the sizes, viewport and target stay the same.
void Interpreter::GetPixelDepthPrepare(float x, float y) {
    AdjustPixelDepthCoordinates(x, y);
    mTargets.mGetPixelDepthPending.emplace(x, y);
}

uint16_t Interpreter::GetPixelDepth(float x, float y) {
    AdjustPixelDepthCoordinates(x, y);
    const auto cached = mTargets.mGetPixelDepthCached.find({x, y});
    if (cached != mTargets.mGetPixelDepthCached.end()) {
        return cached->second;
    }
    mTargets.mGetPixelDepthPending.emplace(x, y);
    // Sends all pending points together, so the points prepared earlier are cached as well and
    // their own queries need no further request.
    const PixelDepthMap depths =
        mRapi->GetPixelDepth(mTargets.mRendersToFb ? mTargets.mGameFb : 0, mTargets.mGetPixelDepthPending);
    for (const auto& [point, depth] : depths) {
        mTargets.mGetPixelDepthCached[point] = depth;
    }
    mTargets.mGetPixelDepthPending.clear();
    // A point the rendering API left out reads as 0 and is asked again next time.
    const auto found = mTargets.mGetPixelDepthCached.find({x, y});
    return found != mTargets.mGetPixelDepthCached.end() ? found->second : 0;
}

} // namespace Rastra

int gfx_create_framebuffer(uint32_t width, uint32_t height, uint32_t native_width, uint32_t native_height,
                           uint8_t resize, bool forceFixedAspect) {
    Rastra::Interpreter* gfx = Rastra::gInstanceHandle.instance;
    return gfx != nullptr ? gfx->CreateFrameBuffer(width, height, native_width, native_height, resize, forceFixedAspect)
                          : 0;
}

void gfx_register_fb_texture(uintptr_t cpuAddr, int fbId) {
    if (Rastra::gInstanceHandle.instance != nullptr) {
        Rastra::gInstanceHandle.instance->RegisterFbTexture(cpuAddr, fbId);
    }
}

void gfx_unregister_fb_texture(uintptr_t cpuAddr) {
    if (Rastra::gInstanceHandle.instance != nullptr) {
        Rastra::gInstanceHandle.instance->UnregisterFbTexture(cpuAddr);
    }
}
