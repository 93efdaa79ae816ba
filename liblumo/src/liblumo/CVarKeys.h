#pragma once

#include "lumo/config/SettingKey.h"

#include <cstdint>

// The console variables of the console-specific framework parts.
namespace Vessa {

// Frames by which a controller's reports are held back, to try out input lag.
inline constexpr Lumo::CVarKey<int32_t> kCVarSimulatedInputLag{"gSimulatedInputLag", 0};

} // namespace Vessa
