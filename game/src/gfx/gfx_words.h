#ifndef GAME_GFX_WORDS_H
#define GAME_GFX_WORDS_H

/* The command words that the frame code writes into native display lists: every opcode word has its one home
 * here, and the headers of the layers that write lists bring them in from here. */

#include "liblumo/libhexos/hexos_types.h"

#include <cstdint>

namespace GfxWords {

// ---- Synchronisation and the end of a list ----
constexpr uintptr_t kPipeSync = 0xE7000000;
constexpr uintptr_t kFullSync = 0xE9000000;
constexpr uintptr_t kEndList = 0xDF000000;
constexpr uintptr_t kCallList = 0xDE000000;
constexpr uintptr_t kBranchList = 0xDE010000;
constexpr uintptr_t kLoadSync = 0xE6000000;
constexpr uintptr_t kTileSync = 0xE8000000;

// ---- Other modes ----
constexpr uintptr_t kRenderMode = 0xE200001C;
constexpr uintptr_t kOpaqueSurface = 0x0F0A4000;
constexpr uintptr_t kDepthSourcePixel = 0xE2001D00;
constexpr uintptr_t kCycleType = 0xE3000A01;
constexpr uintptr_t kPipelineMode = 0xE3000800; // 1 << 23: one primitive at a time; 0: pipelined
constexpr uintptr_t kCycleOne = 0;
constexpr uintptr_t kCycleFill = 0x00300000;
constexpr uintptr_t kTexturePersp = 0xE3000C00;
constexpr uintptr_t kTextureLut = 0xE3001001;
constexpr uintptr_t kTextureFilter = 0xE3001201;
constexpr uintptr_t kTextureConvert = 0xE3001402;
constexpr uintptr_t kTextureLodTile = 0xE3000F00;
constexpr uintptr_t kTextureDetailClamp = 0xE3000D01;
constexpr uintptr_t kCombineKeyOff = 0xE3001700;
constexpr uintptr_t kColorDitherMagicSquare = 0xE3001801;
constexpr uintptr_t kAlphaDitherPattern = 0xE3001A01;
constexpr uintptr_t kAlphaCompare = 0xE2001E01;
constexpr uintptr_t kGeometryMode = 0xD9000000;
// Clears no geometry-mode bit: the operand holds the bits to set.
constexpr uintptr_t kGeometrySet = 0xD9FFFFFF;
constexpr uintptr_t kClearDepthAndLighting = 0xD9FDFFFE;
constexpr uintptr_t kLightingOff = 0xD9FDFFFF;
constexpr uintptr_t kDepthOff = 0xD9FFFFFE;
constexpr uintptr_t kClearTextureGen = 0xD9FBFFFF;
constexpr uintptr_t kClearTextureGenLinear = 0xD9F7FFFF;
constexpr uintptr_t kClearCullBack = 0xD9FFFBFF;

// ---- Images, colours and rectangles ----
constexpr uintptr_t kColorImage = 0xFF000000;
constexpr uintptr_t kDepthImage = 0xFE000000;
constexpr uintptr_t kScissor = 0xED000000;
constexpr uintptr_t kFillColor = 0xF7000000;
constexpr uintptr_t kFillRect = 0xF6000000;
constexpr uintptr_t kEnvColor = 0xFB000000;
constexpr uintptr_t kPrimColor = 0xFA000000;
constexpr uintptr_t kBlendColor = 0xF9000000;
constexpr uintptr_t kFogColor = 0xF8000000;
constexpr uintptr_t kCombine = 0xFC000000;
constexpr uintptr_t kTexRect = 0xE4000000;
constexpr uintptr_t kTexRectCoords = 0xE1000000;
constexpr uintptr_t kTexRectSteps = 0xF1000000;
constexpr uintptr_t kFarthestDepth = 0xFFFCFFFC;

// ---- Textures ----
constexpr uintptr_t kTextureImage = 0xFD000000;
constexpr uintptr_t kSetTile = 0xF5000000;
constexpr uintptr_t kLoadBlock = 0xF3000000;
// The command; the tile that loads go through is TextureWords::kLoadTile.
constexpr uintptr_t kLoadTileWord = 0xF4000000;
constexpr uintptr_t kTileSize = 0xF2000000;
constexpr uintptr_t kLoadTlut = 0xF0000000;
constexpr uintptr_t kTexture = 0xD7000000;
constexpr uintptr_t kTextureOn = 0xD7000002;

// ---- Geometry ----
constexpr uintptr_t kLoadModelView = 0xDA380003;
constexpr uintptr_t kLoadProjection = 0xDA380007;
constexpr uintptr_t kPushAndLoadModelView = 0xDA380002;
constexpr uintptr_t kPushAndMultiplyModelView = 0xDA380000;
constexpr uintptr_t kMultiplyProjection = 0xDA380005;
// With the bytes to pop as operand: 64 for one matrix.
constexpr uintptr_t kPopModelView = 0xD8380002;
constexpr uintptr_t kOneMatrixBytes = 64;
constexpr uintptr_t kSetSegment14 = 0xDB060038;
constexpr uintptr_t kSetSegment15 = 0xDB06003C;
constexpr uintptr_t kVertex = 0x01000000;
constexpr uintptr_t kTrianglePair = 0x06000000;
constexpr uintptr_t kPerspNorm = 0xDB0E0000;
constexpr uintptr_t kFog = 0xDB080000;
constexpr uintptr_t kLightCount = 0xDB020000;
constexpr uintptr_t kViewport = 0xDC080008;
constexpr uintptr_t kLookAtX = 0xDC08000A;
constexpr uintptr_t kLookAtY = 0xDC08030A;
constexpr uintptr_t kLoadLight0 = 0xDC08060A;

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
