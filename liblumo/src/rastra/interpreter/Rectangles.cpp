/*
 * Turns rectangle commands, with corners in quarter pixels, into two triangles over the four
 * vertex slots from kRectVertexBase. The texture, image and fill entry points first write texture
 * coordinates or colour into those slots and adjust tile, combine mode and corners;
 * GfxDrawRectangle then adds the positions and draws. PlaceWideRectangle decides beforehand how a
 * textured rectangle lies in a window wider than the native picture. Modes changed for one
 * rectangle are put back afterwards, and whoever changes the tile or viewport also raises the
 * changed flags, once for the draw and once for the restored state. Fills into the depth image or
 * over a whole offscreen target can become clears instead.
 */
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interp2D.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// Screen-space rectangles of the display processor as two triangles each: texture, image and fill rectangles with
// the console's stepping, copy and fill modes and flip, and the renderer's widescreen rules for the 2D layer.
namespace Rastra {

namespace {
constexpr uint32_t kCycle1 = 0;
constexpr uint32_t kCycleCopy = 2;
constexpr uint32_t kCycleFill = 3;
// Both are combine modes in the packing of GfxDpSetCombineMode. kCombineTexel0 passes the test in
// PassesTexel0: its selectors at bits 13 and 25 are 1 and the remaining bits are 0.
constexpr uint64_t kCombineTexel0 = 0x2002000;
constexpr uint64_t kCombineShade = 0x8008000;

uint32_t CycleType(const ZDP& zdp) {
    return (zdp.other_mode_h >> 20) & 3;
}

// The first cycle hands TEXEL0 through unchanged, colour and alpha.
bool PassesTexel0(uint64_t combine) {
    // The combiner works out (A - B) * C + D. Equal A and B selectors cancel the product whatever
    // C is, which leaves D, and D must select TEXEL0 (1). Colour has A and B in bits 0 to 7 and D
    // in bits 13 to 15; alpha has them in bits 16 to 21 and 25 to 27. The second cycle lies above
    // bit 31 or in the top bits and is not looked at.
    const auto f = static_cast<uint32_t>(combine);
    return (f & 0xE000) == 0x2000 && (f & 0xF) == ((f >> 4) & 0xF) && (f & 0xE000000) == 0x2000000 &&
           ((f >> 16) & 7) == ((f >> 19) & 7);
}

void SetUv(LoadedVertex& v, float u, float vv) {
    v.u = u;
    v.v = vv;
}
} // namespace

// Tells whether x must be scaled by the render aspect factor. The screen needs it; a framebuffer
// needs it only when it is resized and has no fixed aspect. The end test comes first because the
// iterator may not be dereferenced there.
bool Interpreter::RectAspectApplies() const {
    if (!mTargets.mFbActive) {
        return true;
    }
    return mTargets.mActiveFrameBuffer != mTargets.mFrameBuffers.end() && mTargets.mActiveFrameBuffer->second.resize &&
           !mTargets.mActiveFrameBuffer->second.forceFixedAspect;
}

XYWidthHeight Interpreter::RectangleViewport(uint32_t wn, uint32_t hn) {
    XYWidthHeight area;
    area.x = 0;
    // The origin is the lower edge, so y starts at the full height, as it does in
    // ClearDepthRectangle.
    area.y = static_cast<int16_t>(hn);
    area.width = wn;
    area.height = hn;
    // Outside a run the API is asked for its sense of y each time: the kept viewport would ask it once more. Into a
    // framebuffer the viewport is worked out from the framebuffer's sizes, not kept.
    if (!mRun.mDispatching || (mTargets.mFbActive && mTargets.mActiveFrameBuffer != mTargets.mFrameBuffers.end())) {
        AdjustVIewportOrScissor(&area);
        return area;
    }
    // The key has to hold whatever the adjusted viewport depends on. If AdjustVIewportOrScissor
    // comes to read another value, that value belongs in the key too, or a stale viewport is
    // reused after it changes.
    DrawState::RectViewportKey key;
    key.width = wn;
    key.height = hn;
    // Asked, as the unkept viewport asks it, before anything of the rectangle is sent.
    key.invertY = ClipParameters().invertY;
    key.rendersToFb = mTargets.mRendersToFb;
    key.nativeWidth = mView.mNativeDimensions.width;
    key.nativeHeight = mView.mNativeDimensions.height;
    key.curWidth = mView.mCurDimensions.width;
    key.curHeight = mView.mCurDimensions.height;
    key.msaaLevel = mTargets.mMsaaLevel;
    key.windowHeight = mView.mGfxCurrentWindowDimensions.height;
    key.gameViewport = mView.mGameWindowViewport;
    if (!mDraw.mRectViewportKnown || !(key == mDraw.mRectViewportKey)) {
        AdjustVIewportOrScissor(&area);
        mDraw.mRectViewportKey = key;
        mDraw.mRectViewport = area;
        mDraw.mRectViewportKnown = true;
    }
    return mDraw.mRectViewport;
}

// Draws the rectangle between two corners in quarter pixels, with the lower right one exclusive.
// Callers must have written the texture coordinates or colours into the four slots already, since
// only the positions and clip fields are written here. Other mode, viewport and geometry mode are
// changed for the draw and restored at the end.
void Interpreter::GfxDrawRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    ZDP& zdp = *mZdp;
    ZSP& zsp = *mZsp;
    const uint32_t savedOtherH = zdp.other_mode_h;
    if (CycleType(zdp) == kCycleCopy) {
        zdp.other_mode_h &= ~((3u << 12) | (1u << 20));
    }
    uint32_t wn = mView.mNativeDimensions.width;
    uint32_t hn = mView.mNativeDimensions.height;
    if (mTargets.mFbActive && mTargets.mActiveFrameBuffer != mTargets.mFrameBuffers.end()) {
        wn = mTargets.mActiveFrameBuffer->second.orig_width;
        hn = mTargets.mActiveFrameBuffer->second.orig_height;
    }
    // At least 1, so that a target without a size does not divide by zero.
    const float halfW = static_cast<float>(std::max<uint32_t>(wn / 2, 1));
    const float halfH = static_cast<float>(std::max<uint32_t>(hn / 2, 1));
    // Maps quarter pixels to clip space, with y turned upwards. For a native size of 320 by 240, x
    // 0 gives -1 and x 1280 gives 1280 / 640 - 1 = 1, while y 0 gives 1 and y 960 gives -1.
    float x0 = static_cast<float>(ulx) / (4.0f * halfW) - 1.0f;
    float x1 = static_cast<float>(lrx) / (4.0f * halfW) - 1.0f;
    // Clip space has its centre at 0, so the factor narrows or widens the rectangle about the
    // middle of the picture. With wideRects set this is left out and x -1 to 1 spans the full
    // viewport.
    if (!gRunFlags.wideRects && RectAspectApplies()) {
        const float k = RenderAspectFactor();
        x0 *= k;
        x1 *= k;
    }
    const float y0 = 1.0f - static_cast<float>(uly) / (4.0f * halfH);
    const float y1 = 1.0f - static_cast<float>(lry) / (4.0f * halfH);

