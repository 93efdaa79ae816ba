#pragma once

// Small value types and backend ids shared by the window and its users.

#include <cstdint>

namespace Lumo {

// Values exchanged with the window's operations.

// A point in pixels.
struct Coords {
    int32_t x;
    int32_t y;
    bool operator==(const Coords&) const = default;
};

// Mouse-wheel motion.
struct CoordsF {
    float x;
    float y;
};

struct WindowRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

// Backend ids stored by the window (a plain int32); -1 stands for none.
inline constexpr int32_t WINDOW_BACKEND_NONE = -1;

} // namespace Lumo
