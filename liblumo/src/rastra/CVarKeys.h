#pragma once

#include "rastra/backends/BackendCVarKeys.h"

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The renderer's console variables; those the backends read are in backends/BackendCVarKeys.h.
namespace Rastra {

// The GUI window of the display-list debugger: 1 while it is open.
inline constexpr Lumo::CVarKey<int32_t> kCVarGfxDebuggerEnabled{"gGfxDebuggerEnabled", 0};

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