    // Slots 64 to 67 lie behind the 64 console vertices and before the clipping slots at 68, so a
    // rectangle leaves the loaded vertices alone. The corners run upper left, lower left, lower
    // right, upper right; the callers fill in their coordinates in the same order.
    LoadedVertex* v = &zsp.loaded_vertices[kRectVertexBase];
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y1, y0};
    for (int i = 0; i < 4; i++) {
#if defined(__SSE2__)
        // One store of the four, which the position codes read back as one vector: four scalar stores could not be
        // forwarded to that load, and it would wait for them to reach the cache.
        _mm_storeu_ps(&v[i].x, _mm_setr_ps(xs[i], ys[i], -1.0f, 1.0f));
#else
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = -1.0f;
        v[i].w = 1.0f;
#endif
        v[i].clip_rej = 0;
        v[i].ortho = true;
        v[i].x_edge = NAN;
        // Needs the finished position. With w 1 the place on the screen equals x and y, and z -1
        // makes w + z exactly 0, which does not count as outside the near plane.
        SetPositionCodes(zsp, kRectVertexBase + i);
    }

    const XYWidthHeight savedViewport = zdp.viewport;
    zdp.viewport = RectangleViewport(wn, hn);
    zdp.viewport_or_scissor_changed = true;

    const uint32_t savedGeometry = zsp.geometry_mode;
    // The culling, lighting and other geometry bits that the list has set for its own triangles
    // must not act on the rectangle.
    zsp.geometry_mode = 0;
    const auto base = static_cast<uint8_t>(kRectVertexBase);
    // Three ways to draw, the shortest first. If the kept setup serves, both triangles are done.
    // Otherwise the state is noted before the first triangle goes the full way, and the second
    // half is tried on the strength of it. Only when that is refused does the second triangle go
    // the full way too. The two triangles share the edge from lower left to upper right.
    if (!DrawRectangleWithKeptSetup()) {
        const RectangleStart start = StartRectangle();
        GfxSpTri1(base, base + 1, base + 3, true);
        if (!DrawRectangleSecondHalf(start)) {
            GfxSpTri1(base + 1, base + 2, base + 3, true);
        }
    }
    zsp.geometry_mode = savedGeometry;
    zdp.viewport = savedViewport;
    // Raised a second time because the draw has used the rectangle's viewport; without it the next
    // triangles would not pick up the restored one.
    zdp.viewport_or_scissor_changed = true;
    zdp.other_mode_h = savedOtherH;
}

