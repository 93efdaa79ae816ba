#pragma once

// Where each kind of mapping keeps its records in the console variables.

namespace Lumo {

// Record key prefixes: a mapping saves its fields under the prefix of its role followed by its mapping id.
inline constexpr const char* BUTTON_MAPPINGS_PREFIX = "gControllers.ButtonMappings.";
inline constexpr const char* AXIS_DIRECTION_MAPPINGS_PREFIX = "gControllers.AxisDirectionMappings.";
inline constexpr const char* GYRO_MAPPINGS_PREFIX = "gControllers.GyroMappings.";
inline constexpr const char* LED_MAPPINGS_PREFIX = "gControllers.LEDMappings.";
inline constexpr const char* RUMBLE_MAPPINGS_PREFIX = "gControllers.RumbleMappings.";

} // namespace Lumo
