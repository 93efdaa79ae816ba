#pragma once

#include "lumo/config/SettingKey.h"
#include "lumo/window/WindowTypes.h"

#include <cstdint>

// The window's entries in the configuration file.
namespace Lumo {

inline constexpr ConfigKey<int32_t> kConfigWindowBackendId{"Window.Backend.Id", WINDOW_BACKEND_NONE};
inline constexpr ConfigKey<const char*> kConfigWindowBackendName{"Window.Backend.Name", ""};
inline constexpr ConfigKey<int32_t> kConfigWindowWidth{"Window.Width", 640};
inline constexpr ConfigKey<int32_t> kConfigWindowHeight{"Window.Height", 480};
inline constexpr ConfigKey<int32_t> kConfigWindowPositionX{"Window.PositionX", 100};
inline constexpr ConfigKey<int32_t> kConfigWindowPositionY{"Window.PositionY", 100};
inline constexpr ConfigKey<bool> kConfigFullscreenEnabled{"Window.Fullscreen.Enabled", false};
// The size of the fullscreen window; a handheld in game mode starts at 1280 x 800 instead.
inline constexpr ConfigKey<int32_t> kConfigFullscreenWidth{"Window.Fullscreen.Width", 1920};
inline constexpr ConfigKey<int32_t> kConfigFullscreenHeight{"Window.Fullscreen.Height", 1080};

} // namespace Lumo
