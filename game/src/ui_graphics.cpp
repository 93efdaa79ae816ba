#include "ui_graphics.h"

#include "gfx_buffer.h"
#include "gfx_rect.h"
#include "gfx_words.h"
#include "gu/gu.h"
#include "matrix.h"
#include "port/gfx/gfx_translate.h"
#include "stage_loader.h"

extern "C" {

void Ui_DrawTextureMarker(s32 /*x*/, s32 /*y*/) {}
void Gfx_DrawTextureRgba16(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, u8* /*texture*/, s32 /*loadWidth*/,
                           s32 /*cycleMode*/) {}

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

constexpr uintptr_t kLoadSync = 0xE6000000;
constexpr uintptr_t kSetTextureImage = 0xFD000000;
constexpr uintptr_t kSetTile = 0xF5000000;
constexpr uintptr_t kLoadBlock = 0xF3000000;
constexpr uintptr_t kSetTileSize = 0xF2000000;
constexpr uintptr_t kCombine = 0xFC000000;
constexpr uintptr_t kPrimColor = 0xFA000000;
constexpr uintptr_t kClearDepthAndLighting = 0xD9FDFFFE;
constexpr uintptr_t kFourVertices = 0x01004008;
constexpr uintptr_t kTexturePerspective = 0xE3000C00;
constexpr uintptr_t kPerspectiveOn = 0x00080000;
constexpr uintptr_t kTextureFilter = 0xE3001201;
constexpr uintptr_t kTextureConvert = 0xE3001402;
constexpr uintptr_t kConvertFilterOnly = 6 << 9;
constexpr uintptr_t kAlphaCompare = 0xE2001E01;
constexpr uintptr_t kCycleCopy = 0x00200000;
constexpr uintptr_t kCycleTwo = 0x00100000;
constexpr uintptr_t kTranslucentSurface = 0x005041C8;
constexpr uintptr_t kYuvCoefficients[2] = {0xEC15FD5D, 0x3B78E42A};

constexpr uintptr_t kTileClampST = 2 << 18 | 2 << 8;
constexpr u32 kFormatRgba = 0;
constexpr u32 kFormatIa = 3;
constexpr u32 kSize8 = 1;
constexpr u32 kSize16 = 2;

constexpr s32 kStepOne = 1024;
constexpr s32 kStepFour = 4096;

// Colour-combiner inputs: a and b take 15 for zero, c 31, d 7; alpha inputs take 7 for zero.
enum : uintptr_t { kCcTexel0 = 1, kCcPrimitive = 3, kCcShade = 4, kCcZeroAB = 15, kCcZeroC = 31, kCcZeroD = 7 };
enum : uintptr_t { kAcTexel0 = 1, kAcShade = 4, kAcZero = 7 };

// (a - b) * c + d for colour and alpha, the same in both cycles, as one combine command.
constexpr Gfx CombineCommand(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t aa, uintptr_t ab,
                             uintptr_t ac, uintptr_t ad) {
    const uintptr_t w0 = kCombine | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    const uintptr_t w1 = b << 28 | d << 15 | ab << 12 | ad << 9 | b << 24 | aa << 21 | ac << 18 | d << 6 | ab << 3 | ad;
    return {w0, w1};
}

constexpr Gfx kCombineTexel =
    CombineCommand(kCcZeroAB, kCcZeroAB, kCcZeroC, kCcTexel0, kAcZero, kAcZero, kAcZero, kAcTexel0);
constexpr Gfx kCombineTexelTimesPrim =
    CombineCommand(kCcTexel0, kCcZeroAB, kCcPrimitive, kCcZeroD, kAcZero, kAcZero, kAcZero, kAcTexel0);
constexpr Gfx kCombineShadeOnly =
    CombineCommand(kCcZeroAB, kCcZeroAB, kCcZeroC, kCcShade, kAcZero, kAcZero, kAcZero, kAcShade);
constexpr Gfx kCombineTexelShadeAlpha =
    CombineCommand(kCcZeroAB, kCcZeroAB, kCcZeroC, kCcTexel0, kAcZero, kAcZero, kAcZero, kAcShade);

void Emit(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gDisplayListHead, w0, w1);
}

