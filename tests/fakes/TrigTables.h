#pragma once

// The sine and arctangent tables the game lifts from the ROM, computed from the host's maths: tests that turn
// angles fill them, and clear them again so no later test reads a table it did not fill.

#include "game/math/vector_math.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace TrigTables {

inline void Fill() {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    for (int i = 0; i < 5120; i++) {
        gSineTable[i] = static_cast<f32>(std::sin(kTurn * i / 4096.0));
    }
    for (int i = 0; i < 1036; i++) {
        gArctanTable[i] = static_cast<u16>(std::lround(std::atan(i / 1024.0) * 65536.0 / kTurn));
    }
}

inline void Clear() {
    std::fill(std::begin(gSineTable), std::end(gSineTable), 0.0f);
    std::fill(std::begin(gArctanTable), std::end(gArctanTable), u16{0});
}

} // namespace TrigTables
