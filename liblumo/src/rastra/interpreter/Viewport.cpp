/*
 * Turns the game's viewports and scissors from native coordinates into render pixels and hands
 * them to the rendering API. CalcAndSetViewport and GfxDpSetScissor both convert through
 * AdjustVIewportOrScissor, store the result in mZdp and raise viewport_or_scissor_changed. For a
 * triangle, ApplyWidescreenRules has to settle the 4:3 clip before ApplyViewportAndScissor reads
 * it. The latter works on copies of the stored areas, so anchor shifts and 4:3 limits never pile
 * up from draw to draw. The widescreen tests share the aspect factor that WindowIsWide caches.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Rastra {

namespace {
// The flag alone is not enough: callers dereference mActiveFrameBuffer right after this test, so
// the iterator must also point at a real entry.
bool ActiveFbIs(const Interpreter& gfx) {
    return gfx.mTargets.mFbActive && gfx.mTargets.mActiveFrameBuffer != gfx.mTargets.mFrameBuffers.end();
}

// Rounds the near edges down and the far edges up, so a pixel that is only partly covered stays
// inside. With x 10, width 5 and sx 1.5 the edges are 15 and 22.5, giving x 15 and width 8. The
// position comes in as floats because callers flip y first; the size is still read from the area.
void ScaleArea(XYWidthHeight* area, float x, float y, float sx, float sy) {
    const float x0 = std::floor(x * sx);
    const float y0 = std::floor(y * sy);
    const float x1 = std::ceil((x + static_cast<float>(area->width)) * sx);
    const float y1 = std::ceil((y + static_cast<float>(area->height)) * sy);
    area->x = static_cast<int16_t>(x0);
    area->y = static_cast<int16_t>(y0);
    area->width = static_cast<uint32_t>(std::max(x1 - x0, 0.0f));
    area->height = static_cast<uint32_t>(std::max(y1 - y0, 0.0f));
}

// Selector values that read a texel, per slot of the colour and alpha equations.
bool CycleNamesTexture(uint64_t cycleBits) {
    // One cycle takes 28 bits: colour slots of 4, 4, 5 and 3 bits, then four alpha slots of 3 bits
    // from bit 16 on. Selectors 1 and 2 count as a texel in every slot, 8 and 9 in the third
    // colour slot alone.
    const uint32_t a = cycleBits & 0xF, b = (cycleBits >> 4) & 0xF, c = (cycleBits >> 8) & 0x1F;
    const uint32_t d = (cycleBits >> 13) & 7;
    auto tex = [](uint32_t s) { return s == 1 || s == 2; };
    if (tex(a) || tex(b) || tex(d) || tex(c) || c == 8 || c == 9) {
        return true;
    }
    for (int shift : {16, 19, 22, 25}) {
        if (tex((cycleBits >> shift) & 7)) {
            return true;
        }
    }
    return false;
}
} // namespace

// The factor that narrows a 4:3 picture to keep its shape on the render: 0.75 at 1920x1080. A
// framebuffer that is not resized, or that has a fixed aspect forced on it, keeps its own shape
// and gets 1.
float Interpreter::RenderAspectFactor() {
    if (ActiveFbIs(*this) &&
        (!mTargets.mActiveFrameBuffer->second.resize || mTargets.mActiveFrameBuffer->second.forceFixedAspect)) {
        return 1.0f;
    }
    WindowIsWide(); // brings the factor up to date
    return mDraw.mAspectFactor;
}

bool Interpreter::WindowIsWide() {
    // Asked for every screen-space triangle and rectangle, twice for a rectangle; the answer and the aspect factor
    // change only with the render size.
    if (mView.mCurDimensions.width == mDraw.mWideForWidth && mView.mCurDimensions.height == mDraw.mWideForHeight) {
        return mDraw.mWide;
    }
    mDraw.mWideForWidth = mView.mCurDimensions.width;
    mDraw.mWideForHeight = mView.mCurDimensions.height;
    // At least 1, so that a size of zero cannot divide by zero.
    const float w = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.width, 1));
    const float h = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.height, 1));
    mDraw.mAspectFactor = (4.0f / 3.0f) / (w / h);
    // Slightly below 1, so that rounding does not make a 4:3 render count as wide. 640x480 gives
    // about 1 and is not wide; 1920x1080 gives 0.75 and is.
    mDraw.mWide = mDraw.mAspectFactor < 0.999f;
    return mDraw.mWide;
}

// Makes the same framebuffer exception as RenderAspectFactor, but returns the plain width /
// height, about 1.78 at 1920x1080, instead of the factor relative to 4:3.
Interpreter::XAspect Interpreter::XAspectForDraw() {
    if (ActiveFbIs(*this) &&
        (!mTargets.mActiveFrameBuffer->second.resize || mTargets.mActiveFrameBuffer->second.forceFixedAspect)) {
        return {false, 1.0f};
    }
    const float w = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.width, 1));
    const float h = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.height, 1));
    return {true, w / h};
}

float Interpreter::AdjXForAspectRatio(float x) {
    return XAspectForDraw().Apply(x);
}

// Scales a size given in native pixels, in place, to the current render size. The native size is
// first rounded down to an even number of at least 2, which also rules out a division by zero.
// With native 320x240 and a 1280x960 render, 64x32 becomes 256x128. A result that rounds to 0 is
// raised to 1.
void Interpreter::AdjustWidthHeightForScale(uint32_t& width, uint32_t& height, uint32_t native_width,
                                            uint32_t native_height) {
    const float nw = static_cast<float>(std::max<uint32_t>(2, native_width & ~1u));
    const float nh = static_cast<float>(std::max<uint32_t>(2, native_height & ~1u));
    const float rw = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.width, 1));
    const float rh = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.height, 1));
    width = static_cast<uint32_t>(std::lround(rw / nw * static_cast<float>(width)));
    height = static_cast<uint32_t>(std::lround(rh / nh * static_cast<float>(height)));
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
}

bool Interpreter::ViewportMatchesRendererResolution() {
    return mView.mCurDimensions.width == mView.mGameWindowViewport.width &&
           mView.mCurDimensions.height == mView.mGameWindowViewport.height;
}

// Expects the area in native pixels with y at its lower edge, counted from the top, and rewrites
// it in target pixels. Passing the upper edge would misplace it by its height.
void Interpreter::AdjustVIewportOrScissor(XYWidthHeight* area) {
    if (ActiveFbIs(*this)) {
        const FBInfo& fb = mTargets.mActiveFrameBuffer->second;
        // Distance from the framebuffer's bottom to the area's lower edge, which makes y count
        // upwards.
        const float y = static_cast<float>(fb.orig_height) - area->y;
        if (fb.resize) {
            const float sx =
                static_cast<float>(fb.applied_width) / static_cast<float>(std::max(2u, fb.orig_width & ~1u));
            const float sy =
                static_cast<float>(fb.applied_height) / static_cast<float>(std::max(2u, fb.orig_height & ~1u));
            ScaleArea(area, area->x, y, sx, sy);
        } else {
            area->y = static_cast<int16_t>(y);
        }
        return;
    }
    float y = area->y;
    // With native height 240, a lower edge at 200 and a height of 180, the inverted case yields
    // the upper edge, 20 from the top; the other yields 40, the lower edge's distance from the
    // bottom.
    if (ClipParameters().invertY) {
        y = y - static_cast<float>(area->height);
    } else {
        y = static_cast<float>(mView.mNativeDimensions.height) - y;
    }
    const float sx = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.width, 1)) /
                     static_cast<float>(NativeWidthForScale());
    const float sy = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.height, 1)) /
                     static_cast<float>(NativeHeightForScale());
    ScaleArea(area, area->x, y, sx, sy);
    // In these cases the area has to include the game picture's place in the window. The y offset
    // is the gap below the picture: a window 1080 high with a picture 960 high at y 100 adds 20.
    if (!mTargets.mRendersToFb || (mTargets.mMsaaLevel >= 2 && ViewportMatchesRendererResolution())) {
        area->x = static_cast<int16_t>(area->x + mView.mGameWindowViewport.x);
        area->y =
            static_cast<int16_t>(area->y + static_cast<int>(mView.mGfxCurrentWindowDimensions.height) -
                                 (mView.mGameWindowViewport.y + static_cast<int>(mView.mGameWindowViewport.height)));
    }
}

// The scale halved is the size, the translation divided by 4 the centre. A vscale of 640, 480 with
// a vtrans of 640, 480 gives 320x240 centred on (160, 120), so x is 0 and y, the lower edge, is
// 240.
void Interpreter::CalcAndSetViewport(const RastraVp_t* viewport) {
    const float width = viewport->vscale[0] / 2.0f;
    const float height = viewport->vscale[1] / 2.0f;
    XYWidthHeight area;
    area.x = static_cast<int16_t>(std::trunc(viewport->vtrans[0] / 4.0f - width / 2.0f));
    area.y = static_cast<int16_t>(std::trunc(viewport->vtrans[1] / 4.0f + height / 2.0f));
    // A negative scale (a mirrored viewport) has no pixel size of its own.
    area.width = static_cast<uint32_t>(std::max(width, 0.0f));
    area.height = static_cast<uint32_t>(std::max(height, 0.0f));
    AdjustVIewportOrScissor(&area);
    mZdp->viewport = area;
    mZdp->viewport_or_scissor_changed = true;
    if (gPortServices.drawLog && ActiveFbIs(*this) && mTargets.mActiveFrameBuffer->second.orig_width == 76) {
        std::fprintf(stderr, "[offvp] vscale=%d,%d vtrans=%d,%d -> vp=(%d,%d %ux%u)\n", viewport->vscale[0],
                     viewport->vscale[1], viewport->vtrans[0], viewport->vtrans[1], area.x, area.y, area.width,
                     area.height);
    }
}

void Interpreter::GfxDpSetScissor(uint32_t mode, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
    // Has to come before the unsigned subtractions below, which would wrap to huge sizes. The
    // scissor set earlier stays in force.
    if (lrx < ulx || lry < uly) {
        if (mDiagnostics.invertedScissor.Take()) {
            SPDLOG_ERROR("Scissor ({}, {})-({}, {}) has its corners inverted; ignored", ulx, uly, lrx, lry);
        }
        return;
    }
    // Comes before the conversion, whose scale depends on the framebuffer that is active at that
    // point.
    if (gRunFlags.pendingOffscreenAddr != 0) {
        CreatePendingRenderTarget(uly, lry);
    }
    XYWidthHeight area;
    // Corners arrive in quarter pixels. (0, 40)-(1280, 920) becomes x 0, y 230, 320x220, with y
    // taken from the lower corner as AdjustVIewportOrScissor expects.
    area.x = static_cast<int16_t>(std::trunc(ulx * 0.25f));
    area.y = static_cast<int16_t>(std::trunc(lry * 0.25f));
    area.width = static_cast<uint32_t>(std::trunc((lrx - ulx) * 0.25f));
    area.height = static_cast<uint32_t>(std::trunc((lry - uly) * 0.25f));
    AdjustVIewportOrScissor(&area);
    mZdp->scissor = area;
    mZdp->viewport_or_scissor_changed = true;
}

// Decides how a flat triangle uses a wide render: a tall one is stretched to its edge positions,
// another is clipped to 4:3. Stretched vertices go into the caller's copies, and v is pointed at
// them, so the loaded vertices stay unchanged for other triangles. The copies must therefore live
// as long as v is used.
void Interpreter::ApplyWidescreenRules(bool is_rect, const LoadedVertex* v[3], LoadedVertex copies[3]) {
    bool clip43 = false;
    bool wideFade = false;
    if (!is_rect && !mTargets.mFbActive && v[0]->ortho && v[1]->ortho && v[2]->ortho && WindowIsWide()) {
        float yMin = 1e9f;
        float yMax = -1e9f;
        bool anyEdge = false;
        bool allEdges = true;
        bool anyNeg = false;
        bool anyPos = false;
        for (int i = 0; i < 3; i++) {
            // The clamp bounds the infinity that a w of 0 can give.
            const float y = std::clamp(v[i]->y / v[i]->w, -1e9f, 1e9f);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
            const float e = v[i]->x_edge;
            // NaN marks a vertex without an edge position; it keeps its own x below.
            if (std::isnan(e)) {
                allEdges = false;
            } else {
                anyEdge = true;
                anyNeg = anyNeg || e < 0;
                anyPos = anyPos || e > 0;
            }
        }
        // After the division by w the visible height runs from -1 to 1, so a span of 1 is half the
        // picture.
        if (anyEdge && yMax - yMin >= 1.0f && !Env::NoBackdropStretch()) {
            for (int i = 0; i < 3; i++) {
                copies[i] = *v[i];
                if (!std::isnan(copies[i].x_edge)) {
                    copies[i].x = copies[i].x_edge;
                }
                v[i] = &copies[i];
            }
            // All three vertices lie on edges and both signs occur, so the triangle spans the
            // picture. It counts as a wide fade only if no cycle in use reads a texture.
            if (allEdges && anyNeg && anyPos && !sNoWidePattern) {
                const uint64_t cm = mZdp->combine_mode;
                const bool twoCycles = ((mZdp->other_mode_h >> 20) & 3) == 1;
                wideFade = !CycleNamesTexture(cm) && !(twoCycles && CycleNamesTexture(cm >> 28));
            }
        } else {
            clip43 = !Env::No2DClip() && gRunFlags.anchor == 0;
        }
    }
    // Raises the flag so that ApplyViewportAndScissor does not take its early exit and keep the
    // previous triangle's scissor.
    if (NoteWidescreenClip(clip43, wideFade)) {
        mZdp->viewport_or_scissor_changed = true;
    }
    mDraw.mClip43ThisTri = clip43;
}

void Interpreter::ApplyViewportAndScissor(bool is_rect) {
    // Without an anchor or a rectangle the window's shape cannot matter: skip the per-draw aspect test.
    if (!ViewportAndScissorMayBeDue(mZdp->viewport_or_scissor_changed, is_rect)) {
        return;
    }
    const bool wide = WindowIsWide();
    const int anchor = (!mTargets.mFbActive && wide) ? gRunFlags.anchor : 0;
    const bool rect43 = is_rect && !Env::NoRectScissor43() && !mTargets.mFbActive && !gRunFlags.wideRects &&
                        !gRunFlags.widePattern && anchor == 0 && wide;
    ZDP& zdp = *mZdp;
    // An unchanged area still needs work when the anchor or the rectangle rule differs from the
    // one applied last.
    if (!zdp.viewport_or_scissor_changed && anchor == gRunFlags.appliedAnchor &&
        rect43 == gRunFlags.appliedRectScissor43) {
        return;
    }
    gRunFlags.appliedRectScissor43 = rect43;
    const float k = RenderAspectFactor();
    // Only the anchors to a side move anything: for the others the rounding, a library call, is not made.
    const int shift =
        anchor == 0 || anchor == 2
            ? 0
            : static_cast<int>(std::lround((1.0f - k) * static_cast<float>(mView.mCurDimensions.width) * 0.5f)) *
                  anchor;
    gRunFlags.appliedAnchor = anchor;

    XYWidthHeight vp = zdp.viewport;
    vp.x = static_cast<int16_t>(vp.x + shift);
    if (!(vp == mDraw.mRenderingState.viewport)) {
        // What is queued was meant for the old viewport, so it has to be drawn before the change.
        Flush();
        mRapi->SetViewport(vp.x, vp.y, static_cast<int>(vp.width), static_cast<int>(vp.height));
        mDraw.mRenderingState.viewport = vp;
    }

    XYWidthHeight s = zdp.scissor;
    if (rect43) {
        XYWidthHeight full;
        full.x = 0;
        full.y = static_cast<int16_t>(mView.mNativeDimensions.height);
        full.width = mView.mNativeDimensions.width;
        full.height = mView.mNativeDimensions.height;
        AdjustVIewportOrScissor(&full);
        // A scissor as wide as the whole picture is left alone. A narrower one is squeezed about
        // the centre: with a picture 1920 wide and k 0.75, x 0 and width 960 become x 240 and
        // width 720.
        if (full.width != 0 &&
            (s.x > full.x || s.x + static_cast<int64_t>(s.width) < full.x + static_cast<int64_t>(full.width))) {
            const float c = full.x + full.width * 0.5f;
            const float x0 = std::floor((s.x - c) * k + c);
            const float x1 = std::ceil((s.x + static_cast<float>(s.width) - c) * k + c);
            s.x = static_cast<int16_t>(x0);
            s.width = static_cast<uint32_t>(std::max(x1 - x0, 0.0f));
        }
    }
    if (shift != 0) {
        const int x = s.x + shift;
        // The part pushed past the left border is cut from the width too, which keeps the right
        // edge in place. With x 100, width 300 and shift -240, the area runs from -140 to 160 and
        // ends as x 0, width 160.
        const int left = std::max(x, 0);
        s.x = static_cast<int16_t>(left);
        s.width = static_cast<uint32_t>(std::max(x + static_cast<int>(s.width), left) - left);
    }
    if ((gRunFlags.lock43ThisRun || mDraw.mClip43ThisTri) && anchor == 0 && !mTargets.mFbActive &&
        !gRunFlags.widePattern && !gRunFlags.wideFade) {
        // The centred 4:3 column in native units: with native width 320 at 16:9, h is 160 and the
        // column starts at 40 and is 240 wide. The scissor is then cut to its overlap with that
        // column; without overlap the size becomes 0.
        const float h = static_cast<float>(mView.mNativeDimensions.width) * 0.5f;
        const float aspect = static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.width, 1)) /
                             static_cast<float>(std::max<uint32_t>(mView.mCurDimensions.height, 1));
        XYWidthHeight q;
        q.x = static_cast<int16_t>(std::lround(h - (4.0f / 3.0f) * h / aspect));
        q.y = static_cast<int16_t>(mView.mNativeDimensions.height);
        q.width = static_cast<uint32_t>(std::lround(2.0f * h * (4.0f / 3.0f) / aspect));
        q.height = mView.mNativeDimensions.height;
        AdjustVIewportOrScissor(&q);
        const int64_t x0 = std::max<int64_t>(s.x, q.x);
        const int64_t y0 = std::max<int64_t>(s.y, q.y);
        const int64_t x1 = std::min<int64_t>(s.x + int64_t{s.width}, q.x + int64_t{q.width});
        const int64_t y1 = std::min<int64_t>(s.y + int64_t{s.height}, q.y + int64_t{q.height});
        s.x = static_cast<int16_t>(x0);
        s.y = static_cast<int16_t>(y0);
        s.width = static_cast<uint32_t>(std::max<int64_t>(x1 - x0, 0));
        s.height = static_cast<uint32_t>(std::max<int64_t>(y1 - y0, 0));
    }
    if (!(s == mDraw.mRenderingState.scissor)) {
        Flush();
        mRapi->SetScissor(s.x, s.y, static_cast<int>(s.width), static_cast<int>(s.height));
        mDraw.mRenderingState.scissor = s;
    }
    zdp.viewport_or_scissor_changed = false;
}

} // namespace Rastra
