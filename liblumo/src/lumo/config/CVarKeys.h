#pragma once

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The framework's console variables.
namespace Lumo {

// GUI windows: 1 while the window is open (an entry exists only then).
inline constexpr CVarKey<int32_t> kCVarStatsEnabled{"gStatsEnabled", 0};
inline constexpr CVarKey<int32_t> kCVarConsoleEnabled{"gConsoleEnabled", 0};
inline constexpr CVarKey<int32_t> kCVarDeviceEventHandlerOpen{"gOpenWindows.SDLAddRemoveDeviceEventHandler", 0};

// Menus and the console
inline constexpr CVarKey<int32_t> kCVarControlNav{"gControlNav", 0};
inline constexpr CVarKey<int32_t> kCVarSinkEnabled{"gSinkEnabled", 0};
inline constexpr CVarKey<const char*> kCVarOverlayFont{"gOverlayFont", ""};

// Controllers: the block that holds every mapping.
inline constexpr const char* kCVarControllersBlock = "gControllers";

} // namespace Lumo