// Recognises a rectangle that copies pixels of the colour image onto themselves, which the caller
// can leave out. That takes an unscaled, unflipped copy starting at texture coordinate 0, a 16-bit
// texture as wide as the colour image, and a source address equal to the destination. The tile
// index must already be limited to 0 to 7.
bool Interpreter::IsScreenSelfCopy(int32_t ulx, int32_t uly, uint8_t tile, int16_t uls, int16_t ult, int16_t dsdx,
                                   int16_t dtdy, bool flip) const {
    const ZDP& zdp = *mZdp;
    if (zdp.color_image_address == nullptr || uls != 0 || ult != 0 || dtdy != 1024 || flip) {
        return false;
    }
    const uint32_t cycle = CycleType(zdp);
    // A step of 1024 is one texel per pixel. Copy mode states its step for four pixels at a time,
    // so 4096 means the same there.
    const bool plainCopy =
        (cycle == kCycle1 && dsdx == 1024 && PassesTexel0(zdp.combine_mode)) || (cycle == kCycleCopy && dsdx == 4096);
    const TileState& t = zdp.texture_tile[tile];
    if (!plainCopy || t.fmt != 0 || t.siz != 2 || t.siz != gRunFlags.colorImageSiz ||
        zdp.texture_to_load.width != gRunFlags.colorImageWidth) {
        return false;
    }
    const auto image = reinterpret_cast<intptr_t>(zdp.color_image_address);
    // Two bytes per pixel: with a width of 320, ulx 40 and uly 8, the destination starts (320 * 2
    // + 10) * 2 = 1300 bytes into the image.
    const intptr_t at = image + (static_cast<intptr_t>(gRunFlags.colorImageWidth) * (uly / 4) + ulx / 4) * 2;
    return reinterpret_cast<intptr_t>(zdp.loaded_texture[t.tmem_index & 1].raw_addr) == at;
}

