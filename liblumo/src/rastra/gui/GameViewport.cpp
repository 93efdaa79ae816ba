/*
 * Works out how large the game is rendered and where its finished picture sits, from plain numbers
 * and a settings struct, keeping nothing between calls. CalculateGameViewport scales the content
 * size to a render size, records the viewport, lets ApplyResolutionRule reshape the size and gives
 * the low-resolution modes the last word. PlaceGamePicture and IntegerScaleFactor then take a
 * finished render size and relate it to the content region or the viewport.
 */
#include "rastra/gui/GameViewport.h"

#include "rastra/CVarKeys.h"

#include "lumo/config/ConsoleVariable.h"

#include <algorithm>
#include <cmath>

namespace Rastra {

namespace {

// Nearest integer, halves away from zero.
uint32_t R(float v) {
    return static_cast<uint32_t>(std::lround(v));
}

// Drops the fraction towards zero before narrowing to 16 bits: 100.9 becomes 100 and -0.5 becomes
// 0.
int16_t Trunc16(float v) {
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

} // namespace

GameViewportSettings ReadGameViewportSettings(const std::function<int(const char*, int)>& getInt,
                                              const std::function<float(const char*, float)>& getFloat) {
    GameViewportSettings s;
    // Each key carries its own default, which is passed along for the getter to return when the
    // variable is missing.
    const auto readInt = [&getInt](const Lumo::CVarKey<int32_t>& key) { return getInt(key.Name, key.Default); };
    const auto readFloat = [&getFloat](const Lumo::CVarKey<float>& key) { return getFloat(key.Name, key.Default); };
    s.LowResMode = readInt(kCVarLowResMode);
    s.Advanced = readInt(kCVarAdvancedResolution) != 0;
    s.MatchPixels = readInt(kCVarMatchPixels) != 0;
    s.AspectX = readFloat(kCVarAspectRatioX);
    s.AspectY = readFloat(kCVarAspectRatioY);
    s.VerticalToggle = readInt(kCVarVerticalResolutionToggle) != 0;
    s.VerticalPixels = static_cast<uint32_t>(readInt(kCVarVerticalPixelCount));
    s.PixelPerfect = readInt(kCVarPixelPerfectMode) != 0;
    s.IgnoreAspectCorrection = readInt(kCVarIgnoreAspectCorrection) != 0;
    s.NearestUpscale = readInt(kCVarNearestUpscale) != 0;
    s.FitAutomatically = readInt(kCVarFitAutomatically) != 0;
    s.Factor = readInt(kCVarIntegerScaleFactor);
    s.NeverExceedBounds = readInt(kCVarNeverExceedBounds) != 0;
    s.ExceedBoundsBy = readInt(kCVarExceedBoundsBy);
    return s;
}

GameViewportSettings ReadGameViewportSettings(Lumo::ConsoleVariable& cvars) {
    return ReadGameViewportSettings(
        [&cvars](const char* name, int def) { return static_cast<int>(cvars.GetInteger(name, def)); },
        [&cvars](const char* name, float def) { return cvars.GetFloat(name, def); });
}

GameViewportLayout CalculateGameViewport(Vec2f pos, Vec2f avail, float internalMul, float framebufferScale,
                                         const GameViewportSettings& settings) {
    GameViewportLayout out;
    float m = internalMul;
    // With a content size of 800x600, a multiplier of 2 and a scale of 1.5, m is 3 and the render
    // size 2400x1800. A scale of zero or less is ignored.
    if (settings.MatchPixels && framebufferScale > 0.0f) {
        m *= framebufferScale;
    }
    out.width = R(avail.x * m);
    out.height = R(avail.y * m);
    out.viewport.x = Trunc16(pos.x);
    out.viewport.y = Trunc16(pos.y);
    // Widened with their sign, as the record keeps them.
    out.viewport.width = static_cast<uint32_t>(static_cast<int32_t>(Trunc16(avail.x)));
    out.viewport.height = static_cast<uint32_t>(static_cast<int32_t>(Trunc16(avail.y)));
    // This has to run before the switch below, so that modes 1 to 3 override its result.
    if (settings.Advanced) {
        ApplyResolutionRule(out.width, out.height, avail, out.viewport, settings);
    }
    // A window with no height has no aspect to follow; the low-resolution widths are then left alone.
    const bool hasHeight = avail.y > 0.0f;
    switch (settings.LowResMode) {
    case 1:
        out.width = 320;
        out.height = 240;
        break;
    case 2:
        // The width follows the content's aspect and is truncated, not rounded: 1600x900 gives 426
        // here, and 853 in mode 3.
        out.width = hasHeight ? static_cast<uint32_t>(avail.x * 240.0f / avail.y) : out.width;
        out.height = 240;
        break;
    case 3:
        out.width = hasHeight ? static_cast<uint32_t>(avail.x * 480.0f / avail.y) : out.width;
        out.height = 480;
        break;
    default:
        break;
    }
    return out;
}

void ApplyResolutionRule(uint32_t& width, uint32_t& height, Vec2f avail, const XYWidthHeight& viewport,
                         const GameViewportSettings& settings) {
    const float ax = settings.AspectX;
    const float ay = settings.AspectY;
    const uint32_t n = settings.VerticalPixels;
    const bool aspect = ax > 0.0f && ay > 0.0f;
    uint32_t w = width;
    uint32_t h = height;
    if (settings.VerticalToggle) {
        if (aspect) {
            // The row count is fixed and the width follows the requested aspect: 16:9 with 480
            // rows gives 853x480. Without a usable aspect the content's own shape is used instead.
            w = R(ax * static_cast<float>(n) / ay);
        } else if (avail.y > 0.0f) {
            w = R(static_cast<float>(n) * avail.x / avail.y);
        }
        h = n;
    } else if (aspect) {
        // The viewport sizes were widened with their sign, so they are read back as signed before
        // dividing. A zero width yields 0, which makes the test below keep the height.
        const float viewportAspect = viewport.width != 0 ? static_cast<float>(static_cast<int32_t>(viewport.height)) /
                                                               static_cast<float>(static_cast<int32_t>(viewport.width))
                                                         : 0.0f;
        // Ratios are height over width. When the viewport is wider than the requested shape the
        // height is kept and the width derived: 4:3 in 1600x900 has 0.75 > 0.5625, so a height of
        // 900 gives a width of 1200. Otherwise the width is kept: 16:9 in 800x800 turns a width of
        // 800 into a height of 450.
        if (ay / ax > viewportAspect) {
            w = R(ax * static_cast<float>(h) / ay);
        } else {
            h = R(ay * static_cast<float>(w) / ax);
        }
    }
    // Each axis is clamped on its own, so the aspect may be lost at the limits: 16:9 with 120 rows
    // gives 213x120, which ends as 320x240.
    w = std::max(w, 320u);
    h = std::max(h, 240u);
    w = std::min(w, 8096u);
    h = std::min(h, 4320u);
    width = w;
    height = h;
}

PicturePlacement PlaceGamePicture(Vec2f avail, uint32_t renderWidth, uint32_t renderHeight, float framebufferScale,
                                  const GameViewportSettings& settings) {
    const float W = static_cast<float>(renderWidth);
    const float H = static_cast<float>(renderHeight);
    if (settings.Advanced && settings.PixelPerfect && settings.LowResMode != 1 && renderWidth != 0 &&
        renderHeight != 0) {
        // The whole-number scale is found in physical pixels and the result divided back to GUI
        // units. For a 1000x700 region at scale 2 and a 640x480 render, P is 2000x1400 and k is
        // min(3, 2) = 2, so the image is 1280x960 pixels: 640x480 units at (180, 110).
        const float s = framebufferScale > 0.0f ? framebufferScale : 1.0f;
        const Vec2f P{std::floor(avail.x * s + 0.5f), std::floor(avail.y * s + 0.5f)};
        const int k = static_cast<int>(std::min(std::floor(P.x / W), std::floor(P.y / H)));
        // A render larger than the region gives k = 0 and falls through to the placements below.
        if (k > 0) {
            const Vec2f image{W * static_cast<float>(k), H * static_cast<float>(k)};
            return {{std::floor((P.x - image.x) * 0.5f) / s, std::floor((P.y - image.y) * 0.5f) / s},
                    {image.x / s, image.y / s}};
        }
    }
    if (settings.LowResMode == 1) {
        // A 4:3 picture at full height, centred sideways: 1600x900 gives a width of 1200 at x =
        // 200. In a region narrower than 4:3 x turns negative and both sides stick out.
        const float width = 320.0f * avail.y / 240.0f;
        return {{std::floor(avail.x * 0.5f - 0.5f * width), 0.0f}, {width, avail.y}};
    }
    if (settings.Advanced && !settings.IgnoreAspectCorrection && renderWidth != 0 && renderHeight != 0) {
        // sw is the width at full height and sh the height at full width. A negative margin means
        // that axis would overflow, so it is filled instead: 640x480 in 1600x900 gives margins 200
        // and -150, hence 1200x900 at (200, 0).
        const float sw = avail.y * W / H;
        const float sh = avail.x * H / W;
        const float px = std::floor(0.5f * avail.x - 0.5f * sw);
        const float py = std::floor(0.5f * avail.y - 0.5f * sh);
        return {{std::max(0.0f, px), std::max(0.0f, py)}, {px < 0.0f ? avail.x : sw, py < 0.0f ? avail.y : sh}};
    }
    return {{0.0f, 0.0f}, avail};
}

int16_t IntegerScaleFactor(const XYWidthHeight& viewport, uint32_t renderWidth, uint32_t renderHeight,
                           const GameViewportSettings& settings) {
    // Guards the divisions below; a zero size has no meaningful factor.
    if (renderWidth == 0 || renderHeight == 0 || viewport.width == 0) {
        return 1;
    }
    // The tighter axis decides: 320x240 in a 1920x1080 viewport is relatively taller, so the
    // factor is 1080 / 240 = 4, although the width would allow 6.
    const bool taller = static_cast<float>(renderHeight) / static_cast<float>(renderWidth) >
                        static_cast<float>(viewport.height) / static_cast<float>(viewport.width);
    const uint32_t fitted = taller ? viewport.height / renderHeight : viewport.width / renderWidth;
    int32_t f = 0;
    if (settings.FitAutomatically) {
        // The offset is added after fitting, so a positive one deliberately passes the bounds: 4
        // with an offset of 1 gives 5.
        f = static_cast<int32_t>(fitted) + settings.ExceedBoundsBy;
    } else {
        f = static_cast<int16_t>(settings.Factor);
        // Compared unsigned: a negative request counts as too large and becomes the fitted factor.
        if (settings.NeverExceedBounds && fitted < static_cast<uint32_t>(f)) {
            f = static_cast<int32_t>(fitted);
        }
    }
    const auto result = static_cast<int16_t>(f);
    return result < 2 ? int16_t{1} : result;
}

} // namespace Rastra
