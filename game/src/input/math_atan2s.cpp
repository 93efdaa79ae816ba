/*
 * Finds a 16-bit angle by folding each octant onto a table of arctangents for ratios 0 to 1, then
 * adding or subtracting the result from the nearest axis. The table is built at the first lookup
 * and only read afterwards.
 */
#include "input/math_atan2s.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kArctanSteps = 1024;

// atan(i / 1024) in 65536 units a turn, for i = 0 to 1024.
const std::array<u16, kArctanSteps + 1>& ArctanTable() {
    static const std::array<u16, kArctanSteps + 1> table = [] {
        std::array<u16, kArctanSteps + 1> values{};
        for (int i = 0; i <= kArctanSteps; i++) {
            const double angle = std::atan(static_cast<double>(i) / kArctanSteps);
            values[static_cast<size_t>(i)] = static_cast<u16>(std::lround(angle * 65536.0 / (2.0 * std::numbers::pi)));
        }
        return values;
    }();
    return table;
}

// atan(small / large) for 0 <= small <= large.
s32 Arctan(f32 small, f32 large) {
    // Reached only for the origin, which therefore gives angle 0.
    if (large == 0.0f) {
        return 0;
    }
    const s32 index = static_cast<s32>(small / large * kArctanSteps + 0.5f);
    return ArctanTable()[static_cast<size_t>(index < 0 ? 0 : (index > kArctanSteps ? kArctanSteps : index))];
}

} // namespace

// Weak: the game's math module may carry its own copy of the same function.
extern "C" __attribute__((weak)) s16 MathUtil_Atan2s(f32 y, f32 x) {
    s32 angle;
    if (x >= 0.0f) {
        if (y >= 0.0f) {
            // The smaller coordinate is the dividend, keeping the ratio within the table: x = y
            // reads 0x2000.
            angle = y >= x ? Arctan(x, y) : 0x4000 - Arctan(y, x);
        } else {
            y = -y;
            angle = y < x ? 0x4000 + Arctan(y, x) : 0x8000 - Arctan(x, y);
        }
    } else {
        x = -x;
        if (y < 0.0f) {
            y = -y;
            angle = y >= x ? -0x8000 + Arctan(x, y) : -0x4000 - Arctan(y, x);
        } else {
            angle = y < x ? -0x4000 + Arctan(y, x) : -Arctan(x, y);
        }
    }
    // Wraps 0x8000, the result for x = 0 and negative y, to -0x8000.
    return static_cast<s16>(static_cast<u16>(angle));
}
