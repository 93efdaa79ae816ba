#pragma once

// The launcher's geometry: a fixed design canvas scaled uniformly into the window and centred, the font set that
// suits the scale, and the window sizes at the start and the end of a shown run.

#include <optional>
#include <string>
#include <vector>

namespace Port::Launcher {

inline constexpr float kCanvasWidth = 960.0f;
inline constexpr float kCanvasHeight = 556.0f;
inline constexpr float kHandheldCanvasHeight = 540.0f;

struct Canvas {
    float scale = 1.0f;   // screen points per canvas unit
    float originX = 0.0f; // screen position of the canvas's top-left corner
    float originY = 0.0f;
};
Canvas FitCanvas(float viewportX, float viewportY, float viewportWidth, float viewportHeight, float canvasHeight);

// The index of the raster scale nearest to `target` on a logarithmic scale (the earlier on a tie); none for an
// empty list.
std::optional<size_t> NearestFontSet(const std::vector<float>& rasterScales, float target);

// "Save: " and the file name; a line over 30 characters shows its first 27 and "...".
std::string SaveLine(const std::string& fileName);

// The launcher window's size for a display: scale = display scale / pixel density (a density below 1 counts as 1),
// bounded by the usable area less margins when it is known. None when the scale is not positive.
struct WindowSize {
    int width = 0;
    int height = 0;
};
std::optional<WindowSize> LauncherWindowSize(float displayScale, float pixelDensity, std::optional<WindowSize> usable,
                                             float canvasHeight);
// The game's window after the launcher: the remembered height, the width from the chosen shape.
WindowSize RestoredWindowSize(WindowSize remembered, int aspect);

// A rectangle on the screen.
struct ScreenRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};
// Where an item's tip goes, as ImGui's SetNextWindowPos takes it: a point and the tip's pivot on it. The tip sits
// `gap` above the item when the item lies in the lower half of `window`, else `gap` below it, so it never covers
// the item; across, the pivot follows the item's centre through the window, so that a tip no wider than the window
// lies inside it, whatever its width. The tip must not be taller than the room on its side.
struct TipAnchor {
    float x = 0.0f;
    float y = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
};
TipAnchor ItemTipAnchor(const ScreenRect& item, const ScreenRect& window, float gap);

} // namespace Port::Launcher