void Interpreter::GfxDpTextureRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t uls,
                                        int16_t ult, int16_t dsdx, int16_t dtdy, bool flip) {
    ZDP& zdp = *mZdp;
    tile &= 7;
    if (!mTargets.mFbActive) {
        // The tile counts texture memory in units of 8 bytes, whereas the lookup takes bytes.
        const TmemRegion* region = TmemFind(uint32_t{zdp.texture_tile[tile].tmem} * 8);
        // The key names the source, the size and the start coordinates but not the position, so a
        // picture that moves between frames keeps its key. Going through uint16_t stops a negative
        // ult from filling the upper half with sign bits.
        const Interp2DKey key{region != nullptr ? region->raw : nullptr, lrx - ulx, lry - uly,
                              static_cast<uint32_t>(static_cast<uint16_t>(uls)) << 16 | static_cast<uint16_t>(ult)};
        Interp2DPlaceImpl(mCycle.mReplayT, key, ulx, uly, lrx, lry);
    }
    if (Env::TexLog()) {
        std::fprintf(stderr, "[rect] %d,%d - %d,%d tile=%u st=%d,%d d=%d,%d flip=%d\n", ulx, uly, lrx, lry, tile, uls,
                     ult, dsdx, dtdy, flip ? 1 : 0);
    }
    if (gPortServices.drawLog && Env::On(Env::Switch::RectLog)) {
        const TileState& t = zdp.texture_tile[tile];
        std::fprintf(stderr,
                     "[trect] %d,%d-%d,%d cc=%016llx omh=%08x oml=%08x fmt=%u siz=%u pal=%u prim=%02x%02x%02x%02x "
                     "env=%02x%02x%02x%02x tex=%p\n",
                     ulx / 4, uly / 4, lrx / 4, lry / 4, static_cast<unsigned long long>(zdp.combine_mode),
                     zdp.other_mode_h, zdp.other_mode_l, t.fmt, t.siz, t.palette, zdp.prim_color.r, zdp.prim_color.g,
                     zdp.prim_color.b, zdp.prim_color.a, zdp.env_color.r, zdp.env_color.g, zdp.env_color.b,
                     zdp.env_color.a, static_cast<const void*>(zdp.loaded_texture[0].raw_addr));
    }
    if (ulx >= lrx || uly >= lry) {
        return;
    }
    if (!mTargets.mFbActive && !Env::On(Env::Switch::DrawFbSelfCopies) &&
        IsScreenSelfCopy(ulx, uly, tile, uls, ult, dsdx, dtdy, flip)) {
        return;
    }

    const uint64_t savedCombine = zdp.combine_mode;
    const bool savedWideRects = gRunFlags.wideRects;
    int32_t ds = dsdx;
    int32_t dt = dtdy;
    // Copy mode bypasses the combiner, so the texel is passed through. Its lower right corner is
    // inclusive, hence one more pixel (4 quarters), and its s step covers four pixels: 4096
    // becomes 1024.
    if (CycleType(zdp) == kCycleCopy) {
        zdp.combine_mode = kCombineTexel0;
        lrx += 4;
        lry += 4;
        ds >>= 2;
    }
    if (flip) {
        ds = -ds;
        dt = -dt;
    }

    // May move ulx, lrx and uls, so it has to run before the far texture coordinates are worked
    // out from them. On false nothing is drawn, and the state changed so far is restored on the
    // spot.
    if (!PlaceWideRectangle(ulx, uly, lrx, lry, tile, uls, ds, flip)) {
        zdp.combine_mode = savedCombine;
        gRunFlags.wideRects = savedWideRects;
        return;
    }
    const bool pattern = mDraw.mRectPattern;
    Count2DArea(ulx, uly, lrx, lry);

    int32_t width = lrx - ulx;
    int32_t height = lry - uly;
    if (flip) {
        std::swap(width, height);
    }
    // Step (10 fraction bits) times length (2) has 12 fraction bits, and the shift by 7 leaves the
    // 5 of a texture coordinate. A step of 1024 over 1280 quarter pixels gives 1310720 >> 7 =
    // 10240, which is 320 texels of 32 units. The 64-bit product cannot overflow on long
    // rectangles.
    const auto lrs = static_cast<int32_t>((int64_t{uls} * 128 + int64_t{ds} * width) >> 7);
    const auto lrt = static_cast<int32_t>((int64_t{ult} * 128 + int64_t{dt} * height) >> 7);
    LoadedVertex* v = &mZsp->loaded_vertices[kRectVertexBase];
    SetUv(v[0], uls, ult);
    SetUv(v[2], static_cast<float>(lrs), static_cast<float>(lrt));
    // Unflipped, s runs across and t runs down. Flipped, s runs down and t across, so the lower
    // left corner gets the far s and the upper right one the far t; width and height were swapped
    // above to match.
    if (!flip) {
        SetUv(v[1], uls, static_cast<float>(lrt));
        SetUv(v[3], static_cast<float>(lrs), ult);
    } else {
        SetUv(v[1], static_cast<float>(lrs), ult);
        SetUv(v[3], uls, static_cast<float>(lrt));
    }

    const uint8_t savedFirst = zdp.first_tile_index;
    const bool tileChanged = savedFirst != tile;
    zdp.first_tile_index = tile;
    // Both flags are raised so that the textures are looked up again for this tile, and again
    // after the draw for the tile that returns. When the tile stays the same, neither lookup is
    // needed.
    if (tileChanged) {
        zdp.textures_changed[0] = zdp.textures_changed[1] = true;
    }
    TileState& t = zdp.texture_tile[tile];
    // Clamping is chosen to suit this rectangle's coordinates; the wrap modes of the list must be
    // back for the next one.
    const uint8_t savedCms = t.cms;
    const uint8_t savedCmt = t.cmt;
    if (!Env::On(Env::Switch::NoRectClamp)) {
        ClampTileToRectangle(t, uls, lrs, ult, lrt);
    }

    // Set for the length of this draw only, so that nothing drawn later passes for a pattern.
    gRunFlags.widePattern = pattern;
    GfxDrawRectangle(ulx, uly, lrx, lry);
    gRunFlags.widePattern = false;

    t.cms = savedCms;
    t.cmt = savedCmt;
    gRunFlags.wideRects = savedWideRects;
    if (tileChanged) {
        zdp.textures_changed[0] = zdp.textures_changed[1] = true;
    }
    zdp.first_tile_index = savedFirst;
    zdp.combine_mode = savedCombine;
}