void Emit(const Gfx& command) {
    Gfx_Append(&gDisplayListHead, command.w0, command.w1);
}

void CallStateList(Gfx* list) {
    Emit(kCallList, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list))));
}

// The image loader of the texture rectangles for the 8- and 16-bit kinds the chrome uses: a block load through tile
// 7 (8-bit images in 16-bit units), then render tile 0 clamped at the image's size.
void LoadChromeImage(u8* texture, u32 format, u32 size, s32 loadWidth, s32 height) {
    const uintptr_t loadSize = size == kSize8 ? kSize16 : size;
    const uintptr_t bitsPerTexel = size == kSize8 ? 8 : 16;
    const uintptr_t texels = static_cast<uintptr_t>(loadWidth) * static_cast<uintptr_t>(height);
    const uintptr_t units = size == kSize8 ? (texels + 1) / 2 : texels;
    const uintptr_t lastUnit = units - 1 < 4095 ? units - 1 : 4095;
    const s32 rowWords = size == kSize8 ? loadWidth / 8 : loadWidth / 4;
    const uintptr_t dxt = rowWords < 1 ? 2048 : static_cast<uintptr_t>((2048 + rowWords - 1) / rowWords);
    const uintptr_t line = (static_cast<uintptr_t>(loadWidth) * bitsPerTexel / 8 + 7) / 8;

    Emit(kSetTextureImage | format << 21 | loadSize << 19, reinterpret_cast<uintptr_t>(texture));
    Emit(kSetTile | format << 21 | loadSize << 19, 7u << 24 | kTileClampST);
    Emit(kLoadSync, 0);
    Emit(kLoadBlock, 7u << 24 | lastUnit << 12 | dxt);
    Emit(kPipeSync, 0);
    Emit(kSetTile | format << 21 | static_cast<uintptr_t>(size) << 19 | line << 9, kTileClampST);
    Emit(kSetTileSize, static_cast<uintptr_t>(loadWidth - 1) << 14 | static_cast<uintptr_t>(height - 1) << 2);
}

// A texture rectangle on tile 0 with exclusive lower-right corner, its origin and steps given as the command
// takes them (origin in 10.5, steps in 5.10).
void EmitTextureRect(s32 left, s32 top, s32 right, s32 bottom, s32 s, s32 t) {
    Emit(kTexRect | Corner(right, bottom), Corner(left, top));
    Emit(kTexRectCoords, (static_cast<uintptr_t>(s) & 0xFFFF) << 16 | (static_cast<uintptr_t>(t) & 0xFFFF));
    Emit(kTexRectSteps, static_cast<uintptr_t>(kStepOne) << 16 | kStepOne);
}

