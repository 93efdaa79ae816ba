/*
 * Turns 2D draw calls into display-list commands, written in order through gDisplayListHead. An
 * image call loads its texels first and then appends one rectangle that samples them, so the
 * texture tile is state passed from one command to the next. A pattern fill sets its drawing state
 * once, cuts the area into pieces of at most 16 rows, loads the matching pattern rows for each
 * piece and covers them with rectangles. The pieces set no drawing state themselves, so they rely
 * on what the enclosing fill has set.
 */
#include "ui_graphics.h"

#include "gfx_rect.h"
#include "texture_words.h"

#include <algorithm>

using namespace TextureWords;

namespace {

constexpr uintptr_t kPatternAddress = 0x02000000;
constexpr s32 kPatternSize = 128;
constexpr s32 kPatternRows = 16;
constexpr s32 kPatternScreenWidth = 640;
// 640 * 4 is 0xA00 and 480 * 4 is 0x780, packed as x << 12 | y.
constexpr uintptr_t kWholeScreenScissor = 0x00A00780; // (640, 480) in 10.2 fixed point
// A fixed word, not computed from kPatternSize and kPatternRows, so it has to be changed together
// with them.
constexpr uintptr_t kPatternBlockLoad = 0x073FF080;

uintptr_t TextureAddress(const u8* texture) {
    return reinterpret_cast<uintptr_t>(texture);
}

// With x = 10 and width = 32 the right edge is 41 in copy mode and 42 otherwise. Only the
// horizontal step grows to four, because copy mode writes four pixels per cycle; rows still
// advance one at a time.
void DrawUiImageRect(s32 x, s32 y, s32 width, s32 height, s32 mode) {
    const bool copy = mode == GFX_CYCLE_COPY;
    const s32 inset = copy ? 1 : 0;
    AppendTexRect(&gDisplayListHead, x, y, x + width - inset, y + height - inset, 0, 0, copy ? kStepFour : kStepOne,
                  kStepOne);
}

void DrawUiImage(const TexelKind& kind, s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth, s32 mode) {
    AppendImageLoad(&gDisplayListHead, kind, TextureAddress(texture), loadWidth, height, 0, 0);
    DrawUiImageRect(x, y, drawWidth, height, mode);
}

// C++ remainders take the sign of the dividend, so negative positions are shifted up: -5 % 128
// gives -5, which becomes 123. The divisor must be positive.
s32 PatternModulo(s32 value, s32 divisor) {
    const s32 m = value % divisor;
    return m < 0 ? m + divisor : m;
}

// The 16 pattern rows from row y mod 128, on tile 0.
void LoadPatternRows(s32 y) {
    // One byte per texel makes a row 128 bytes: y = 130 gives row 2, at 0x02000100.
    const uintptr_t rows = kPatternAddress + static_cast<uintptr_t>(PatternModulo(y, kPatternSize)) * kPatternSize;
    Gfx_Append(&gDisplayListHead, TextureImage(kI, k16Bit), rows);
    // The texels are loaded through a 16-bit tile and then described again as 8-bit for drawing.
    // The syncs keep the load from overtaking the tile setup and the new tile from changing under
    // the load.
    Gfx_Append(&gDisplayListHead, SetTile(kI, k16Bit, 0, 0), kLoadTile << 24);
    Gfx_Append(&gDisplayListHead, kLoadSync, 0);
    Gfx_Append(&gDisplayListHead, kLoadBlock, kPatternBlockLoad);
    Gfx_Append(&gDisplayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gDisplayListHead, SetTile(kI, k8Bit, kPatternSize / 8, 0), 0);
    AppendTileSize(&gDisplayListHead, 0, kPatternSize, kPatternRows);
}

// The cycle type, render mode, combiner, scissor and environment colour set here stay in force
// after the fill, since EndPatternFill restores only perspective. Later draws that need other
// values must set them again.
void BeginPatternFill(s32 r, s32 g, s32 b) {
    Gfx_Append(&gDisplayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gDisplayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
    Gfx_Append(&gDisplayListHead, GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
    Gfx_Append(&gDisplayListHead, kCombineTexelEnv[0], kCombineTexelEnv[1]);
    Gfx_Append(&gDisplayListHead, GfxWords::kScissor, kWholeScreenScissor);
    // Screen-aligned rectangles carry no depth to divide by, so perspective correction is off
    // while they are drawn.
    Gfx_Append(&gDisplayListHead, kTexturePersp, 0);
    Gfx_Append(&gDisplayListHead, GfxWords::kEnvColor, Rgba(r, g, b, 255));
}

void EndPatternFill() {
    Gfx_Append(&gDisplayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gDisplayListHead, kTexturePersp, kPerspOn);
}

} // namespace

extern "C" {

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
    AppendImageLoad(&gDisplayListHead, kRgba16Texels, TextureAddress(texture), loadWidth, height, 0, 0);
    const s32 stepX = mode == GFX_CYCLE_COPY ? static_cast<s32>(kStepFour) : static_cast<s32>(kStepOne);
    // The right and bottom edges passed here are the last pixels covered in every mode, unlike
    // DrawUiImageRect, which does that only for copy mode.
    Gfx_DrawTexturedRect(x, y, x + drawWidth - 1, y + height - 1, stepX, static_cast<s32>(kStepOne), mode);
}

void Gfx_DrawTextureRgba16Ia8(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, u8* second, s32 loadWidth,
                              s32 mode) {
    AppendImageLoad(&gDisplayListHead, kRgba16Texels, TextureAddress(texture), loadWidth, height, 0, 0);
    // Both images must be loaded before the rectangle. The first has to fit in the lower half of
    // the 4 KB texture memory, or this load overwrites its end: 32 x 32 texels of 16 bits fill
    // exactly 2048 bytes.
    AppendImageLoad(&gDisplayListHead, kI8Texels, TextureAddress(second), loadWidth, height, 1, kUpperHalf);
    DrawUiImageRect(x, y, drawWidth, height, mode);
}

void Gfx_DrawLoadedTextureRect(s32 x, s32 y, s32 width, s32 height, s32 mode) {
    DrawUiImageRect(x, y, width, height, mode);
}

// Cuts the span at multiples of 128 so that each rectangle reads only columns 0 to 127 of the
// tile. For x = 100 and width = 200 the pieces are 100-128, starting at column 100, then 128-256
// and 256-300. The vertical coordinate starts at 0 because the load already begins at the row for
// y. A width of zero or less draws nothing.
void Gfx_DrawPatternSpan(s32 x, s32 y, s32 width, s32 height) {
    LoadPatternRows(y);
    const s32 right = x + width;
    s32 at = x;
    const s32 d = PatternModulo(x, kPatternSize);
    if (d != 0 && width > 0) {
        // Never past the span's right edge, even when it ends before the next grid line.
        const s32 end = std::min(at - d + kPatternSize, right);
        AppendTexRect(&gDisplayListHead, at, y, end, y + height, d, 0, kStepOne, kStepOne);
        at = end;
    }
    while (right - at >= kPatternSize) {
        AppendTexRect(&gDisplayListHead, at, y, at + kPatternSize, y + height, 0, 0, kStepOne, kStepOne);
        at += kPatternSize;
    }
    if (right > at) {
        AppendTexRect(&gDisplayListHead, at, y, right, y + height, 0, 0, kStepOne, kStepOne);
    }
}

void Gfx_DrawPatternBand(s32 y) {
    LoadPatternRows(y);
    // Five rectangles cover the 640 pixels, and one load serves them all.
    for (s32 x = 0; x < kPatternScreenWidth; x += kPatternSize) {
        AppendTexRect(&gDisplayListHead, x, y, x + kPatternSize, y + kPatternRows, 0, 0, kStepOne, kStepOne);
    }
}

void Gfx_DrawPatternRect(s32 x, s32 y, s32 width, s32 height, s32 r, s32 g, s32 b) {
    BeginPatternFill(r, g, b);
    s32 at = y;
    s32 left = height;
    // A short first piece brings the rest onto multiples of 16, which divide 128, so no piece
    // drawn crosses the pattern's last row. With y = 10 and height = 40 the pieces are 6, 16, 16
    // and 2 rows. The minimum matters when the whole fill ends before the next boundary.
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
    const s32 end = (lastRow + 1) & ~1;
    // Bands are whole, so the last can reach below lastRow: rows 3 to 40 give bands at 2, 18 and
    // 34, the last ending on row 49.
    for (s32 y = firstRow & ~1; y < end; y += kPatternRows) {
        Gfx_DrawPatternBand(y);
    }
    EndPatternFill();
}

void Ui_DrawGradientPanel(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, Color_RGB8* /*top*/, Color_RGB8* /*bottom*/) {}
void Ui_DrawTextureMarker(s32 /*x*/, s32 /*y*/) {}
void Ui_DrawBorderedPanel(s32 /*x*/, s32 /*y*/, s32 /*w*/, s32 /*h*/, u16 /*colour*/) {}

} // extern "C"