// Chooses how a textured rectangle uses the width of the window, and returns false when it is not
// to be drawn. The cases are tried in order: a full-screen picture after 3D drawing is stretched,
// a horizontally constant one is extended, a repeating one is continued to both sides, and others
// are cut at the native picture's edges. The corners and uls come back changed, and wideRects may
// be left set for the caller to restore.
bool Interpreter::PlaceWideRectangle(int32_t& ulx, int32_t uly, int32_t& lrx, int32_t lry, uint8_t tile, int16_t& uls,
                                     int32_t ds, bool flip) {
    mDraw.mRectPattern = false;
    const auto w = static_cast<int32_t>(mView.mNativeDimensions.width);
    const auto h = static_cast<int32_t>(mView.mNativeDimensions.height);
    const TileState& t = mZdp->texture_tile[tile];
    // One pixel of slack at the right, for rectangles whose last pixel is given inclusively: with
    // a width of 320, lrx 1276 is enough.
    const bool spansWidth = ulx <= 0 && lrx >= 4 * w - 4;
    const bool halfHigh = lry - uly >= 2 * h;
    const bool wide = WindowIsWide();

    if (!mTargets.mFbActive && !flip && gRunFlags.seen3DThisRun && spansWidth && uly <= 0 && lry >= 4 * h - 4) {
        // Makes GfxDrawRectangle leave out the aspect factor, so the corners stay as they are.
        gRunFlags.wideRects = true;
    } else if (!flip && ds == 0 && spansWidth && halfHigh) {
        // With no step in s each column looks the same, so the rectangle can grow without changing
        // uls. It becomes three native widths, from -1280 to 2560 at a width of 320, which is -3
        // to 3 in clip space before the aspect factor.
        ulx = -4 * w;
        lrx = 8 * w;
        if (!mTargets.mFbActive && !sNoWidePattern) {
            mDraw.mRectPattern = true;
            gRunFlags.filledWideThisRun = true;
        }
    } else if (!mTargets.mFbActive && !flip && ds > 0 && !sNoWidePattern && spansWidth && halfHigh && wide &&
               (t.cms & 2) == 0 && t.masks != 0) {
        // The length after which the texture repeats, in 32nds of a texel: masks 5 gives 32 << 5 =
        // 1024, or 32 texels. A mirrored texture repeats only after a forward and a backward run,
        // hence twice that.
        int64_t period = int64_t{32} << t.masks;
        if ((t.cms & 1) != 0) {
            period *= 2;
        }
        // Continued only if at least two whole periods are already visible; a picture that shows
        // less is left in its place.
        if (((int64_t{ds} * (lrx - ulx)) >> 7) >= 2 * period) {
            // Moving the left edge out means starting s earlier by the same distance, less whole
            // periods, so that the visible part keeps its texels. With a width of 320, ulx -4,
            // step 1024 and period 1024, the distance is 1276 * 1024 >> 7 = 10208, the phase 992,
            // and uls 0 becomes -992. The remainder also keeps the change small enough for 16 bits
            // in ordinary periods.
            const int64_t phase = ((int64_t{ds} * (int64_t{ulx} + 4 * w)) >> 7) % period;
            ulx = -4 * w;
            lrx = 8 * w;
            uls = static_cast<int16_t>(uls - phase);
            mDraw.mRectPattern = true;
            gRunFlags.filledWideThisRun = true;
        }
    } else if (!gRunFlags.wideRects && !flip && !mTargets.mFbActive && !gRunFlags.lock43ThisRun && wide) {
        // A strip along each side of the native picture, w / 80 pixels wide: 4 pixels, or 16
        // quarters, at a width of 320. A rectangle wholly inside or beyond a strip is drawn only
        // with anchor 2.
        const int32_t band = w / 80 * 4;
        if (lrx <= band || ulx >= 4 * w - band) {
            return gRunFlags.anchor == 2;
        }
        if (gRunFlags.anchor == 0 && ulx < 0) {
            // Cutting off the left part skips the texels that lay there: ulx -40 with step 1024
            // moves uls on by 40 * 1024 / 128 = 320, ten texels for ten pixels.
            const double moved = std::floor(static_cast<double>(-ulx) * ds / 128.0);
            uls = static_cast<int16_t>(uls + static_cast<int64_t>(moved));
            ulx = 0;
        }
        if (gRunFlags.anchor == 0 && lrx > 4 * w) {
            // The right cut needs no change to uls, because the far coordinate is worked out
            // afterwards from the shortened width.
            lrx = 4 * w;
        }
    }
    return true;
}