u8* SegmentAddress(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

enum BorderPiece { kTopLeft, kBottomLeft, kBottomRight, kTopRight, kTopEdge, kBottomEdge, kLeftEdge, kRightEdge };

constexpr u32 kBorderTiles[3][8] = {
    {0x010027C0, 0x01002840, 0x010028C0, 0x01002940, 0x010025C0, 0x01002640, 0x010026C0, 0x01002740},
    {0x01002BC0, 0x01002C40, 0x01002CC0, 0x01002D40, 0x010029C0, 0x01002A40, 0x01002AC0, 0x01002B40},
    {0x01002FC0, 0x01003040, 0x010030C0, 0x01003140, 0x01002DC0, 0x01002E40, 0x01002EC0, 0x01002F40},
};

enum BorderStyle { kStyleA, kStyleB, kStyleC };

void DrawBorderPiece(BorderStyle style, BorderPiece piece, s32 x0, s32 y0, s32 x1, s32 y1, s32 stepX, s32 stepY) {
    LoadChromeImage(SegmentAddress(kBorderTiles[style][piece]), kFormatRgba, kSize16, 8, 8);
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
    return StageContext_IsHighResolution() ? highResolution : kStyleC;
}

void FillInset(s32 x, s32 y, s32 w, s32 h, s32 inset, u16 colour) {
    CallStateList(D_80060270);
    Emit(kFillColor, FillWord(colour));
    Emit(kFillRect | Corner(x + w - inset - 1, y + h - inset - 1), Corner(x + inset, y + inset));
}

// A panel's interior takes a fill or gradient only when both sides are longer than 14 pixels. This rule also decides
// a 16 x 16 panel, which therefore gets its small fill inside the four corners.
bool HasInterior(s32 w, s32 h) {
    return w > 14 && h > 14;
}

// The bar gauges' thresholds: below 10/48 of the maximum the low colour, below 27/48 the middle one.
template <typename T> T GaugeTexture(s32 value, s32 max, T low, T middle, T high) {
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
    return static_cast<s32>(static_cast<s64>(max - clamped) * span / max);
}

extern "C" {

Gfx D_800602C8[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleOne},
    {kTexturePerspective, 0},
    {kTextureFilter, 0},
    {kRenderMode, kOpaqueSurface},
    {kAlphaCompare, 1},
    {kCombineTexel.w0, kCombineTexel.w1},
    {kEndList, 0},
};

Gfx D_80060270[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleFill},
    {kRenderMode, kOpaqueSurface},
    {kEndList, 0},
};

Gfx D_80060290[] = {
    {kPipeSync, 0},      {kCycleType, kCycleCopy},      {kTexturePerspective, 0},
    {kTextureFilter, 0}, {kRenderMode, kOpaqueSurface}, {kAlphaCompare, 1},
    {kEndList, 0},
};

Gfx D_80060308[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleTwo},
    {kTexturePerspective, 0},
    {kTextureFilter, 0},
    {kRenderMode, kOpaqueSurface},
    {kAlphaCompare, 1},
    {kCombineTexel.w0, kCombineTexel.w1},
    {kEndList, 0},
};

Gfx D_80060398[] = {
    {kPipeSync, 0}, {kCycleType, kCycleOne}, {kTexturePerspective, kPerspectiveOn}, {kAlphaCompare, 0}, {kEndList, 0},
};

Gfx D_80073450[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleOne},
    {kTexturePerspective, 0},
    {kTextureFilter, 0},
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
    LoadChromeImage(texture, kFormatRgba, kSize16, 8, 8);
    Gfx_DrawTexturedRect(x, y, x + w - 1, y + h - 1, w <= 8 ? kStepOne : 0, h <= 8 ? kStepOne : 0, 0);
}

void Ui_FillInsetRectangleA(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    FillInset(x, y, w, h, StageContext_IsHighResolution() ? 7 : 3, colour);
}

void Ui_FillInsetRectangleB(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    FillInset(x, y, w, h, StageContext_IsHighResolution() ? 5 : 3, colour);
}

void Ui_DrawBorderedPanel(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    CallStateList(D_800602C8);
    DrawBorder(ResolutionBorder(kStyleA), x, y, w, h);
    if (HasInterior(w, h)) {
        Ui_FillInsetRectangleA(x, y, w, h, colour);
    }
    CallStateList(D_80060398);
}

void Ui_DrawBorderedPanelStyleB(s32 x, s32 y, s32 w, s32 h, u16 colour) {
    CallStateList(D_800602C8);
    DrawBorder(ResolutionBorder(kStyleB), x, y, w, h);
    if (HasInterior(w, h)) {
        Ui_FillInsetRectangleB(x, y, w, h, colour);
    }
    CallStateList(D_80060398);
}

void Ui_DrawBorderedPanelNoFill(s32 x, s32 y, s32 w, s32 h) {
    CallStateList(D_800602C8);
    DrawBorder(ResolutionBorder(kStyleA), x, y, w, h);
    CallStateList(D_80060398);
}

