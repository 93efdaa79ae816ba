#pragma once

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The audio component's entries in the configuration file; nothing else reads them.
namespace Lumo {

// "sdl", "null", "wasapi" or "coreaudio"; a missing or unknown text means SDL.
inline constexpr ConfigKey<const char*> kConfigAudioBackend{"Window.AudioBackend", ""};
// 1 for 5.1 decoded from stereo, 2 for six channels passed through; anything else is stereo.
inline constexpr ConfigKey<int32_t> kConfigAudioChannelsSetting{"CVars.gAudioChannelsSetting", 3};

} // namespace Lumo