// Adds up the screen area of textured rectangles until 3D drawing is seen in the run, and sets
// lock43ThisRun once the sum reaches nine tenths of the native picture. From then on
// PlaceWideRectangle no longer cuts or drops rectangles at the edges. Overlapping rectangles count
// each time, so the sum measures drawn area, not covered area.
void Interpreter::Count2DArea(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    if (Env::On(Env::Switch::No2DLock) || mTargets.mFbActive || gRunFlags.seen3DThisRun || gRunFlags.lock43ThisRun) {
        return;
    }
    const auto w = static_cast<float>(mView.mNativeDimensions.width);
    const auto h = static_cast<float>(mView.mNativeDimensions.height);
    // Limited to the picture, so a rectangle widened to three native widths adds no more than one
    // screen.
    const float x0 = std::max(static_cast<float>(ulx) / 4.0f, 0.0f);
    const float y0 = std::max(static_cast<float>(uly) / 4.0f, 0.0f);
    const float x1 = std::min(static_cast<float>(lrx) / 4.0f, w);
    const float y1 = std::min(static_cast<float>(lry) / 4.0f, h);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    gRunFlags.rectArea2D += (x1 - x0) * (y1 - y0);
    // At 320 by 240 the limit is 69120 pixels. The changed flag makes the next draw work out
    // viewport and scissor anew under the lock.
    if (gRunFlags.rectArea2D >= h * (0.9f * w)) {
        gRunFlags.lock43ThisRun = true;
        mZdp->viewport_or_scissor_changed = true;
    }
}

// Switches an axis to clamping when the rectangle's coordinates stay within the tile. Wrapping
// then matters only to filter samples just past the edge, which would otherwise bring in texels
// from the opposite side. The caller restores both modes after the draw.
void Interpreter::ClampTileToRectangle(TileState& t, int32_t uls, int32_t lrs, int32_t ult, int32_t lrt) {
    auto covers = [](float tileLo, float tileHi, int32_t a, int32_t b) {
        // Tile bounds are in quarter texels and inclusive, coordinates in 32nds. Bounds 0 to 124
        // make (124 + 4) / 4 = 32 texels, a span of 1024, so a rectangle from 0 to 1024 is
        // covered. Taking the smaller and larger end allows for steps that run backwards.
        const float span = tileHi > tileLo ? std::round((tileHi - tileLo + 4.0f) / 4.0f) * 32.0f : 0.0f;
        const float start = 8.0f * tileLo;
        return start <= static_cast<float>(std::min(a, b)) && start + span >= static_cast<float>(std::max(a, b));
    };
    if ((t.cms & 2) == 0 && covers(t.uls, t.lrs, uls, lrs)) {
        t.cms |= 2;
    }
    if ((t.cmt & 2) == 0 && covers(t.ult, t.lrt, ult, lrt)) {
        t.cmt |= 2;
    }
}

