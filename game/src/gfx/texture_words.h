#ifndef GAME_TEXTURE_WORDS_H
#define GAME_TEXTURE_WORDS_H

/* The words of the texture commands that the 2D layer writes: texel formats, tiles, block loads, texture
 * rectangles, the mode words around them, and the one load sequence that every image, glyph and pattern goes
 * through. */

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"

#include <cstdint>

namespace TextureWords {

// ---- Texel formats and sizes ----
enum Format : uintptr_t { kRgba = 0, kIa = 3, kI = 4 };
enum Size : uintptr_t { k4Bit = 0, k8Bit = 1, k16Bit = 2, k32Bit = 3 };

// ---- Command words ----
using GfxWords::kBranchList;
using GfxWords::kCombine;
using GfxWords::kLoadBlock;
using GfxWords::kLoadSync;
using GfxWords::kPrimColor;
using GfxWords::kSetTile;
using GfxWords::kTextureImage;
using GfxWords::kTileSize;
constexpr uintptr_t kLoadTile = 7;
constexpr uintptr_t kClampST = 2 << 18 | 2 << 8;
// The upper half of texture memory, in 64-bit words, where a second-cycle texture goes.
constexpr uintptr_t kUpperHalf = 0x100;

// ---- Mode words ----
using GfxWords::kTexturePersp;
constexpr uintptr_t kPerspOn = 0x00080000;
using GfxWords::kTextureFilter;
constexpr uintptr_t kFilterPoint = 0;
constexpr uintptr_t kFilterBilinear = 0x00002000;
using GfxWords::kAlphaCompare;
using GfxWords::kTexture;
using GfxWords::kTextureOn;
constexpr uintptr_t kTextureScales = 0xFFFFFFFF;
using GfxWords::kGeometrySet;
using GfxWords::kLightingOff;
constexpr uintptr_t kLighting = 0x00020000;
constexpr uintptr_t kVertex4 = GfxWords::kVertex | 0x4008;
constexpr uintptr_t kTwoTriangles = GfxWords::kTrianglePair | 0x204; // (0, 1, 2) and, in the operand, (0, 2, 3)
constexpr uintptr_t kTwoTrianglesSecond = 0x00000406;

// Colour = texel 0 x the environment colour and alpha = texel 0 alpha x the environment alpha, in both cycles.
constexpr uintptr_t kCombineTexelEnv[2] = {0xFC129A25, 0xFF37FFFF};
// The same in the first cycle; the second passes the combined colour and alpha on.
constexpr uintptr_t kCombineTexelEnvThenCombined[2] = {0xFC129BFF, 0xFFFFFE38};
// Colour = texel 0 x the primitive colour and alpha = texel 0 alpha x the primitive alpha, in both cycles.
constexpr uintptr_t kCombineTexelPrim[2] = {0xFC119623, 0xFF2FFFFF};
// Colour = texel 0 and alpha = texel 0 alpha, in both cycles.
constexpr uintptr_t kCombineTexel[2] = {0xFCFFFFFF, 0xFFFCF279};

constexpr uintptr_t kStepOne = 1024;  // 1.0 in 5.10 fixed point
constexpr uintptr_t kStepFour = 4096; // 4.0, a copy-mode rectangle's horizontal step
constexpr uintptr_t kStepHalf = 512;

inline uintptr_t TextureImage(uintptr_t fmt, uintptr_t size) {
    return kTextureImage | fmt << 21 | size << 19;
}

inline uintptr_t SetTile(uintptr_t fmt, uintptr_t size, uintptr_t line, uintptr_t tmem) {
    return kSetTile | fmt << 21 | size << 19 | (line & 0x1FF) << 9 | (tmem & 0x1FF);
}

// Tile size from (0, 0) to (width - 1, height - 1), in 10.2 fixed point.
inline void AppendTileSize(Gfx** list, uintptr_t tile, s32 width, s32 height) {
    Gfx_Append(list, kTileSize,
               tile << 24 | (static_cast<uintptr_t>(width - 1) * 4 & 0xFFF) << 12 |
                   (static_cast<uintptr_t>(height - 1) * 4 & 0xFFF));
}

// A block load of `units` load-size texels whose rows are `rowWords` 64-bit words long.
inline uintptr_t LoadBlockOperand(u32 units, s32 rowWords) {
    const uintptr_t last = units < 4096 ? units - 1 : 4095;
    const uintptr_t dxt = rowWords < 1 ? 2048 : static_cast<uintptr_t>((2048 + rowWords - 1) / rowWords);
    return kLoadTile << 24 | (last & 0xFFF) << 12 | (dxt & 0xFFF);
}

// How an image's texels are loaded and drawn.
struct TexelKind {
    uintptr_t fmt;
    uintptr_t size;     // as drawn
    uintptr_t loadSize; // 16-bit for the 4- and 8-bit kinds
    s32 bitsPerTexel;
};

constexpr TexelKind kRgba32Texels{kRgba, k32Bit, k32Bit, 32};
constexpr TexelKind kRgba16Texels{kRgba, k16Bit, k16Bit, 16};
constexpr TexelKind kIa16Texels{kIa, k16Bit, k16Bit, 16};
constexpr TexelKind kIa8Texels{kIa, k8Bit, k16Bit, 8};
constexpr TexelKind kI16Texels{kI, k16Bit, k16Bit, 16};
constexpr TexelKind kI8Texels{kI, k8Bit, k16Bit, 8};
constexpr TexelKind kI4Texels{kI, k4Bit, k16Bit, 4};

// Loads loadWidth x height texels at `texture` into texture memory at `tmem` through the load tile and sets
// `tile` up to draw them, clamped in s and t.
inline void AppendImageLoad(Gfx** list, const TexelKind& kind, uintptr_t texture, s32 loadWidth, s32 height,
                            uintptr_t tile, uintptr_t tmem) {
    const u32 texels = static_cast<u32>(loadWidth) * static_cast<u32>(height);
    u32 units = texels;
    if (kind.bitsPerTexel == 8) {
        units = (texels + 1) / 2;
    } else if (kind.bitsPerTexel == 4) {
        units = (texels + 3) / 4;
    }
    const s32 rowWords = loadWidth * kind.bitsPerTexel / 64;
    const s32 lineBits = kind.bitsPerTexel == 32 ? 16 : kind.bitsPerTexel;
    const auto line = static_cast<uintptr_t>((loadWidth * lineBits / 8 + 7) / 8);
    Gfx_Append(list, TextureImage(kind.fmt, kind.loadSize), texture);
    Gfx_Append(list, SetTile(kind.fmt, kind.loadSize, 0, tmem), kLoadTile << 24 | kClampST);
    Gfx_Append(list, kLoadSync, 0);
    Gfx_Append(list, kLoadBlock, LoadBlockOperand(units, rowWords));
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, SetTile(kind.fmt, kind.size, line, tmem), tile << 24 | kClampST);
    AppendTileSize(list, tile, loadWidth, height);
}

