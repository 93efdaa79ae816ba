#pragma once

// The size and place of the game picture in its GUI window, decided apart from any window so it can be tested.

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <functional>

namespace Lumo {
class ConsoleVariable;
}

// Where the game picture goes in its GUI window, as pure functions of the window's size and the settings, so that
// they can be checked without a window. Sizes are in GUI units unless they say pixels.
namespace Rastra {

struct GameViewportSettings {
    int LowResMode = 0;
    bool Advanced = false;
    bool MatchPixels = false;
    float AspectX = 16.0f;
    float AspectY = 9.0f;
    bool VerticalToggle = false;
    uint32_t VerticalPixels = 480;
    bool PixelPerfect = false;
    bool IgnoreAspectCorrection = false;
    bool NearestUpscale = false;
    bool FitAutomatically = false;
    int Factor = 1;
    bool NeverExceedBounds = true;
    int ExceedBoundsBy = 0;
};

// The settings from their console variables (defaults for the missing ones).
GameViewportSettings ReadGameViewportSettings(const std::function<int(const char*, int)>& getInt,
                                              const std::function<float(const char*, float)>& getFloat);
GameViewportSettings ReadGameViewportSettings(Lumo::ConsoleVariable& cvars);

struct Vec2f {
    float x = 0.0f;
    float y = 0.0f;
};

// The render size for the coming frame and the viewport it records.
struct GameViewportLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    XYWidthHeight viewport;
};

// pos: the "Main Game" window relative to the host window; avail: its content size; internalMul: the resolution
// multiplier; framebufferScale: physical pixels per GUI unit.
GameViewportLayout CalculateGameViewport(Vec2f pos, Vec2f avail, float internalMul, float framebufferScale,
                                         const GameViewportSettings& settings);

// The advanced-resolution rule on a render size, for a viewport of the given size.
void ApplyResolutionRule(uint32_t& width, uint32_t& height, Vec2f avail, const XYWidthHeight& viewport,
                         const GameViewportSettings& settings);

struct PicturePlacement {
    Vec2f pos;
    Vec2f size;
};

// Where the finished picture of renderWidth x renderHeight goes inside a content region of avail.
PicturePlacement PlaceGamePicture(Vec2f avail, uint32_t renderWidth, uint32_t renderHeight, float framebufferScale,
                                  const GameViewportSettings& settings);

// The integer scale factor of a render size in a viewport; at least 1.
int16_t IntegerScaleFactor(const XYWidthHeight& viewport, uint32_t renderWidth, uint32_t renderHeight,
                           const GameViewportSettings& settings);

} // namespace Rastra
