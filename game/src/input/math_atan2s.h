#ifndef GAME_INPUT_MATH_ATAN2S_H
#define GAME_INPUT_MATH_ATAN2S_H

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The angle of (x, y) in 65536 units a turn, from an arctangent table of 1025 entries: 0 along +y, 0x4000 along
 * +x, -0x8000 along -y, -0x4000 along -x. */
s16 MathUtil_Atan2s(f32 y, f32 x);

#ifdef __cplusplus
}
#endif

#endif