// A texture rectangle on tile 0 with corners in quarter pixels, texture origin (s, t) in 10.5 fixed point and
// steps in 5.10.
inline void AppendTexRectQuarters(Gfx** list, s32 left4, s32 top4, s32 right4, s32 bottom4, s32 s, s32 t,
                                  uintptr_t stepS, uintptr_t stepT) {
    auto corner = [](s32 x4, s32 y4) {
        return (static_cast<uintptr_t>(x4) & 0xFFF) << 12 | (static_cast<uintptr_t>(y4) & 0xFFF);
    };
    Gfx_Append(list, GfxWords::kTexRect | corner(right4, bottom4), corner(left4, top4));
    Gfx_Append(list, GfxWords::kTexRectCoords,
               (static_cast<uintptr_t>(s) & 0xFFFF) << 16 | (static_cast<uintptr_t>(t) & 0xFFFF));
    Gfx_Append(list, GfxWords::kTexRectSteps, (stepS & 0xFFFF) << 16 | (stepT & 0xFFFF));
}

// The same with whole-pixel corners and a texture origin in whole texels.
inline void AppendTexRect(Gfx** list, s32 left, s32 top, s32 right, s32 bottom, s32 s, s32 t, uintptr_t stepS,
                          uintptr_t stepT) {
    AppendTexRectQuarters(list, left * 4, top * 4, right * 4, bottom * 4, s * 32, t * 32, stepS, stepT);
}

inline uintptr_t Rgba(s32 r, s32 g, s32 b, s32 a) {
    return (static_cast<uintptr_t>(r) & 0xFF) << 24 | (static_cast<uintptr_t>(g) & 0xFF) << 16 |
           (static_cast<uintptr_t>(b) & 0xFF) << 8 | (static_cast<uintptr_t>(a) & 0xFF);
}

// A call of a list of the game's data, or nothing when the address stands for no list.
inline void AppendGameListCall(Gfx** list, void* prepared) {
    if (reinterpret_cast<uintptr_t>(prepared) >> 32 != 0) {
        Gfx_Append(list, GfxWords::kCallList, reinterpret_cast<uintptr_t>(prepared));
    }
}

} // namespace TextureWords

#endif