void Ui_DrawGradientPanel(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom) {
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
    GfxImage* const image = GfxImage_GetCurrent();
    if (image == nullptr) {
        return;
    }
    auto* vertices = static_cast<Vtx*>(Gfx_AllocDisplayList(4 * sizeof(Vtx)));
    auto* projection = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    auto* viewport = static_cast<Vp*>(Gfx_AllocDisplayList(sizeof(Vp)));
    if (vertices == nullptr || projection == nullptr || viewport == nullptr) {
        return;
    }
    Gfx_SetViewportDimensions(viewport, static_cast<s16>(image->width), static_cast<s16>(image->height));
    guOrtho(projection, 0.5f, image->width - 0.5f, image->height - 0.5f, 0.5f, -2.0f, 2.0f, 1.0f);
    const auto sx = [](s32 v) { return static_cast<s16>(v); };
    Gfx_SetVertexAttributes(&vertices[0], sx(x), sx(y), -1, 0, 0, top->r, top->g, top->b, 255);
    Gfx_SetVertexAttributes(&vertices[1], sx(x + w), sx(y), -1, 0, 0, top->r, top->g, top->b, 255);
    Gfx_SetVertexAttributes(&vertices[2], sx(x), sx(y + h), -1, 0, 0, bottom->r, bottom->g, bottom->b, 255);
    Gfx_SetVertexAttributes(&vertices[3], sx(x + w), sx(y + h), -1, 0, 0, bottom->r, bottom->g, bottom->b, 255);

    Emit(kViewport, reinterpret_cast<uintptr_t>(viewport));
    Emit(kPipeSync, 0);
    Emit(kCycleType, kCycleOne);
    Emit(kClearDepthAndLighting, 0);
    Emit(kCombineShadeOnly);
    Emit(kRenderMode, kOpaqueSurface);
    Emit(kPerspNorm, 0xFFFF);
    Emit(kLoadProjection, reinterpret_cast<uintptr_t>(projection));
    Emit(kLoadModelView, reinterpret_cast<uintptr_t>(&gIdentityMtx));
    Emit(kFourVertices, reinterpret_cast<uintptr_t>(vertices));
    // Triangles (0, 2, 3) and (0, 3, 1), vertex indices doubled as the command takes them.
    Emit(0x06000406, 0x00000602);
}

void Ui_DrawRoundedFrame(s32 x, s32 y, s32 w, s32 h, Color_RGBA8* colour) {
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
    const Corner8 corners[4] = {
        {0x04009E98, x, y, x + w - 8, y + 8, 0, 0},
        {0x04009F70, x + w - 8, y, x + w, y + h - 8, 0, 0},
        {0x04009F28, x + 8, y + h - 8, x + w, y + h, 16 - w, 0},
        {0x04009EE0, x, y + 8, x + 8, y + h, 0, 16 - h},
    };
    for (const Corner8& c : corners) {
        LoadChromeImage(SegmentAddress(c.image), kFormatIa, kSize8, 8, 8);
        EmitTextureRect(c.left, c.top, c.right, c.bottom, c.s * 32, c.t * 32);
    }
}

void Ui_DrawFramedYuvImage(s32 x, s32 y, u8* image) {
    constexpr s32 kWidth = 282;
    constexpr s32 kHeight = 130;
    constexpr s32 kTileBytes = 16 * 16 * 2;
    Emit(kPipeSync, 0);
    Emit(kCycleType, kCycleOne);
    Emit(kRenderMode, kOpaqueSurface);
    Emit(kTexturePerspective, 0);
    Emit(kCombineTexelShadeAlpha);
    Emit(kTextureConvert, kConvertFilterOnly);
    Emit(kYuvCoefficients[0], kYuvCoefficients[1]);
    Emit(kPipeSync, 0);
    s32 tile = 0;
    for (s32 row = 0; row * 16 < kHeight; row++) {
        for (s32 column = 0; column * 16 < kWidth; column++, tile++) {
            const s32 left = x + 6 + 16 * column;
            const s32 top = y + 6 + 16 * row;
            const s32 w = kWidth - 16 * column < 16 ? kWidth - 16 * column : 16;
            const s32 h = kHeight - 16 * row < 16 ? kHeight - 16 * row : 16;
            LoadChromeImage(image + tile * kTileBytes, kFormatRgba, kSize16, 16, 16);
            Gfx_DrawTexturedRect(left, top, left + w - 1, top + h - 1, kStepOne, kStepOne, 0);
        }
    }
    Emit(kTextureConvert, kConvertFilterOnly);
    CallStateList(D_800602C8);
    DrawBorder(kStyleA, x, y, kWidth + 12, kHeight + 12);
    CallStateList(D_80060398);
}

