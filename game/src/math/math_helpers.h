#ifndef GAME_MATH_HELPERS_H
#define GAME_MATH_HELPERS_H

// Helpers the game's math modules share with the code that places, moves and draws: table-driven sine and cosine of
// 16-bit angles and the float-to-integer truncation the console's conversions come down to.

#include "game/math/vector_math.h"

#include <cmath>
#include <cstdint>

namespace GameMath {

// 4096 steps a turn: the low four bits of an angle are dropped.
inline f32 Sin(u16 angle) {
    return gSineTable[angle >> 4];
}

inline f32 Cos(u16 angle) {
    return gCosineTable[angle >> 4];
}

// Truncation toward 0; NaN and values outside the 32-bit range give the host's "integer indefinite" 0x80000000
// (a plain cast would be undefined there).
inline s32 TruncS32(f32 value) {
    return value >= -0x1p31f && value < 0x1p31f ? static_cast<s32>(value) : INT32_MIN;
}

inline f32 Length(f32 x, f32 y, f32 z) {
    return sqrtf(x * x + y * y + z * z);
}

} // namespace GameMath

#endif
