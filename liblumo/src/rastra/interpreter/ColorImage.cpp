/*
 * Routes drawing to the main picture or to an offscreen target each time the colour image changes.
 * Batched triangles are flushed before the switch, and a target being left goes through
 * RttReadback while it is still the current one. A target with a known framebuffer is selected at
 * once, while a new one is only noted as pending. Main pictures get one framebuffer per address,
 * and the side margins are cleared at most once while marginsClearedThisRun stays set. A replay
 * pass takes a short path for targets, without read-back or reload.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"

#include <algorithm>
#include <cstdio>

// The colour-image command: where the host draws for each console colour image (the shown picture or a render
// target), the main picture's framebuffers and the side margins of wide windows.
namespace Rastra {

namespace {
bool IsScreenWidth(uint32_t pixelWidth) {
    return pixelWidth == 320 || pixelWidth == 640;
}
} // namespace

// A screen-wide image counts as a target only if PortViFrameBufferState gives 0 for its address.
// Null, other widths and either switch answer false.
bool IsUnshownScreenImage(uint32_t pixelWidth, const void* address) {
    if (!IsScreenWidth(pixelWidth) || address == nullptr || Env::On(Env::Switch::NoViFbCheck) || PortNoRtt()) {
        return false;
    }
    return PortViFrameBufferState(reinterpret_cast<uintptr_t>(address)) == 0;
}

// A 256-wide image is a target unless PortNoRtt says otherwise; a 320-wide one depends on the
// display state. Null is false on both paths.
bool IsRenderTargetImage(uint32_t pixelWidth, const void* address) {
    if (address != nullptr && !IsScreenWidth(pixelWidth)) {
        return !PortNoRtt();
    }
    return IsUnshownScreenImage(pixelWidth, address);
}

void Interpreter::GfxDpSetColorImage(uint32_t format, uint32_t size, uint32_t width, void* address) {
    // The flag is good for one command: it is cleared here, before any early return, and its value
    // is kept only when a new target becomes pending.
    const bool preserve = gRunFlags.preserveNextColorImage;
    gRunFlags.preserveNextColorImage = false;
    if (Env::TexLog() || gPortServices.drawLog) {
        std::fprintf(stderr, "[cimg] fmt=%u siz=%u w=%u addr=%p\n", format, size, width, address);
    }
    // The command carries the width less one, so 319 means 320 pixels.
    const uint32_t pixelWidth = width + 1;
    mZdp->color_image_address = address;
    gRunFlags.colorImageWidth = pixelWidth;
    gRunFlags.colorImageSiz = size;

    const bool target = IsRenderTargetImage(pixelWidth, address);
    Flush();
    gRunFlags.replaySkipTarget = mCycle.mReplayPass && target;
    const auto addr = reinterpret_cast<uintptr_t>(address);
    const bool wideNative = pixelWidth >= 401 && !PortFixedNativeW();

    // In a replay an unknown target selects no framebuffer and leaves nothing pending;
    // replaySkipTarget, set above, marks the state for the draws that follow.
    if (mCycle.mReplayPass && target) {
        gRunFlags.pendingOffscreenAddr = 0;
        const auto it = gRenderTargets.offscreenFbs.find(addr);
        if (it != gRenderTargets.offscreenFbs.end()) {
            SetFrameBuffer(it->second.fb, 1.0f);
            ActivateFrameBuffer(it->second.fb, true);
            gRenderTargets.curOffscreenAddr = addr;
        }
        if (wideNative) {
            SetNativeDimensions(640.0f, 480.0f);
        }
        return;
    }

    if (target) {
        if (wideNative) {
            SetNativeDimensions(640.0f, 480.0f);
        }
        const auto it = gRenderTargets.offscreenFbs.find(addr);
        if (it != gRenderTargets.offscreenFbs.end()) {
            const size_t bytes = std::max<size_t>(it->second.bytes, 1);
            RttFinishIfPending(address, bytes);
            // A stamp that no longer matches means memory changed since the target was last
            // stamped, so the framebuffer is refilled from it. Stamping again afterwards keeps the
            // next selection from reloading the same data.
            if (!Env::On(Env::Switch::NoRttRestamp) && !RttStampValid(addr, it->second)) {
                if (Env::TexLog()) {
                    std::fprintf(stderr, "[rtt] target at %p overwritten by the CPU: reloaded\n", address);
                }
                RttInitialize(it->second.fb, address, it->second.w, it->second.h);
                RttStamp(addr, it->second);
            }
            // This must come before curOffscreenAddr and the active framebuffer change below, as
            // it concerns the target still being drawn.
            if (gRunFlags.inOffscreen) {
                RttReadback();
            }
            RttFinishIfPending(address, bytes);
            const int fb = it->second.fb;
            SetFrameBuffer(fb, 1.0f);
            ActivateFrameBuffer(fb, true);
            gRenderTargets.curOffscreenAddr = addr;
            gRunFlags.pendingOffscreenAddr = 0;
            return;
        }
        if (gRunFlags.inOffscreen) {
            RttReadback();
            gRenderTargets.curOffscreenAddr = 0;
        }
        // No framebuffer is made yet; the address, width and preserve flag are stored for whoever
        // creates it.
        gRunFlags.pendingOffscreenAddr = addr;
        gRenderTargets.pendingOffscreenWidth = pixelWidth;
        gRenderTargets.pendingOffscreenPreserve = preserve;
        return;
    }

    gRunFlags.pendingOffscreenAddr = 0;
    // Back from a target to the main picture: framebuffer 0 is used when the game does not render
    // to one of its own. The remembered viewport and scissor are dropped because they were sent
    // for the target.
    if (gRunFlags.inOffscreen) {
        RttReadback();
        gRenderTargets.curOffscreenAddr = 0;
        mTargets.mFbActive = false;
        mTargets.mActiveFrameBuffer = mTargets.mFrameBuffers.end();
        StartDrawingToFramebuffer(mTargets.mRendersToFb ? mTargets.mGameFb : 0, MainNoiseScale());
        ForgetSentViewportAndScissor();
        gRunFlags.inOffscreen = false;
    }
    // Pointing the colour image at the depth buffer is the usual console way to clear depth. Such
    // an address must not be given a main framebuffer or change the native size.
    const bool depthImage = address == mZdp->z_buf_address;
    const bool selected = address != nullptr && mTargets.mRendersToFb && !depthImage;
    if (selected) {
        SelectMainFrameBuffer(addr);
    }
    if (!PortFixedNativeW() && !mTargets.mFbActive && !depthImage) {
        if (pixelWidth >= 401) {
            SetNativeDimensions(640.0f, 480.0f);
        } else {
            SetNativeDimensions(320.0f, 240.0f);
        }
    }
    if (selected && !gRunFlags.marginsClearedThisRun) {
        gRunFlags.marginsClearedThisRun = true;
        ClearSideMargins();
    }
}

// The first address takes over the existing game framebuffer, and every later new address gets its
// own. With two alternating images A and B, A keeps mGameFb's original and B gets a created one;
// after that both are found in mainFbs.
void Interpreter::SelectMainFrameBuffer(uintptr_t addr) {
    int fb = 0;
    const auto known = gRunFlags.mainFbs.find(addr);
    if (known != gRunFlags.mainFbs.end()) {
        fb = known->second;
    } else if (gRunFlags.mainFbs.empty()) {
        fb = mTargets.mGameFb;
        gRunFlags.mainFbs[addr] = fb;
    } else {
        fb = mRapi->CreateFramebuffer();
        if (ViewportMatchesRendererResolution()) {
            UpdateFramebuffer(fb, mView.mGfxCurrentWindowDimensions.width, mView.mGfxCurrentWindowDimensions.height,
                              mTargets.mMsaaLevel, mTargets.mMsaaLevel < 2, true, true, true);
        } else {
            UpdateFramebuffer(fb, mView.mCurDimensions.width, mView.mCurDimensions.height, mTargets.mMsaaLevel, true,
                              true, true, true);
        }
        gRunFlags.mainFbs[addr] = fb;
    }
    // The stamp grows with each selection, so the largest one marks the image selected last. A
    // replay must not disturb that order.
    if (!mCycle.mReplayPass) {
        gRunFlags.drawStamp += 1;
        gRunFlags.mainFbDrawStamp[addr] = gRunFlags.drawStamp;
    }
    if (fb != mTargets.mGameFb) {
        Flush();
        mTargets.mGameFb = fb;
        StartDrawingToFramebuffer(fb, MainNoiseScale());
        mRapi->ClearFramebuffer(false, true);
        ForgetSentViewportAndScissor();
    }
    if (gRunFlags.replayRestore) {
        SnapshotMainPicture(addr, fb);
    }
}

void Interpreter::ClearSideMargins() {
    if (mView.mCurDimensions.height == 0 || Env::On(Env::Switch::NoMarginClear)) {
        return;
    }
    const float aspect =
        static_cast<float>(mView.mCurDimensions.width) / static_cast<float>(mView.mCurDimensions.height);
    // The limit is 4:3 plus one percent: 640x480 (1.333) has no margins to clear, 1920x1080
    // (1.778) does.
    if (aspect <= 1.3466667f) {
        return;
    }
    Flush();
    ZDP& zdp = *mZdp;
    // The fills below go through the normal command path, so the game's own state is saved here
    // and put back after they are drawn.
    const RGBA fill = zdp.fill_color;
    const uint32_t otherL = zdp.other_mode_l;
    const uint32_t otherH = zdp.other_mode_h;
    const uint64_t combine = zdp.combine_mode;
    const XYWidthHeight scissor = zdp.scissor;

    zdp.fill_color = {0, 0, 0, 255};
    zdp.other_mode_l = 0;
    zdp.other_mode_h |= 3u << 20;
    zdp.scissor = XYWidthHeight{0, 0, mView.mCurDimensions.width, mView.mCurDimensions.height};
    const auto nativeW = static_cast<int32_t>(mView.mNativeDimensions.width);
    // Quarter pixels again: a native width of 320 gives a band of 320 / 80 * 4 = 16, so the fills
    // cover up to pixel 3 and from pixel 316. Without a band they end at pixel -1 and start at
    // 320, leaving the picture untouched.
    const int32_t band = gRunFlags.bandClearThisRun ? nativeW / 80 * 4 : 0;
    GfxDpFillRectangle(-16384, -16384, band - 4, 16384);
    GfxDpFillRectangle(nativeW * 4 - band, -16384, nativeW * 4 + 16384, 16384);
    // The fills must be drawn before the state they depend on is restored.
    Flush();

    zdp.fill_color = fill;
    zdp.other_mode_l = otherL;
    zdp.other_mode_h = otherH;
    zdp.combine_mode = combine;
    zdp.scissor = scissor;
    zdp.viewport_or_scissor_changed = true;
    mDraw.mRenderingState.scissor = {};
}

} // namespace Rastra
