/*
 * Draws the larger and the repeated pictures of the menus: images cut into strips that fit texture
 * memory, a 128x128 pattern tiled over screen rows, images clipped at the screen's top, and
 * numbers made of digit images. Each piece is loaded and then drawn before the next load
 * overwrites it. The public number functions set the decal state first, while DrawDigits and
 * Ui_DrawScreenBackgroundRows rely on state already set by their caller.
 */
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/ui/ui_graphics.h"

#include <algorithm>

namespace UiKit::Img {

constexpr s32 kTextureMemory = 4096;
constexpr s32 kPatternSize = 128;
// With 128 one-byte texels a row, 32 rows come to 4096 bytes, exactly the texture memory.
constexpr s32 kBandRows = 32;
constexpr s32 kScreenWidth = 640;
constexpr s32 kDigitStep = 9;
constexpr s32 kUnpaddedMax = 999'999'999;
constexpr uintptr_t kCombineTexelEnvOneCycle[2] = {0xFC12FE25, 0xFFFFF3F9};
// s wraps every 2^7 texels, t is clamped.
constexpr uintptr_t kWrapSClampT = 2 << 18 | 7 << 4;

// One band of pattern rows starting at pattern row `patternRow`, on tile 0.
void LoadPatternBand(s32 patternRow, s32 rows) {
    using namespace TextureWords;
    const uintptr_t texels = UI_SEG4_PATTERN + static_cast<uintptr_t>(kPatternSize * patternRow);
    // The load counts 16-bit units, two texels each: a full band is 128 * 32 / 2 = 2048.
    const u32 units = static_cast<u32>(kPatternSize * rows / 2);
    Emit(TextureImage(kI, k16Bit), texels);
    Emit(SetTile(kI, k16Bit, 0, 0), kLoadTile << 24 | kClampST);
    Emit(kLoadSync, 0);
    Emit(kLoadBlock, LoadBlockOperand(units, kPatternSize / 8));
    Emit(GfxWords::kPipeSync, 0);
    // Wrapping s lets one 128-texel row repeat five times across the 640-pixel rectangle.
    Emit(SetTile(kI, k8Bit, kPatternSize / 8, 0), kWrapSClampT);
    AppendTileSize(&gGfxBuffer.displayListHead, 0, kPatternSize, rows);
}

void Digit(s32 x, s32 y, u32 digit) {
    Gfx_DrawTextureIa8(x, y, UI_DIGIT_WIDTH, UI_DIGIT_HEIGHT, gUiDigitGlyphs[digit % 10], UI_DIGIT_WIDTH, 0);
}

u32 NonNegative(s32 value) {
    return value < 0 ? 0u : static_cast<u32>(value);
}

} // namespace UiKit::Img

namespace UiKit {

void DrawClippedImage(const TextureWords::TexelKind& kind, uintptr_t texels, s32 loadWidth, s32 width, s32 height,
                      s32 x, s32 y, bool copy) {
    const s32 inset = copy ? 1 : 0;
    if (y + height - inset <= 0) {
        return;
    }
    // The whole image is loaded even when its upper rows are cut; clipping is left to the
    // rectangle.
    TextureWords::AppendImageLoad(&gGfxBuffer.displayListHead, kind, texels, loadWidth, height, 0, 0);
    const s32 top = std::max(y, 0);
    // With y = -6 and a height of 16, outside copy mode, the rectangle covers rows 0 to 9 and
    // starts at texel row 6.
    TextureWords::AppendTexRect(&gGfxBuffer.displayListHead, x, top, x + width - inset, y + height - inset, 0, top - y,
                                copy ? TextureWords::kStepFour : TextureWords::kStepOne, TextureWords::kStepOne);
}

void ClippedTexRect(s32 x0, s32 y0, s32 x1, s32 y1) {
    if (y1 <= 0) {
        return;
    }
    const s32 top = std::max(y0, 0);
    TexRect(x0, top, x1, y1, 0, top - y0);
}

void DrawModelPreview(VorpModelPreview* preview, s32 x, s32 y, s32 width, s32 height) {
    u8* pixels = VorpIcon_RenderPreview(preview);
    BgStage_DrawFrame();
    // Tested after BgStage_DrawFrame, so the stage frame is begun again even when there is no
    // picture to show.
    if (pixels == nullptr) {
        return;
    }
    const UiImage image = {preview->width, height, width, pixels};
    Ui_DrawImageInStrips(&image, x, y);
}

// Works from the ones leftwards, and digits beyond the field are dropped: 12345 in four digits
// shows 2345, and 42 shows 0042. Negative values show as zero.
void DrawDigits(s32 x, s32 y, s32 value, s32 digits) {
    u32 v = Img::NonNegative(value);
    for (s32 i = digits - 1; i >= 0; i--) {
        DrawClippedImage(TextureWords::kIa8Texels, reinterpret_cast<uintptr_t>(gUiDigitGlyphs[v % 10]), UI_DIGIT_WIDTH,
                         UI_DIGIT_WIDTH, UI_DIGIT_HEIGHT, x + Img::kDigitStep * i, y, false);
        v /= 10;
    }
}

} // namespace UiKit

