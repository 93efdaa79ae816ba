/*
 * Appends commands to the shared display list that draw images, a repeating background pattern,
 * and the panels, borders and gauges of the interface. An image is loaded on tile 0 and then shown
 * by a textured rectangle, so each load replaces the previous picture there. The plain image
 * functions leave the render state to their caller, while most panel and gauge functions call a
 * small state list first and D_80060398 at the end. Commands take effect in the order they are
 * appended, so a state change must precede the rectangles that rely on it.
 */
#include "game/ui/ui_graphics.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/math/matrix.h"
#include "game/runtime/display_state.h"
#include "gu/gu.h"
#include "port/gfx/gfx_translate.h"

#include <algorithm>

using namespace TextureWords;

namespace {

constexpr uintptr_t kPatternAddress = 0x02000000;
constexpr s32 kPatternSize = 128;
constexpr s32 kPatternRows = 16;
constexpr s32 kPatternScreenWidth = 640;
constexpr uintptr_t kWholeScreenScissor = 0x00A00780; // (640, 480) in 10.2 fixed point
constexpr uintptr_t kPatternBlockLoad = 0x073FF080;

// Loads a whole image on render tile 0 at the start of texture memory.
void LoadUiImage(const u8* texture, const TexelKind& kind, s32 loadWidth, s32 height) {
    AppendImageLoad(&gGfxBuffer.displayListHead, kind, reinterpret_cast<uintptr_t>(texture), loadWidth, height, 0, 0);
}

// In copy mode the right and bottom edges are themselves drawn, and the horizontal step counts
// four pixels at a time. A width of 32 at x 10 therefore ends at 41 in copy mode and at 42
// otherwise.
void DrawUiImageRect(s32 x, s32 y, s32 width, s32 height, s32 mode) {
    const bool copy = mode == GFX_CYCLE_COPY;
    const s32 inset = copy ? 1 : 0;
    AppendTexRect(&gGfxBuffer.displayListHead, x, y, x + width - inset, y + height - inset, 0, 0,
                  copy ? kStepFour : kStepOne, kStepOne);
}

// loadWidth is the width of a stored row, drawWidth what appears on screen. mode only shapes the
// rectangle; the caller must already have set the matching cycle type.
void DrawUiImage(const TexelKind& kind, s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    LoadUiImage(texture, kind, loadWidth, height);
    DrawUiImageRect(x, y, drawWidth, height, mode);
}

// The % operator keeps the sign of the dividend, so a negative position needs the correction: -5
// with divisor 128 gives 123, which continues the pattern left of or above the screen.
s32 PatternModulo(s32 value, s32 divisor) {
    const s32 m = value % divisor;
    return m < 0 ? m + divisor : m;
}

// The 16 pattern rows from row y mod 128, on tile 0.
void LoadPatternRows(s32 y) {
    // One byte per pixel and 128 pixels per row: y = 40 starts 5120 bytes in, at 0x02001400.
    const uintptr_t rows = kPatternAddress + static_cast<uintptr_t>(PatternModulo(y, kPatternSize)) * kPatternSize;
    Gfx_Append(&gGfxBuffer.displayListHead, TextureImage(kI, k16Bit), rows);
    // The block is loaded as 16-bit texels and afterwards described again as 8-bit ones for
    // drawing; the bytes in texture memory are the same. The syncs keep the load and the new tile
    // settings from disturbing drawing still under way.
    Gfx_Append(&gGfxBuffer.displayListHead, SetTile(kI, k16Bit, 0, 0), kLoadTile << 24);
    Gfx_Append(&gGfxBuffer.displayListHead, kLoadSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kLoadBlock, kPatternBlockLoad);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, SetTile(kI, k8Bit, kPatternSize / 8, 0), 0);
    AppendTileSize(&gGfxBuffer.displayListHead, 0, kPatternSize, kPatternRows);
}

// Sets up the state that the spans and bands rely on; the tint travels as the environment colour
// with full alpha. The scissor is opened to the whole screen, replacing whatever the caller had.
void BeginPatternFill(s32 r, s32 g, s32 b) {
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
    Gfx_Append(&gGfxBuffer.displayListHead, kCombineTexelEnv[0], kCombineTexelEnv[1]);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kScissor, kWholeScreenScissor);
    Gfx_Append(&gGfxBuffer.displayListHead, kTexturePersp, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kEnvColor, Rgba(r, g, b, 255));
}

// Switches only perspective correction back on; the scissor, combiner, render mode and environment
// colour stay as the fill set them.
void EndPatternFill() {
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kTexturePersp, kPerspOn);
}

} // namespace

