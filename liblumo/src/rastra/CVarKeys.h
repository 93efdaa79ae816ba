#pragma once

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The renderer's console variables.
namespace Rastra {

// Presentation
inline constexpr Lumo::CVarKey<int32_t> kCVarVsyncEnabled{"gVsyncEnabled", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarSdlWindowedFullscreen{"gSdlWindowedFullscreen", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarAllowBackgroundInputs{"gAllowBackgroundInputs", 1};
// The GUI window of the display-list debugger: 1 while it is open.
inline constexpr Lumo::CVarKey<int32_t> kCVarGfxDebuggerEnabled{"gGfxDebuggerEnabled", 0};

// Rendering
inline constexpr Lumo::CVarKey<float> kCVarInternalResolution{"gInternalResolution", 1.0f};
inline constexpr Lumo::CVarKey<int32_t> kCVarMsaaValue{"gMSAAValue", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarZFightingMode{"gZFightingMode", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarTextureFilter{"gTextureFilter", 0};

// The game viewport
inline constexpr Lumo::CVarKey<int32_t> kCVarLowResMode{"gLowResMode", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarAdvancedResolution{"gAdvancedResolution.Enabled", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarMatchPixels{"gAdvancedResolution.MatchPixels", 0};
// Read as floats; the port stores integers here, which a float read never sees (the viewport keeps 16:9).
inline constexpr Lumo::CVarKey<float> kCVarAspectRatioX{"gAdvancedResolution.AspectRatioX", 16.0f};
inline constexpr Lumo::CVarKey<float> kCVarAspectRatioY{"gAdvancedResolution.AspectRatioY", 9.0f};
inline constexpr Lumo::CVarKey<int32_t> kCVarVerticalResolutionToggle{"gAdvancedResolution.VerticalResolutionToggle",
                                                                      0};
inline constexpr Lumo::CVarKey<int32_t> kCVarVerticalPixelCount{"gAdvancedResolution.VerticalPixelCount", 480};
inline constexpr Lumo::CVarKey<int32_t> kCVarPixelPerfectMode{"gAdvancedResolution.PixelPerfectMode", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarIgnoreAspectCorrection{"gAdvancedResolution.IgnoreAspectCorrection", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarNearestUpscale{"gAdvancedResolution.NearestUpscale", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarFitAutomatically{"gAdvancedResolution.IntegerScale.FitAutomatically", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarIntegerScaleFactor{"gAdvancedResolution.IntegerScale.Factor", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarNeverExceedBounds{"gAdvancedResolution.IntegerScale.NeverExceedBounds", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarExceedBoundsBy{"gAdvancedResolution.IntegerScale.ExceedBoundsBy", 0};

} // namespace Rastra