namespace UiKit::Img {

extern "C" {

void Ui_DrawImageInStrips(const UiImage* image, s32 x, s32 y) {
    // One strip must fit the texture memory: a stride of 0 or less, or one row too wide for it, draws nothing.
    if (image->stride <= 0) {
        return;
    }
    // The stride is in pixels of two bytes, so a stride of 320 allows 4096 / 640 = 6 rows; an
    // image 20 rows high goes out as 6, 6, 6 and 2.
    const s32 rowsPerStrip = kTextureMemory / (image->stride * 2);
    if (rowsPerStrip <= 0) {
        return;
    }
    // Comes after the early returns, so copy mode is not entered without the matching CopyEnd.
    UiKit::CopyBegin();
    for (s32 done = 0; done < image->height; done += rowsPerStrip) {
        const s32 rows = std::min(rowsPerStrip, image->height - done);
        Gfx_DrawTextureRgba16(x, y + done, image->width, rows, image->pixels + done * image->stride * 2, image->stride,
                              UiKit::kCopyMode);
    }
    UiKit::CopyEnd();
}

void Ui_DrawScreenBackgroundRows(s32 first, s32 end) {
    for (s32 row = first; row < end;) {
        // The second remainder brings negative rows into range: row -5 uses pattern row 123.
        // Basing this on the screen row makes separately drawn ranges join without a seam.
        const s32 inPattern = ((row % kPatternSize) + kPatternSize) % kPatternSize;
        // A band ends at 32 rows, at the pattern's end or at the range's end: rows 120 to 199 are
        // drawn as 8, 32, 32 and 8.
        const s32 rows = std::min({kBandRows, kPatternSize - inPattern, end - row});
        LoadPatternBand(inPattern, rows);
        UiKit::TexRect(0, row, kScreenWidth, row + rows);
        row += rows;
    }
}

void Ui_DrawTintedScreenBackground(s32 first, s32 end, s32 r, s32 g, s32 b) {
    using namespace TextureWords;
    UiKit::Emit(GfxWords::kPipeSync, 0);
    UiKit::Emit(GfxWords::kCycleType, GfxWords::kCycleOne);
    UiKit::Emit(GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
    UiKit::Emit(kTexturePersp, 0);
    UiKit::Emit(kTextureFilter, kFilterPoint);
    UiKit::Emit(kCombineTexelEnvOneCycle[0], kCombineTexelEnvOneCycle[1]);
    UiKit::Emit(GfxWords::kEnvColor, Rgba(r, g, b, 255));
    Ui_DrawScreenBackgroundRows(first, end);
    // Perspective correction was off for the flat rectangles and is put back for later drawing.
    UiKit::Emit(GfxWords::kPipeSync, 0);
    UiKit::Emit(kTexturePersp, kPerspOn);
}

void Ui_DrawNumberZeroPadded(s32 x, s32 y, s32 value, s32 digits) {
    if (digits <= 0) {
        return;
    }
    UiKit::DecalSetup();
    UiKit::DrawDigits(x, y, value, digits);
}

void Ui_DrawNumber(s32 x, s32 y, s32 value, s32 digits) {
    if (digits <= 0) {
        return;
    }
    UiKit::DecalSetup();
    u32 v = NonNegative(value);
    for (s32 i = digits - 1; i >= 0; i--) {
        Digit(x + kDigitStep * i, y, v % 10);
        // Stops after the leading digit, leaving the columns to its left empty; zero still draws
        // one 0.
        if (v < 10) {
            break;
        }
        v /= 10;
    }
}

void Ui_DrawNumberUnpadded(s32 x, s32 y, s32 value) {
    UiKit::DecalSetup();
    const u32 v = std::min(NonNegative(value), static_cast<u32>(kUnpaddedMax));
    u32 scale = 1;
    // Finds the leading digit's place: 305 gives a scale of 100, and the digits 3, 0 and 5 then
    // follow rightwards from x in 9-pixel steps.
    while (v / scale >= 10) {
        scale *= 10;
    }
    for (s32 at = x; scale > 0; scale /= 10, at += kDigitStep) {
        Digit(at, y, v / scale % 10);
    }
}

} // extern "C"

} // namespace UiKit::Img
