#pragma once

// The icons that stand in for arrows and signs in the displayed names of gamepad inputs.

namespace Lumo {

// Icon-font glyphs (merged into the GUI font) used in the names of gamepad inputs, as UTF-8.
inline constexpr const char* ICON_ARROW_LEFT = "\xef\x81\xa0";  // U+F060
inline constexpr const char* ICON_ARROW_RIGHT = "\xef\x81\xa1"; // U+F061
inline constexpr const char* ICON_ARROW_UP = "\xef\x81\xa2";    // U+F062
inline constexpr const char* ICON_ARROW_DOWN = "\xef\x81\xa3";  // U+F063
inline constexpr const char* ICON_PLUS = "\xef\x81\xa7";        // U+F067
inline constexpr const char* ICON_MINUS = "\xef\x81\xa8";       // U+F068
inline constexpr const char* ICON_BARS = "\xef\x83\x89";        // U+F0C9

} // namespace Lumo