extern "C" {

// This function and the six after it differ only in the texel kind, which must match how the
// texture is stored.
void Gfx_DrawTextureRgba32(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kRgba32Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureRgba16(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kRgba16Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureIa16(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kIa16Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureIa8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kIa8Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureI16(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kI16Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureI8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kI8Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureI4(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    DrawUiImage(kI4Texels, x, y, drawWidth, height, texture, loadWidth, mode);
}

void Gfx_DrawTextureRgba16Rect(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    LoadUiImage(texture, kRgba16Texels, loadWidth, height);
    const s32 stepX = mode == GFX_CYCLE_COPY ? static_cast<s32>(kStepFour) : static_cast<s32>(kStepOne);
    // Gfx_DrawTexturedRect is given the last pixel's position, so 1 is taken off in both modes,
    // unlike in DrawUiImageRect.
    Gfx_DrawTexturedRect(x, y, x + drawWidth - 1, y + height - 1, stepX, static_cast<s32>(kStepOne), mode);
}

void Gfx_DrawTextureRgba16Ia8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, u8* second, s32 loadWidth,
                              s32 mode) {
    LoadUiImage(texture, kRgba16Texels, loadWidth, height);
    // The second picture goes on tile 1 in the upper half of texture memory, so the first must fit
    // in the lower half. Its texels are loaded as 8-bit intensity.
    AppendImageLoad(&gGfxBuffer.displayListHead, kI8Texels, reinterpret_cast<uintptr_t>(second), loadWidth, height, 1,
                    kUpperHalf);
    DrawUiImageRect(x, y, drawWidth, height, mode);
}

// Shows again what an earlier call left on tile 0, without the cost of a new load; any load in
// between changes the picture.
void Gfx_DrawLoadedTextureRect(s32 x, s32 y, s32 width, s32 height, s32 mode) {
    DrawUiImageRect(x, y, width, height, mode);
}

// Cuts the span at multiples of 128 so that the pattern stays fixed to the screen and neighbouring
// spans join. x = 100 with width 200 gives 100 to 128, starting at texel 100, then 128 to 256 and
// 256 to 300. height must not exceed the 16 rows that are loaded.
void Gfx_DrawPatternSpan(s32 x, s32 y, s32 width, s32 height) {
    LoadPatternRows(y);
    const s32 right = x + width;
    s32 at = x;
    const s32 d = PatternModulo(x, kPatternSize);
    if (d != 0 && width > 0) {
        // Never past the span's right edge, even when it ends before the next grid line.
        const s32 end = std::min(at - d + kPatternSize, right);
        AppendTexRect(&gGfxBuffer.displayListHead, at, y, end, y + height, d, 0, kStepOne, kStepOne);
        at = end;
    }
    while (right - at >= kPatternSize) {
        AppendTexRect(&gGfxBuffer.displayListHead, at, y, at + kPatternSize, y + height, 0, 0, kStepOne, kStepOne);
        at += kPatternSize;
    }
    if (right > at) {
        AppendTexRect(&gGfxBuffer.displayListHead, at, y, right, y + height, 0, 0, kStepOne, kStepOne);
    }
}

// Five rectangles of 128 pixels fill the 640 of the screen. The state must come from
// BeginPatternFill.
void Gfx_DrawPatternBand(s32 y) {
    LoadPatternRows(y);
    for (s32 x = 0; x < kPatternScreenWidth; x += kPatternSize) {
        AppendTexRect(&gGfxBuffer.displayListHead, x, y, x + kPatternSize, y + kPatternRows, 0, 0, kStepOne, kStepOne);
    }
}

void Gfx_DrawPatternRect(s32 x, s32 y, s32 width, s32 height, s32 r, s32 g, s32 b) {
    BeginPatternFill(r, g, b);
    s32 at = y;
    s32 left = height;
    // A first short piece reaches the next multiple of 16, and whole pieces follow. y = 10 with
    // height 40 gives 6, 16, 16 and 2 rows. Cutting there also keeps the drawn rows within the
    // 128-row pattern, since no piece crosses its end.
    if (PatternModulo(at, kPatternRows) != 0 && left > 0) {
        const s32 rows = std::min(kPatternRows - PatternModulo(at, kPatternRows), left);
        Gfx_DrawPatternSpan(x, at, width, rows);
        at += rows;
        left -= rows;
    }
    while (left >= kPatternRows) {
        Gfx_DrawPatternSpan(x, at, width, kPatternRows);
        at += kPatternRows;
        left -= kPatternRows;
    }
    if (left > 0) {
        Gfx_DrawPatternSpan(x, at, width, left);
    }
    EndPatternFill();
}

void Gfx_DrawPatternRows(s32 firstRow, s32 lastRow, s32 r, s32 g, s32 b) {
    BeginPatternFill(r, g, b);
    // Both bounds become even, and bands are drawn whole, so the last one can pass the end: rows 5
    // to 31 give bands at 4 and 20, the second reaching row 35.
    const s32 end = (lastRow + 1) & ~1;
    for (s32 y = firstRow & ~1; y < end; y += kPatternRows) {
        Gfx_DrawPatternBand(y);
    }
    EndPatternFill();
}

} // extern "C"

// Panels, frames and bars.

// One named namespace for the whole block: its words and helpers stay apart from those of the other files of a
// unity batch, and the C functions defined inside it are still the global ones that the header declares.
namespace UiChrome {

using GfxWords::Corner;
using GfxWords::FillWord;
using GfxWords::kCallList;
using GfxWords::kCycleFill;
using GfxWords::kCycleOne;
using GfxWords::kCycleType;
using GfxWords::kEndList;
using GfxWords::kFillColor;
using GfxWords::kFillRect;
using GfxWords::kLoadModelView;
using GfxWords::kLoadProjection;
using GfxWords::kOpaqueSurface;
using GfxWords::kPerspNorm;
using GfxWords::kPipeSync;
using GfxWords::kRenderMode;
using GfxWords::kTexRect;
using GfxWords::kTexRectCoords;
using GfxWords::kTexRectSteps;
using GfxWords::kViewport;

using TextureWords::AppendGameListCall;
using TextureWords::AppendImageLoad;
using TextureWords::AppendTexRect;
using TextureWords::kAlphaCompare;
using TextureWords::kCombine;
using TextureWords::kCombineTexel;
using TextureWords::kFilterPoint;
using TextureWords::kIa8Texels;
using TextureWords::kPerspOn;
using TextureWords::kPrimColor;
using TextureWords::kRgba16Texels;
using TextureWords::kTextureFilter;
using TextureWords::kTexturePersp;
using TextureWords::kVertex4;
using TextureWords::TexelKind;

using GfxWords::kClearDepthAndLighting;
using GfxWords::kTextureConvert;
constexpr uintptr_t kConvertFilterOnly = 6 << 9;
constexpr uintptr_t kCycleTwo = 0x00100000;
constexpr uintptr_t kTranslucentSurface = 0x00504240;
constexpr uintptr_t kYuvCoefficients[2] = {0xEC15FD5D, 0x3B78E42A};
// Triangles (0, 2, 3) and (0, 3, 1), vertex indices doubled as the command takes them.
constexpr uintptr_t kGradientTriangles[2] = {0x06000406, 0x00000602};

// One texel per pixel. Signed, unlike the word constants, because it goes into the s32 step
// parameters, where 0 repeats a single texel.
constexpr s32 kStepOne = 1024;

// Colour-combiner inputs: a and b take 15 for zero, c 31, d 7; alpha inputs take 7 for zero.
enum : uintptr_t { kCcTexel0 = 1, kCcPrimitive = 3, kCcShade = 4, kCcZeroAB = 15, kCcZeroC = 31, kCcZeroD = 7 };
enum : uintptr_t { kAcTexel0 = 1, kAcShade = 4, kAcZero = 7 };

// (a - b) * c + d for colour and alpha, the same in both cycles, as one combine command.
constexpr Gfx CombineCommand(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t aa, uintptr_t ab,
                             uintptr_t ac, uintptr_t ad) {
    // The values are not masked, so each must fit its field: 4 bits for a and b, 5 for c, 3 for d
    // and for the alpha inputs. With both cycles filled alike, the result is the same in one-cycle
    // and two-cycle mode.
    const uintptr_t w0 = kCombine | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const uintptr_t w1 = b << 28 | d << 15 | ab << 12 | ad << 9 | b << 24 | aa << 21 | ac << 18 | d << 6 | ab << 3 | ad;
    return {w0, w1};
}

// Colour is texel times primitive colour; alpha has its product zeroed and takes the texel's alpha
// alone.
constexpr Gfx kCombineTexelTimesPrim =
    CombineCommand(kCcTexel0, kCcZeroAB, kCcPrimitive, kCcZeroD, kAcZero, kAcZero, kAcZero, kAcTexel0);
constexpr Gfx kCombineShadeOnly =
    CombineCommand(kCcZeroAB, kCcZeroAB, kCcZeroC, kCcShade, kAcZero, kAcZero, kAcZero, kAcShade);
constexpr Gfx kCombineTexelShadeAlpha =
    CombineCommand(kCcZeroAB, kCcZeroAB, kCcZeroC, kCcTexel0, kAcZero, kAcZero, kAcZero, kAcShade);

void Emit(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

void Emit(const Gfx& command) {
    Gfx_Append(&gGfxBuffer.displayListHead, command.w0, command.w1);
}

void CallStateList(Gfx* list) {
    AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

// Two shaded triangles over the current render image, top corners `top`, bottom corners `bottom`.
void DrawShadedQuad(s32 x, s32 y, s32 w, s32 h, const Color_RGB8& top, const Color_RGB8& bottom, u8 alpha,
                    uintptr_t renderMode) {
    // Without a current image there is no size for the viewport and projection, so nothing is
    // drawn.
    GfxImage* const image = GfxImage_GetCurrent();
    if (image == nullptr) {
        return;
    }
    // Taken from display list memory because the commands refer to these by address and are read
    // after this function has returned; locals would be gone by then.
    auto* vertices = static_cast<Vtx*>(Gfx_AllocDisplayList(4 * sizeof(Vtx)));
    auto* projection = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    auto* viewport = static_cast<Vp*>(Gfx_AllocDisplayList(sizeof(Vp)));
    // Checked before the first Emit, so a failed allocation leaves no partly changed state behind.
    if (vertices == nullptr || projection == nullptr || viewport == nullptr) {
        return;
    }
    Gfx_SetViewportDimensions(viewport, static_cast<s16>(image->width), static_cast<s16>(image->height));
    // Bottom is the larger value, so y grows downwards as on the screen, and the half-pixel bounds
    // line vertex positions up with pixels. The depth of -1 used below lies between the planes at
    // -2 and 2.
    guOrtho(projection, 0.5f, image->width - 0.5f, image->height - 0.5f, 0.5f, -2.0f, 2.0f, 1.0f);
    const auto sx = [](s32 v) { return static_cast<s16>(v); };
    // The order is top left, top right, bottom left, bottom right; the indices in
    // kGradientTriangles depend on it.
    Gfx_SetVertexAttributes(&vertices[0], sx(x), sx(y), -1, 0, 0, top.r, top.g, top.b, alpha);
    Gfx_SetVertexAttributes(&vertices[1], sx(x + w), sx(y), -1, 0, 0, top.r, top.g, top.b, alpha);
    Gfx_SetVertexAttributes(&vertices[2], sx(x), sx(y + h), -1, 0, 0, bottom.r, bottom.g, bottom.b, alpha);
    Gfx_SetVertexAttributes(&vertices[3], sx(x + w), sx(y + h), -1, 0, 0, bottom.r, bottom.g, bottom.b, alpha);

    // The viewport, projection and model matrices set here are not put back, so later 3D drawing
    // must load its own.
    Emit(kViewport, reinterpret_cast<uintptr_t>(viewport));
    Emit(kPipeSync, 0);
    Emit(kCycleType, kCycleOne);
    Emit(kClearDepthAndLighting, 0);
    Emit(kCombineShadeOnly);
    Emit(kRenderMode, renderMode);
    Emit(kPerspNorm, 0xFFFF);
    Emit(kLoadProjection, reinterpret_cast<uintptr_t>(projection));
    Emit(kLoadModelView, reinterpret_cast<uintptr_t>(&gIdentityMtx));
    Emit(kVertex4, reinterpret_cast<uintptr_t>(vertices));
    Emit(kGradientTriangles[0], kGradientTriangles[1]);
}

// The number is a segment and an offset, such as segment 1 and offset 0x2740 for 0x01002740. It is
// resolved when the display list is processed, so the result must not be read through here.
u8* SegmentAddress(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

// The values are the column numbers of kBorderTiles, so the two must keep the same order;
// BorderStyle chooses the row.
enum BorderPiece { kTopLeft, kBottomLeft, kBottomRight, kTopRight, kTopEdge, kBottomEdge, kLeftEdge, kRightEdge };

// Each tile is 8 x 8 pixels of 2 bytes, so neighbouring ones lie 0x80 apart, and a style takes
// 0x400 bytes with its four edges stored ahead of its corners.
constexpr u32 kBorderTiles[3][8] = {
    {0x010027C0, 0x01002840, 0x010028C0, 0x01002940, 0x010025C0, 0x01002640, 0x010026C0, 0x01002740},
    {0x01002BC0, 0x01002C40, 0x01002CC0, 0x01002D40, 0x010029C0, 0x01002A40, 0x01002AC0, 0x01002B40},
    {0x01002FC0, 0x01003040, 0x010030C0, 0x01003140, 0x01002DC0, 0x01002E40, 0x01002EC0, 0x01002F40},
};

enum BorderStyle { kStyleA, kStyleB, kStyleC };

void DrawBorderPiece(BorderStyle style, BorderPiece piece, s32 x0, s32 y0, s32 x1, s32 y1, s32 stepX, s32 stepY) {
    LoadUiImage(SegmentAddress(kBorderTiles[style][piece]), kRgba16Texels, 8, 8);
    Gfx_DrawTexturedRect(x0, y0, x1, y1, stepX, stepY, 0);
}

void DrawBorder(BorderStyle style, s32 x, s32 y, s32 w, s32 h) {
    DrawBorderPiece(style, kTopLeft, x, y, x + 7, y + 7, kStepOne, kStepOne);
    DrawBorderPiece(style, kBottomLeft, x, y + h - 8, x + 7, y + h - 1, kStepOne, kStepOne);
    DrawBorderPiece(style, kBottomRight, x + w - 8, y + h - 8, x + w - 1, y + h - 1, kStepOne, kStepOne);
    DrawBorderPiece(style, kTopRight, x + w - 8, y, x + w - 1, y + 7, kStepOne, kStepOne);
    // Up to 24 pixels an edge shows its tile 1:1; a longer one stretches the tile's first texel.
    if (w > 16) {
        const s32 stepX = w <= 24 ? kStepOne : 0;
        DrawBorderPiece(style, kTopEdge, x + 8, y, x + w - 9, y + 7, stepX, kStepOne);
        DrawBorderPiece(style, kBottomEdge, x + 8, y + h - 8, x + w - 9, y + h - 1, stepX, kStepOne);
    }
    if (h > 16) {
        const s32 stepY = h <= 24 ? kStepOne : 0;
        DrawBorderPiece(style, kLeftEdge, x, y + 8, x + 7, y + h - 9, kStepOne, stepY);
        DrawBorderPiece(style, kRightEdge, x + w - 8, y + 8, x + w - 1, y + h - 9, kStepOne, stepY);
    }
}

BorderStyle ResolutionBorder(BorderStyle highResolution) {
    // In low resolution the style asked for is ignored.
    return StageContext_IsHighResolution() ? highResolution : kStyleC;
}

void FillInset(s32 x, s32 y, s32 w, s32 h, s32 inset, u16 colour) {
    CallStateList(D_80060270);
    Emit(kFillColor, FillWord(colour));
    // The fill includes its last pixel, hence the -1: a width of 40 with inset 7 fills x + 7 to x
    // + 32. The display stays in the fill cycle afterwards, so the caller must set another state
    // before drawing textures.
    Emit(kFillRect | Corner(x + w - inset - 1, y + h - inset - 1), Corner(x + inset, y + inset));
}

// A panel's interior takes a fill or gradient only when both sides are longer than 14 pixels. This rule also decides
// a 16 x 16 panel, which therefore gets its small fill inside the four corners.
bool HasInterior(s32 w, s32 h) {
    // The widest fill inset is 7 on each side, so 15 is the smallest length that leaves a pixel.
    return w > 14 && h > 14;
}

// A panel's border for the resolution between the chrome's state lists, its interior filled by `fill` (when given)
// only where it has one.
void DrawPanel(BorderStyle style, s32 x, s32 y, s32 w, s32 h, void (*fill)(s32, s32, s32, s32, u16), u16 colour) {
    // The border needs this state, and the fill replaces it with its own, so the border comes
    // first. The fill then covers the inner part of the 8-pixel border tiles.
    CallStateList(D_800602C8);
    DrawBorder(ResolutionBorder(style), x, y, w, h);
    if (fill != nullptr && HasInterior(w, h)) {
        fill(x, y, w, h, colour);
    }
    CallStateList(D_80060398);
}

// The bar gauges' thresholds: below 10/48 of the maximum the low colour, below 27/48 the middle one.
template <typename T> T GaugeTexture(s32 value, s32 max, T low, T middle, T high) {
    // The limits are rounded down: a maximum of 100 gives 20 and 56, so 19 is low, 20 middle and
    // 56 high. With value and maximum both 0 the high texture is returned, but the gauges then
    // have no filled part to show it.
    if (value < max * 10 / 48) {
        return low;
    }
    return value < max * 27 / 48 ? middle : high;
}

// The part of a gauge of `span` pixels left empty; all of it without a maximum.
s32 GaugeEmpty(s32 value, s32 max, s32 span) {
    if (max <= 0 || span <= 0) {
        return span > 0 ? span : 0;
    }
    const s32 clamped = value < 0 ? 0 : (value > max ? max : value);
    // The product is formed in 64 bits so that large values cannot overflow. Rounding the empty
    // part down favours the filled one: 1 of 300 over 48 pixels gives 47 empty, so a value above 0
    // keeps at least one coloured pixel.
    return static_cast<s32>(static_cast<s64>(max - clamped) * span / max);
}

extern "C" {

// State for borders and other one-cycle textured rectangles, with the texel passed through
// unchanged and alpha compare on.
Gfx D_800602C8[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleOne},
    {kTexturePersp, 0},
    {kTextureFilter, kFilterPoint},
    {kRenderMode, kOpaqueSurface},
    {kAlphaCompare, 1},
    {kCombineTexel[0], kCombineTexel[1]},
    {kEndList, 0},
};

// State for FillInset; solid fills need no texture settings.
Gfx D_80060270[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleFill},
    {kRenderMode, kOpaqueSurface},
    {kEndList, 0},
};

// State for drawing with GFX_CYCLE_COPY. It sets no combiner because copy mode bypasses it.
Gfx D_80060290[] = {
    {kPipeSync, 0},
    {kCycleType, GFX_CYCLE_COPY},
    {kTexturePersp, 0},
    {kTextureFilter, kFilterPoint},
    {kRenderMode, kOpaqueSurface},
    {kAlphaCompare, 1},
    {kEndList, 0},
};

// The same as D_800602C8 except for the two-cycle mode, which the two-texture marker needs.
Gfx D_80060308[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleTwo},
    {kTexturePersp, 0},
    {kTextureFilter, kFilterPoint},
    {kRenderMode, kOpaqueSurface},
    {kAlphaCompare, 1},
    {kCombineTexel[0], kCombineTexel[1]},
    {kEndList, 0},
};

// Closes a drawing block: back to one cycle, perspective correction on and alpha compare off.
// Filter, render mode and combiner keep their last values.
Gfx D_80060398[] = {
    {kPipeSync, 0}, {kCycleType, kCycleOne}, {kTexturePersp, kPerspOn}, {kAlphaCompare, 0}, {kEndList, 0},
};

// Sets no combiner, so the caller must emit one after calling it, as Ui_DrawRoundedFrame does.
Gfx D_80073450[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleOne},
    {kTexturePersp, 0},
    {kTextureFilter, kFilterPoint},
    {kRenderMode, kTranslucentSurface},
    {kEndList, 0},
};

void Ui_DrawBorderStyleA(s32 x, s32 y, s32 w, s32 h) {
    DrawBorder(kStyleA, x, y, w, h);
}

void Ui_DrawBorderStyleB(s32 x, s32 y, s32 w, s32 h) {
    DrawBorder(kStyleB, x, y, w, h);
}

void Ui_DrawBorderStyleC(s32 x, s32 y, s32 w, s32 h) {
    DrawBorder(kStyleC, x, y, w, h);
}

void Ui_DrawTexturedRect8x8(s32 x, s32 y, s32 w, s32 h, u8* texture) {
    LoadUiImage(texture, kRgba16Texels, 8, 8);
    // A side of up to 8 pixels shows the texture 1:1, cut off where the side ends; a longer one
    // repeats the first texel along it.
    Gfx_DrawTexturedRect(x, y, x + w - 1, y + h - 1, w <= 8 ? kStepOne : 0, h <= 8 ? kStepOne : 0, 0);
}

void Ui_FillInsetRectangleA(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    // No size check is made here; DrawPanel calls it only when HasInterior allows. A direct caller
    // must leave more than twice the inset on both sides.
    FillInset(x, y, w, h, StageContext_IsHighResolution() ? 7 : 3, colour);
}

void Ui_FillInsetRectangleB(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    FillInset(x, y, w, h, StageContext_IsHighResolution() ? 5 : 3, colour);
}

void Ui_DrawBorderedPanel(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    DrawPanel(kStyleA, x, y, w, h, Ui_FillInsetRectangleA, colour);
}

void Ui_DrawBorderedPanelStyleB(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    DrawPanel(kStyleB, x, y, w, h, Ui_FillInsetRectangleB, colour);
}

void Ui_DrawBorderedPanelNoFill(s32 x, s32 y, s32 w, s32 h) {
    DrawPanel(kStyleA, x, y, w, h, nullptr, 0);
}

void Ui_DrawGradientPanel(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
    // Here the gradient comes before the border, the reverse of DrawPanel. With inset 6 it reaches
    // two pixels under the 8-pixel border tiles, so no gap shows; a width of 40 gives a gradient
    // 28 wide.
    if (HasInterior(w, h)) {
        if (StageContext_IsHighResolution()) {
            BattleHud_DrawGradientRect(x + 6, y + 6, w - 12, h - 12, top, bottom);
        } else {
            BattleHud_DrawGradientRect(x + 2, y + 2, w - 4, h - 4, top, bottom);
        }
    }
    Ui_DrawBorderedPanelNoFill(x, y, w, h);
}

void BattleHud_DrawGradientRect(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
    // The colours are copied into the vertices during the call, so top and bottom need not live
    // on.
    DrawShadedQuad(x, y, w, h, *top, *bottom, 255, kOpaqueSurface);
}

void BattleHud_DrawTranslucentShadowRect(s32 x, s32 y, s32 w, s32 h, s32 alpha) {
    const Color_RGB8 black{0, 0, 0};
    // Only the low 8 bits of alpha are kept, so it should be within 0..255.
    DrawShadedQuad(x, y, w, h, black, black, static_cast<u8>(alpha), kTranslucentSurface);
}

void Ui_DrawRoundedFrame(s32 x, s32 y, s32 w, s32 h, Color_RGBA8* colour) {
    // Two 8-pixel corners need 16 pixels; a smaller frame is enlarged to the right and downwards.
    w = w < 16 ? 16 : w;
    h = h < 16 ? 16 : h;
    CallStateList(D_80073450);
    Emit(kCombineTexelTimesPrim);
    Emit(kPrimColor, static_cast<uintptr_t>(colour->r) << 24 | static_cast<uintptr_t>(colour->g) << 16 |
                         static_cast<uintptr_t>(colour->b) << 8 | colour->a);
    // Each corner image is clamped, so its last row or column stretches along the side it starts.
    struct Corner8 {
        u32 image;
        s32 left, top, right, bottom, s, t;
    };
    // Each strip holds one corner and the side up to the next, going round the frame. They meet
    // without overlapping, so no translucent pixel is blended twice, and the middle is left
    // untouched.
    const Corner8 corners[4] = {
        {0x04009E98, x, y, x + w - 8, y + 8, 0, 0},
        {0x04009F70, x + w - 8, y, x + w, y + h - 8, 0, 0},
        {0x04009F28, x + 8, y + h - 8, x + w, y + h, 16 - w, 0},
        {0x04009EE0, x, y + 8, x + 8, y + h, 0, 16 - h},
    };
    for (const Corner8& c : corners) {
        LoadUiImage(SegmentAddress(c.image), kIa8Texels, 8, 8);
        AppendTexRect(&gGfxBuffer.displayListHead, c.left, c.top, c.right, c.bottom, c.s, c.t, kStepOne, kStepOne);
    }
}

void Ui_DrawFramedYuvImage(s32 x, s32 y, u8* image) {
    constexpr s32 kWidth = 282;
    constexpr s32 kHeight = 130;
    constexpr s32 kTileBytes = 16 * 16 * 2;
    Emit(kPipeSync, 0);
    Emit(kCycleType, kCycleOne);
    Emit(kRenderMode, kOpaqueSurface);
    Emit(kTexturePersp, 0);
    Emit(kCombineTexelShadeAlpha);
    Emit(kTextureConvert, kConvertFilterOnly);
    Emit(kYuvCoefficients[0], kYuvCoefficients[1]);
    Emit(kPipeSync, 0);
    s32 tile = 0;
    // The picture is stored as 16 x 16 tiles of 512 bytes, row by row: 18 columns and 9 rows, 162
    // tiles in all. Edge tiles are stored whole but shown in part, 10 pixels wide in the last
    // column and 2 high in the last row.
    for (s32 row = 0; row * 16 < kHeight; row++) {
        for (s32 column = 0; column * 16 < kWidth; column++, tile++) {
            const s32 left = x + 6 + 16 * column;
            const s32 top = y + 6 + 16 * row;
            const s32 w = kWidth - 16 * column < 16 ? kWidth - 16 * column : 16;
            const s32 h = kHeight - 16 * row < 16 ? kHeight - 16 * row : 16;
            LoadUiImage(image + tile * kTileBytes, kRgba16Texels, 16, 16);
            Gfx_DrawTexturedRect(left, top, left + w - 1, top + h - 1, kStepOne, kStepOne, 0);
        }
    }
    Emit(kTextureConvert, kConvertFilterOnly);
    // Replaces the picture's combiner before the border is drawn. The border comes last because
    // its 8-pixel tiles cover the outer 2 pixels of the picture, which starts 6 pixels in.
    CallStateList(D_800602C8);
    DrawBorder(kStyleA, x, y, kWidth + 12, kHeight + 12);
    CallStateList(D_80060398);
}

void Ui_DrawTextureMarker(s32 x, s32 y) {
    // Each branch pairs its state list with the mode it passes on: copy for the single 32 x 22
    // picture, two-cycle for the pair of textures, of which 12 of the 16 stored columns are shown.
    if (StageContext_IsHighResolution()) {
        CallStateList(D_80060290);
        Gfx_DrawTextureRgba16(x, y, 32, 22, SegmentAddress(0x010031C0), 32, GFX_CYCLE_COPY);
    } else {
        CallStateList(D_80060308);
        Gfx_DrawTextureRgba16Ia8(x, y, 12, 10, SegmentAddress(0x01003740), SegmentAddress(0x01003880), 16,
                                 static_cast<s32>(kCycleTwo));
    }
    CallStateList(D_80060398);
}

void Ui_Draw20x20Icon(s32 x, s32 y, s32 alternate) {
    CallStateList(D_80060290);
    // The two icons lie next to each other: 20 x 20 pixels of 2 bytes are 0x320 bytes.
    Gfx_DrawTextureRgba16(x, y, 20, 20, SegmentAddress(alternate != 0 ? 0x02004320 : 0x02004000), 20, GFX_CYCLE_COPY);
    CallStateList(D_80060398);
}

void Ui_DrawSegment1Banner(s32 x, s32 y) {
    constexpr s32 kStripBytes = 132 * 2 * 2;
    CallStateList(D_80060290);
    // Must follow the state list, which switches alpha compare on; with it off, the texels are
    // drawn whatever their alpha.
    Emit(kAlphaCompare, 0);
    // The whole 132 x 22 picture takes 5808 bytes, more than the 4096 of texture memory, so it
    // goes out in 11 strips of two rows, 528 bytes each.
    for (s32 k = 0; k < 11; k++) {
        Gfx_DrawTextureRgba16(x, y + 2 * k, 132, 2, SegmentAddress(0x01003920 + kStripBytes * k), 132, GFX_CYCLE_COPY);
    }
    CallStateList(D_80060398);
}

void BattleHud_DrawHpBarTexture(s32 x, s32 y, s32 w, s32 hp, s32 maxHp) {
    constexpr s32 kHeight = 12;
    constexpr s32 kTextureWidth = 8;
    // The end caps take 2 pixels each. With w = 52 and 30 of 120 points the span is 48 and 36 of
    // it are empty, so 12 pixels are filled from x + 2 and the empty part starts at x + 14.
    const s32 empty = GaugeEmpty(hp, maxHp, w - 4);
    const u32 fill = GaugeTexture<u32>(hp, maxHp, 0x01006B90, 0x01006AD0, 0x01006A10);
    CallStateList(D_80060290);
    Gfx_DrawTextureRgba16(x, y, 2, kHeight, SegmentAddress(0x010067D0), kTextureWidth, GFX_CYCLE_COPY);
    Gfx_DrawTextureRgba16(x + w - 2, y, 2, kHeight, SegmentAddress(0x01006890), kTextureWidth, GFX_CYCLE_COPY);
    // A part of zero width must be left out, because the copy-mode right edge would fall to the
    // left of its start.
    if (w - empty > 4) {
        Gfx_DrawTextureRgba16(x + 2, y, w - empty - 4, kHeight, SegmentAddress(fill), kTextureWidth, GFX_CYCLE_COPY);
    }
    if (empty > 0) {
        Gfx_DrawTextureRgba16(x + w - empty - 2, y, empty, kHeight, SegmentAddress(0x01006950), kTextureWidth,
                              GFX_CYCLE_COPY);
    }
    CallStateList(D_80060398);
}

void Widget_DrawMeterBar(s32 x, s32 y, s32 value, s32 max) {
    constexpr s32 kSpan = 48;
    constexpr s32 kHeight = 5;
    // The bar is 65 pixels wide: 16 of left end, 48 of gauge and 1 of right end. A value of 12 of
    // 48 leaves 36 empty, so the colour covers x + 16 to x + 27 and the empty part x + 28 to x +
    // 63.
    const s32 empty = GaugeEmpty(value, max, kSpan);
    const u32 colour = GaugeTexture<u32>(value, max, 0x01006D90, 0x01006D68, 0x01006D40);
    CallStateList(D_800602C8);
    Gfx_DrawTextureRgba16(x, y, 16, kHeight, SegmentAddress(0x01006C50), 16, 0);
    Gfx_DrawTextureRgba16(x + 64, y, 1, kHeight, SegmentAddress(0x01006CF0), 4, 0);
    // The colour and empty parts stretch the first column of their 4 x 5 textures.
    if (empty < kSpan) {
        LoadUiImage(SegmentAddress(colour), kRgba16Texels, 4, kHeight);
        Gfx_DrawTexturedRect(x + 16, y, x + 64 - empty - 1, y + kHeight - 1, 0, kStepOne, 0);
    }
    if (empty > 0) {
        LoadUiImage(SegmentAddress(0x01006D18), kRgba16Texels, 4, kHeight);
        Gfx_DrawTexturedRect(x + 64 - empty, y, x + 63, y + kHeight - 1, 0, kStepOne, 0);
    }
    CallStateList(D_80060398);
}

} // extern "C"

} // namespace UiChrome