void Interpreter::GfxDpImageRectangle(uint8_t tile, int16_t w, int16_t h, int16_t ulx, int16_t uly, int16_t uls,
                                      int16_t ult, int16_t lrx, int16_t lry, int16_t lrs, int16_t lrt) {
    // The size comes from the list and sizes the texture import: nothing is read for an empty or negative one.
    if (w <= 0 || h <= 0) {
        return;
    }
    ZDP& zdp = *mZdp;
    tile &= 7;
    LoadedVertex* v = &mZsp->loaded_vertices[kRectVertexBase];
    // The image coordinates come in whole texels, and the vertices take 32nds.
    SetUv(v[0], uls * 32.0f, ult * 32.0f);
    SetUv(v[1], uls * 32.0f, lrt * 32.0f);
    SetUv(v[2], lrs * 32.0f, lrt * 32.0f);
    SetUv(v[3], lrs * 32.0f, ult * 32.0f);

    TileState& t = zdp.texture_tile[tile];
    // Tile and loaded texture are rewritten to describe a w by h image at one byte per texel in
    // the sizes. Unlike the first tile index, they are not put back after the draw.
    t.fmt = 0;
    t.siz = 1;
    t.cms = 0;
    t.cmt = 0;
    t.shifts = 0;
    t.shiftt = 0;
    t.uls = 0;
    t.ult = 0;
    t.lrs = static_cast<float>(4 * w);
    t.lrt = static_cast<float>(4 * h);
    t.line_size_bytes = static_cast<uint32_t>(w);
    LoadedTextureState& slot = zdp.loaded_texture[t.tmem_index & 1];
    slot.line_size_bytes = static_cast<uint32_t>(w);
    slot.full_image_line_size_bytes = static_cast<uint32_t>(w);
    slot.size_bytes = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    slot.orig_size_bytes = slot.size_bytes;

    const uint8_t savedFirst = zdp.first_tile_index;
    const bool tileChanged = savedFirst != tile;
    zdp.first_tile_index = tile;
    if (tileChanged) {
        zdp.textures_changed[0] = zdp.textures_changed[1] = true;
    }
    GfxDrawRectangle(ulx, uly, lrx, lry);
    if (tileChanged) {
        zdp.textures_changed[0] = zdp.textures_changed[1] = true;
    }
    zdp.first_tile_index = savedFirst;
}

// Corners are in quarter pixels. A fill goes one of three ways: to a depth clear when the colour
// image is also the depth buffer, to a colour clear when it covers an offscreen target, or to
// GfxDrawRectangle with the fill colour in its vertices.
void Interpreter::GfxDpFillRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    if (gRunFlags.replaySkipTarget) {
        return;
    }
    ZDP& zdp = *mZdp;
    const bool depthImage = zdp.color_image_address != nullptr && zdp.color_image_address == zdp.z_buf_address;
    const RGBA fill = zdp.fill_color;
    if (!mTargets.mFbActive && !depthImage) {
        const uint32_t colour = uint32_t{fill.r} << 24 | uint32_t{fill.g} << 16 | uint32_t{fill.b} << 8 | fill.a;
        // There is no source image to tell fills apart, so the packed colour takes the place of
        // the texture coordinates in the key.
        Interp2DPlaceImpl(mCycle.mReplayT, Interp2DKey{nullptr, lrx - ulx, lry - uly, colour}, ulx, uly, lrx, lry);
    }
    if (gPortServices.drawLog && Env::On(Env::Switch::RectLog)) {
        const uint32_t packed = uint32_t{fill.r} << 24 | uint32_t{fill.g} << 16 | uint32_t{fill.b} << 8 | fill.a;
        std::fprintf(stderr,
                     "[frect] %d,%d-%d,%d fill=%08x omh=%08x cc=%016llx prim=%02x%02x%02x%02x env=%02x%02x%02x%02x\n",
                     ulx, uly, lrx, lry, packed, zdp.other_mode_h, static_cast<unsigned long long>(zdp.combine_mode),
                     zdp.prim_color.r, zdp.prim_color.g, zdp.prim_color.b, zdp.prim_color.a, zdp.env_color.r,
                     zdp.env_color.g, zdp.env_color.b, zdp.env_color.a);
    }
    const auto w = static_cast<int32_t>(mView.mNativeDimensions.width);
    const auto h = static_cast<int32_t>(mView.mNativeDimensions.height);
    if (depthImage) {
        // A depth fill over the whole native picture sends nothing from here; only partial ones
        // reach ClearDepthRectangle.
        if (ulx <= 0 && uly <= 0 && lrx >= 4 * w - 4 && lry >= 4 * h - 4) {
            return;
        }
        ClearDepthRectangle(ulx, uly, lrx, lry);
        return;
    }
    const uint32_t cycle = CycleType(zdp);
    if (cycle == kCycleFill && gRunFlags.inOffscreen && mTargets.mFbActive &&
        mTargets.mActiveFrameBuffer != mTargets.mFrameBuffers.end() && !Env::On(Env::Switch::NoRttFillAlpha)) {
        const FBInfo& fb = mTargets.mActiveFrameBuffer->second;
        // The last pixel is inclusive: for a target 64 wide, lrx 252 gives 63 + 1 = 64 and covers
        // it.
        if (ulx <= 0 && uly <= 0 && lrx / 4 + 1 >= static_cast<int32_t>(fb.orig_width) &&
            lry / 4 + 1 >= static_cast<int32_t>(fb.orig_height)) {
            // Triangles already batched belong before the clear and must be sent first. If the API
            // declines the clear, the fill is drawn as a rectangle further down.
            Flush();
            if (Env::TexLog()) {
                std::fprintf(stderr, "[rtt] fill clear %p %ux%u color %02x%02x%02x%02x\n",
                             reinterpret_cast<void*>(gRenderTargets.curOffscreenAddr), fb.orig_width, fb.orig_height,
                             fill.r, fill.g, fill.b, fill.a);
            }
            if (mRapi->ClearFramebufferColor(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, fill.a / 255.0f)) {
                return;
            }
        }
    }
    // A fill of exactly the native picture is enlarged on all sides so that it still reaches the
    // window's edges after the aspect factor. At a width of 320 it runs from -1024 to 2048, about
    // -2.6 to 2.2 in clip space.
    if (ulx == 0 && uly == 0 && lrx == 4 * w - 4 && lry == 4 * h - 4) {
        ulx = uly = -16 * w / 5;
        lrx = lry = 32 * w / 5;
    }
    // Fill and copy mode include the last pixel, while GfxDrawRectangle takes an exclusive corner.
    // This follows the full-screen test, which compares the corners as the list gave them.
    if (cycle == kCycleFill || cycle == kCycleCopy) {
        lrx += 4;
        lry += 4;
    }
    LoadedVertex* v = &mZsp->loaded_vertices[kRectVertexBase];
    // Copied as it lies in the state: put together from its channels, the four went through the stack and were read
    // back in one load that had to wait for the stores.
    for (int i = 0; i < 4; i++) {
        std::memcpy(&v[i].color, &zdp.fill_color, sizeof(RGBA));
    }
    const uint64_t savedCombine = zdp.combine_mode;
    if (cycle == kCycleFill) {
        // In fill mode the list's combine mode has no say: the vertex colour, set to the fill
        // colour above, is passed on. In the other modes the list's own combiner stays in force.
        zdp.combine_mode = kCombineShade;
    }
    GfxDrawRectangle(ulx, uly, lrx, lry);
    zdp.combine_mode = savedCombine;
}