void Ui_Draw20x20Icon(s32 x, s32 y, s32 alternate) {
    CallStateList(D_80060290);
    Gfx_DrawTextureRgba16(x, y, 20, 20, SegmentAddress(alternate != 0 ? 0x02004320 : 0x02004000), 20, kCycleCopy);
    CallStateList(D_80060398);
}

void Ui_DrawSegment1Banner(s32 x, s32 y) {
    constexpr s32 kStripBytes = 132 * 2 * 2;
    CallStateList(D_80060290);
    Emit(kAlphaCompare, 0);
    for (s32 k = 0; k < 11; k++) {
        Gfx_DrawTextureRgba16(x, y + 2 * k, 132, 2, SegmentAddress(0x01003920 + kStripBytes * k), 132, kCycleCopy);
    }
    CallStateList(D_80060398);
}

void BattleHud_DrawHpBarTexture(s32 x, s32 y, s32 w, s32 hp, s32 maxHp) {
    constexpr s32 kHeight = 12;
    constexpr s32 kTextureWidth = 8;
    const s32 empty = GaugeEmpty(hp, maxHp, w - 4);
    const u32 fill = GaugeTexture<u32>(hp, maxHp, 0x01006B90, 0x01006AD0, 0x01006A10);
    CallStateList(D_80060290);
    Gfx_DrawTextureRgba16(x, y, 2, kHeight, SegmentAddress(0x010067D0), kTextureWidth, kCycleCopy);
    Gfx_DrawTextureRgba16(x + w - 2, y, 2, kHeight, SegmentAddress(0x01006890), kTextureWidth, kCycleCopy);
    if (w - empty > 4) {
        Gfx_DrawTextureRgba16(x + 2, y, w - empty - 4, kHeight, SegmentAddress(fill), kTextureWidth, kCycleCopy);
    }
    if (empty > 0) {
        Gfx_DrawTextureRgba16(x + w - empty - 2, y, empty, kHeight, SegmentAddress(0x01006950), kTextureWidth,
                              kCycleCopy);
    }
    CallStateList(D_80060398);
}

void Widget_DrawMeterBar(s32 x, s32 y, s32 value, s32 max) {
    constexpr s32 kSpan = 48;
    constexpr s32 kHeight = 5;
    const s32 empty = GaugeEmpty(value, max, kSpan);
    const u32 colour = GaugeTexture<u32>(value, max, 0x01006D90, 0x01006D68, 0x01006D40);
    CallStateList(D_800602C8);
    Gfx_DrawTextureRgba16(x, y, 16, kHeight, SegmentAddress(0x01006C50), 16, 0);
    Gfx_DrawTextureRgba16(x + 64, y, 1, kHeight, SegmentAddress(0x01006CF0), 4, 0);
    // The colour and empty parts stretch the first column of their 4 x 5 textures.
    if (empty < kSpan) {
        LoadChromeImage(SegmentAddress(colour), kFormatRgba, kSize16, 4, kHeight);
        Gfx_DrawTexturedRect(x + 16, y, x + 64 - empty - 1, y + kHeight - 1, 0, kStepOne, 0);
    }
    if (empty > 0) {
        LoadChromeImage(SegmentAddress(0x01006D18), kFormatRgba, kSize16, 4, kHeight);
        Gfx_DrawTexturedRect(x + 64 - empty, y, x + 63, y + kHeight - 1, 0, kStepOne, 0);
    }
    CallStateList(D_80060398);
}

} // extern "C"

} // namespace UiChrome
