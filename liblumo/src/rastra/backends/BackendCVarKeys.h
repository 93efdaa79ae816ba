/*
 * Ties console variable names to a value type and a default, so that code reading a setting
 * through its key agrees on all three.
 */
#pragma once

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The console variables that the window and rendering backends read.
namespace Rastra {

// Presentation
inline constexpr Lumo::CVarKey<int32_t> kCVarVsyncEnabled{"gVsyncEnabled", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarSdlWindowedFullscreen{"gSdlWindowedFullscreen", 0};
inline constexpr Lumo::CVarKey<int32_t> kCVarAllowBackgroundInputs{"gAllowBackgroundInputs", 1};

// Rendering
inline constexpr Lumo::CVarKey<float> kCVarInternalResolution{"gInternalResolution", 1.0f};
inline constexpr Lumo::CVarKey<int32_t> kCVarMsaaValue{"gMSAAValue", 1};
inline constexpr Lumo::CVarKey<int32_t> kCVarZFightingMode{"gZFightingMode", 0};
// The default 0 is the number of FilteringMode::FILTER_THREE_POINT.
inline constexpr Lumo::CVarKey<int32_t> kCVarTextureFilter{"gTextureFilter", 0};

} // namespace Rastra