void Interpreter::ClearDepthRectangle(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    // Triangles still in the batch must be tested against the old depth values, so they are sent
    // before the region is cleared.
    Flush();
    float x = static_cast<float>(ulx) / 4.0f;
    // The added 4 counts the inclusive last pixel, and y is the lower edge, the origin that
    // AdjustVIewportOrScissor is given for the rectangle viewport as well.
    const float y = static_cast<float>(lry + 4) / 4.0f;
    float width = static_cast<float>(lrx - ulx + 4) / 4.0f;
    const float height = static_cast<float>(lry - uly + 4) / 4.0f;
    if (RectAspectApplies()) {
        uint32_t wn = mView.mNativeDimensions.width;
        if (mTargets.mFbActive && mTargets.mActiveFrameBuffer != mTargets.mFrameBuffers.end()) {
            wn = mTargets.mActiveFrameBuffer->second.orig_width;
        }
        const auto half = static_cast<float>(wn / 2);
        const float k = RenderAspectFactor();
        // Scales about the middle of the target, as GfxDrawRectangle does in clip space. With half
        // 160 and a factor of 0.75, x 0 moves to 40 and a width of 320 shrinks to 240.
        x = (x - half) * k + half;
        width *= k;
    }
    XYWidthHeight area;
    area.x = static_cast<int16_t>(x);
    area.y = static_cast<int16_t>(y);
    // Converting a negative float to an unsigned type is undefined, so an inverted rectangle ends
    // up with size 0.
    area.width = static_cast<uint32_t>(std::max(width, 0.0f));
    area.height = static_cast<uint32_t>(std::max(height, 0.0f));
    AdjustVIewportOrScissor(&area);
    mRapi->ClearDepthRegion(area.x, area.y, static_cast<int>(area.width), static_cast<int>(area.height));
}

} // namespace Rastra
