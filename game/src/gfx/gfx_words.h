#ifndef GAME_GFX_WORDS_H
#define GAME_GFX_WORDS_H

/* The command words that the frame code writes into native display lists. */

#include "liblumo/libhexos/hexos_types.h"

#include <cstdint>

namespace GfxWords {

// ---- Synchronisation and the end of a list ----
constexpr uintptr_t kPipeSync = 0xE7000000;
constexpr uintptr_t kFullSync = 0xE9000000;
constexpr uintptr_t kEndList = 0xDF000000;
constexpr uintptr_t kCallList = 0xDE000000;

// ---- Other modes ----
constexpr uintptr_t kRenderMode = 0xE200001C;
constexpr uintptr_t kOpaqueSurface = 0x0F0A4000;
constexpr uintptr_t kDepthSourcePixel = 0xE2001D00;
constexpr uintptr_t kCycleType = 0xE3000A01;
constexpr uintptr_t kCycleOne = 0;
constexpr uintptr_t kCycleFill = 0x00300000;

// ---- Images, colours and rectangles ----
constexpr uintptr_t kColorImage = 0xFF000000;
constexpr uintptr_t kDepthImage = 0xFE000000;
constexpr uintptr_t kScissor = 0xED000000;
constexpr uintptr_t kFillColor = 0xF7000000;
constexpr uintptr_t kFillRect = 0xF6000000;
constexpr uintptr_t kEnvColor = 0xFB000000;
constexpr uintptr_t kTexRect = 0xE4000000;
constexpr uintptr_t kTexRectCoords = 0xE1000000;
constexpr uintptr_t kTexRectSteps = 0xF1000000;
constexpr uintptr_t kFarthestDepth = 0xFFFCFFFC;

// ---- Geometry ----
constexpr uintptr_t kLoadModelView = 0xDA380003;
constexpr uintptr_t kLoadProjection = 0xDA380007;
constexpr uintptr_t kPushAndLoadModelView = 0xDA380002;
constexpr uintptr_t kPushAndMultiplyModelView = 0xDA380000;
// With the bytes to pop as operand: 64 for one matrix.
constexpr uintptr_t kPopModelView = 0xD8380002;
constexpr uintptr_t kOneMatrixBytes = 64;
constexpr uintptr_t kSetSegment14 = 0xDB060038;
constexpr uintptr_t kPerspNorm = 0xDB0E0000;
constexpr uintptr_t kViewport = 0xDC080008;

// A corner in 10.2 fixed point as rectangle and scissor commands take it: x at bit 14, y at bit 2.
inline uintptr_t Corner(s32 x, s32 y) {
    return (static_cast<uintptr_t>(x) & 0x3FF) << 14 | (static_cast<uintptr_t>(y) & 0x3FF) << 2;
}

// A 16-bit colour in both halves of a fill-colour word.
inline uintptr_t FillWord(u16 colour) {
    return static_cast<uintptr_t>(colour) << 16 | colour;
}

} // namespace GfxWords

#endif
