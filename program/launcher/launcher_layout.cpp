/*
 * Computes the launcher's sizes and positions from plain numbers, without touching a window and
 * without keeping anything between calls, so each function can be used alone and in any order.
 */
#include "program/launcher/launcher_layout.h"

#include <algorithm>
#include <cmath>

namespace Port::Launcher {

namespace {

constexpr size_t kSaveLineLimit = 30;
constexpr size_t kSaveLineKept = 27;
constexpr float kSideMargin = 32.0f;
constexpr float kTopMargin = 80.0f;

} // namespace

// The tighter side sets the scale and the other gets equal bars: a 1920 x 1200 viewport and a 540
// high canvas give scale 2, originX 0 and originY 60.
Canvas FitCanvas(float viewportX, float viewportY, float viewportWidth, float viewportHeight, float canvasHeight) {
    Canvas canvas;
    canvas.scale = std::min(viewportWidth / kCanvasWidth, viewportHeight / canvasHeight);
    canvas.originX = viewportX + (viewportWidth - kCanvasWidth * canvas.scale) / 2.0f;
    canvas.originY = viewportY + (viewportHeight - canvasHeight * canvas.scale) / 2.0f;
    return canvas;
}

std::optional<size_t> NearestFontSet(const std::vector<float>& rasterScales, float target) {
    // Keeps the logarithm finite for a zero or negative target. Ratios are compared, not
    // differences: 1.12 picks 1.25 over 1.0, though 1.0 is closer by subtraction.
    target = std::max(target, 0.01f);
    std::optional<size_t> best;
    double bestDistance = 0.0;
    for (size_t i = 0; i < rasterScales.size(); ++i) {
        const double distance = std::fabs(std::log(static_cast<double>(rasterScales[i]) / target));
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::string SaveLine(const std::string& fileName) {
    const std::string line = "Save: " + fileName;
    if (line.size() <= kSaveLineLimit) {
        return line;
    }
    return line.substr(0, kSaveLineKept) + "...";
}

std::optional<WindowSize> LauncherWindowSize(float displayScale, float pixelDensity, std::optional<WindowSize> usable,
                                             float canvasHeight) {
    float scale = displayScale / std::max(pixelDensity, 1.0f);
    if (usable) {
        // Display scale 2, density 1, a usable 1280 x 800 and a 556 high canvas: the bounds are
        // 1.3 and about 1.295, so the window becomes 1243 x 720.
        scale = std::min({scale, (static_cast<float>(usable->width) - kSideMargin) / kCanvasWidth,
                          (static_cast<float>(usable->height) - kTopMargin) / canvasHeight});
    }
    // A usable area smaller than the margins makes the scale negative; written this way the test
    // also catches NaN.
    if (!(scale > 0.0f)) {
        return std::nullopt;
    }
    return WindowSize{static_cast<int>(std::lround(kCanvasWidth * scale)),
                      static_cast<int>(std::lround(canvasHeight * scale))};
}

WindowSize RestoredWindowSize(WindowSize remembered, int aspect) {
    // Without a remembered height the size is returned unchanged. A height of 720 gives a width of
    // 1280 or 960.
    if (remembered.height > 0) {
        remembered.width = aspect == 1 ? remembered.height * 16 / 9 : remembered.height * 4 / 3;
    }
    return remembered;
}

TipAnchor ItemTipAnchor(const ScreenRect& item, const ScreenRect& window, float gap) {
    TipAnchor anchor;
    const float width = window.maxX - window.minX;
    anchor.x = std::clamp((item.minX + item.maxX) / 2.0f, window.minX, window.maxX);
    // In a window from 0 to 960, an item centred at 720 gives pivot 0.75, so a tip 400 wide spans
    // 420 to 820.
    anchor.pivotX = width > 0.0f ? (anchor.x - window.minX) / width : 0.0f;
    const bool above = (item.minY + item.maxY) / 2.0f > (window.minY + window.maxY) / 2.0f;
    anchor.y = above ? item.minY - gap : item.maxY + gap;
    anchor.pivotY = above ? 1.0f : 0.0f;
    return anchor;
}

} // namespace Port::Launcher
