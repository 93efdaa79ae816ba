/*
 * Appends display-list commands to gGfxBuffer for the menu screens: flat, primitive-colour and
 * ramp-textured rectangles, frames built from 8x8 patterns, text passes and formatted numbers. The
 * drawing state lives in the list itself, so a set-up such as a mode list or combiner words must
 * come before the rectangle that relies on it, and it stays in force until a later command
 * replaces it. A texture is likewise loaded just before the texture rectangle that samples it.
 * Numbers become digit strings first and then pass through a text format.
 */
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/text/print_buffer.h"
#include "port/gfx/gfx_translate.h"

#include <algorithm>
#include <cstdio>

namespace UiKit {

using GfxWords::Corner;

void CallList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

// Sets no cycle type, so fill mode must already be in force; FlatFill draws the same rectangle
// with its mode list called first.
void FillRect(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour) {
    Emit(GfxWords::kPipeSync, 0);
    Emit(GfxWords::kFillColor, GfxWords::FillWord(To5551(colour)));
    Emit(GfxWords::kFillRect | Corner(x + w - 1, y + h - 1), Corner(x, y));
}

void FlatFill(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour) {
    CallList(gUiFillModeDL);
    FillRect(x, y, w, h, colour);
}

void PrimColor(const Color_RGBA8& colour) {
    Emit(TextureWords::kPrimColor, Packed(colour));
}

void PrimFill(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8& colour) {
    CallList(gUiPrimFillDL);
    Emit(GfxWords::kPipeSync, 0);
    PrimColor(colour);
    // Fill mode draws its last row and column while one- and two-cycle modes leave them out, hence
    // x + w here against x + w - 1 in FillRect.
    Emit(GfxWords::kFillRect | Corner(x + w, y + h), Corner(x, y));
}

void DecalSetup() {
    CallList(gUiTextureModeDL);
    // Follows the list so that these combiner words replace any that the list leaves.
    Emit(kCombineDecal[0], kCombineDecal[1]);
}

void TintedSetup(const Color_RGBA8& tint) {
    CallList(gUiTextureModeDL);
    Emit(kCombineTinted[0], kCombineTinted[1]);
    PrimColor(tint);
}

void CopyBegin() {
    CallList(gUiCopyModeBeginDL);
}

void CopyEnd() {
    CallList(gUiCopyModeEndDL);
}

void TexRect(s32 x0, s32 y0, s32 x1, s32 y1, s32 s, s32 t) {
    TextureWords::AppendTexRect(&gGfxBuffer.displayListHead, x0, y0, x1, y1, s, t, TextureWords::kStepOne,
                                TextureWords::kStepOne);
}

void DrawBlockIa8(uintptr_t texels, s32 width, s32 height, s32 x, s32 y) {
    Gfx_LoadTextureBlock8b(width, height, reinterpret_cast<u8*>(texels), TextureWords::kIa);
    TexRect(x, y, x + width, y + height);
}

void BeginText(s32 font, s32 spacing, const Color_RGBA8& env) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(font, spacing);
    uiCalls.setEnvColor(env.r, env.g, env.b, env.a);
}

void EndText() {
    TextService_Calls()->endText();
}

void Print(s32 x, s32 y, const char* text) {
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

void FormatNumber(char* line, s32 capacity, const char* format, s32 value) {
    // Sixteen bytes hold the longest s32, the eleven characters of -2147483648, and its
    // terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    PrintBuffer_FormatText(line, capacity, format != nullptr ? format : "%s", digits);
}

void PrintNumber(s32 x, s32 y, const char* format, s32 value) {
    char line[64];
    FormatNumber(line, sizeof line, format, value);
    Print(x, y, line);
}

void FormatNumber(char* line, s32 capacity, const char* format, s32 first, s32 second) {
    char digits[2][16];
    std::snprintf(digits[0], sizeof digits[0], "%d", static_cast<int>(first));
    std::snprintf(digits[1], sizeof digits[1], "%d", static_cast<int>(second));
    PrintBuffer_FormatTexts(line, capacity, format != nullptr ? format : "%s", digits[0], digits[1]);
}

void PrintNumber(s32 x, s32 y, const char* format, s32 first, s32 second) {
    char line[64];
    FormatNumber(line, sizeof line, format, first, second);
    Print(x, y, line);
}

} // namespace UiKit

namespace UiKit::Fill {

constexpr float kBrighten = 1.4f;
constexpr s32 kGray = 200;
constexpr uintptr_t kCombineRamp[2] = {0xFC30FE61, 0x55FEF77B};
constexpr s32 kRampSize = 64;
constexpr s32 kSide = 8;
constexpr s32 kLoadTile = 7;
constexpr s32 kMaxLoadTexels = 4096;
constexpr s32 kLoadCap = 2047;

// Within a loader table: ROM data chooses the row.
TobikTexLoadFunc Loader(TobikTexLoadFunc (&table)[UI_LOADER_COUNT], s32 format) {
    // Null covers negative formats as well as those past the table; the callers test for it before
    // drawing.
    return format >= 0 && format < UI_LOADER_COUNT ? table[format] : nullptr;
}

void Load8x8(TobikTexLoadFunc load, u8* texture, s32 loadArg) {
    load(kSide, kSide, texture, loadArg);
}

u8 BrightenChannel(u8 c) {
    // Fractions are cut off, so 101 becomes 141. The cast goes through s32 to keep the narrowing
    // to u8 defined for products above 255.
    return static_cast<u8>(static_cast<s32>(static_cast<float>(c) * kBrighten));
}

// Moves a channel along the line from gray 200 at t = 0 to its own value at t = 1: c = 100 with t
// = 0.5 gives 200 - 50 = 150.
u8 FromGray(u8 c, f32 t) {
    return static_cast<u8>(static_cast<s32>(static_cast<f32>(kGray) + static_cast<f32>(c - kGray) * t));
}

// The colour pair of a flags word: selected, else disabled (`disabled` chooses the pair), else normal; the first
// colour under the cursor.
void SetTextColor(s32 flags, s32 disabled) {
    s32 pair = UI_TEXT_NORMAL;
    if ((flags & UI_ITEM_SELECTED) != 0) {
        pair = UI_TEXT_SELECTED;
    } else if ((flags & UI_ITEM_DISABLED) != 0) {
        pair = disabled;
    }
    // A pair is two neighbouring entries, so the UI_TEXT_ values index the cursor colour and the
    // entry after it is the plain one.
    const Color_RGBA8& c = gUiTextColors[pair + ((flags & UI_ITEM_CURSOR) != 0 ? 0 : 1)];
    UiService_Calls()->setEnvColor(c.r, c.g, c.b, c.a);
}

// Copies the texels through tile 7 as 16-bit units, then describes tile 0 with their real size for
// drawing. The 64x64 8-bit ramp, for example, has 4096 texels, hence 2048 units with last index
// 2047, 8 words a row, a dxt of 256 and a tile line of 8.
void LoadBlock(s32 width, s32 height, u8* texels, s32 format, bool eightBit) {
    using namespace TextureWords;
    const uintptr_t fmt = static_cast<uintptr_t>(format) & 7;
    const s32 texelsIn = width * height;
    // Two 8-bit texels share one unit, and an odd count rounds up: 25 texels take 13 units.
    const s32 n = eightBit ? (texelsIn + 1) / 2 : texelsIn;
    const s32 last = n >= kMaxLoadTexels ? kLoadCap : n - 1;
    const s32 perWord = eightBit ? 8 : 4;
    const s32 words = width / perWord;
    // The row counter advances by dxt for each 64-bit word and reaches a new row at 2048, so the
    // division rounds up: 3 words give 683, not 682. A row narrower than one word takes 2048,
    // which also avoids dividing by zero.
    const s32 dxt = width < perWord || words <= 0 ? 2048 : (2048 + words - 1) / words;
    const s32 lineBytes = eightBit ? width : 2 * width;
    Emit(TextureImage(fmt, k16Bit), reinterpret_cast<uintptr_t>(texels));
    Emit(SetTile(fmt, k16Bit, 0, 0), static_cast<uintptr_t>(kLoadTile) << 24 | kClampST);
    // Holds the load until earlier primitives have finished with texture memory.
    Emit(kLoadSync, 0);
    Emit(kLoadBlock, static_cast<uintptr_t>(kLoadTile) << 24 | (static_cast<uintptr_t>(last) & 0xFFF) << 12 |
                         (static_cast<uintptr_t>(dxt) & 0xFFF));
    // Tile 0 may still be in use by earlier drawing, so the pipe is synchronised before it is
    // redefined.
    Emit(GfxWords::kPipeSync, 0);
    Emit(SetTile(fmt, eightBit ? k8Bit : k16Bit, static_cast<uintptr_t>((lineBytes + 7) / 8), 0), kClampST);
    AppendTileSize(&gGfxBuffer.displayListHead, 0, width, height);
}

extern "C" {

void Trade_DrawSolidFillRect(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour) {
    UiKit::FillRect(x, y, w, h, *colour);
}

void Ui_FillRectRgba5551(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour) {
    // Each edge is clamped to 0 separately and the size rebuilt from the results: x = -5 with w =
    // 20 gives columns 0 to 14, so w becomes 15.
    const s32 x0 = std::max(x, 0);
    const s32 y0 = std::max(y, 0);
    const s32 x1 = std::max(x + w - 1, 0);
    const s32 y1 = std::max(y + h - 1, 0);
    UiKit::FlatFill(x0, y0, x1 - x0 + 1, y1 - y0 + 1, *colour);
}

// PrimFill without its list: the caller must have set a mode and combiner that show the primitive
// colour.
void Ui_FillRectPrimColor(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour) {
    UiKit::Emit(GfxWords::kPipeSync, 0);
    UiKit::PrimColor(*colour);
    UiKit::Emit(GfxWords::kFillRect | GfxWords::Corner(x + w, y + h), GfxWords::Corner(x, y));
}

void Ui_FillRectHighlighted(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour) {
    UiKit::FlatFill(x, y, w, h, Ui_BrightenColor(*colour));
}

void Ui_FillRectPrimEnvColor(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* prim, const Color_RGBA8* env) {
    // The ramp's steps divide by the size: an empty rectangle has nothing to stretch it over.
    if (w <= 0 || h <= 0) {
        return;
    }
    using namespace TextureWords;
    UiKit::Emit(GfxWords::kPipeSync, 0);
    UiKit::Emit(GfxWords::kCycleType, GfxWords::kCycleOne);
    // The primitive alpha alone picks the surface; the environment alpha is not looked at.
    UiKit::Emit(GfxWords::kRenderMode, prim->a < 255 ? UiKit::kTranslucentSurface : GfxWords::kOpaqueSurface);
    UiKit::Emit(kCombineRamp[0], kCombineRamp[1]);
    UiKit::Emit(kTexturePersp, 0);
    UiKit::Emit(kTextureFilter, kFilterBilinear);
    UiKit::PrimColor(*prim);
    UiKit::Emit(GfxWords::kEnvColor, UiKit::Packed(*env));
    Gfx_LoadTextureBlock8b(kRampSize, kRampSize, reinterpret_cast<u8*>(static_cast<uintptr_t>(UI_SEG4_RAMP)), kI);
    // Steps are in 1/1024 texel a pixel and 65536 is 64 texels, so the ramp spans the rectangle
    // once: w = 128 steps half a texel. Truncation keeps the last sample inside the ramp.
    AppendTexRect(&gGfxBuffer.displayListHead, x, y, x + w, y + h, 0, 0, static_cast<uintptr_t>(65536 / w),
                  static_cast<uintptr_t>(65536 / h));
}

Color_RGBA8 Color_InterpolateFromGray(Color_RGBA8 colour, f32 t) {
    return {FromGray(colour.r, t), FromGray(colour.g, t), FromGray(colour.b, t), colour.a};
}

Color_RGBA8 Ui_BrightenColor(Color_RGBA8 colour) {
    return {BrightenChannel(colour.r), BrightenChannel(colour.g), BrightenChannel(colour.b), colour.a};
}

void Font_SetColorForFlags(s32 flags) {
    SetTextColor(flags, UI_TEXT_DISABLED);
}

void Ui_SetTextColorForFlags(s32 flags) {
    SetTextColor(flags, UI_TEXT_DISABLED_SECOND);
}

void Gfx_LoadTextureBlock8b(s32 width, s32 height, u8* texels, s32 format) {
    LoadBlock(width, height, texels, format, true);
}

void Gfx_LoadTextureBlock16b(s32 width, s32 height, u8* texels, s32 format) {
    LoadBlock(width, height, texels, format, false);
}

// The four strips run round the frame like a pinwheel, each owning one corner and stopping 8
// pixels short of the next, so no corner is drawn twice. The combiner is the caller's;
// Ui_DrawTexturedFrameDecal sets one first.
void Ui_DrawTexturedFrame(s32 x, s32 y, s32 w, s32 h, const FrameTextures* textures) {
    TobikTexLoadFunc load = Loader(gUiFrameLoaders, textures->format);
    if (load == nullptr) {
        return;
    }
    // Sixteen pixels leave room for two 8-pixel corners, so a smaller frame grows beyond the size
    // asked for.
    w = UiKit::AtLeastFrame(w);
    h = UiKit::AtLeastFrame(h);
    Load8x8(load, textures->top, textures->loadArg);
    UiKit::TexRect(x, y, x + w - kSide, y + kSide);
    Load8x8(load, textures->right, textures->loadArg);
    UiKit::TexRect(x + w - kSide, y, x + w, y + h - kSide);
    // The bottom and left patterns end at the far corner.
    Load8x8(load, textures->bottom, textures->loadArg);
    // Starting at 16 - w makes the strip end at texel 8: w = 40 starts at -24 and runs for 32
    // pixels.
    UiKit::TexRect(x + kSide, y + h - kSide, x + w, y + h, UiKit::kFrameMin - w, 0);
    Load8x8(load, textures->left, textures->loadArg);
    UiKit::TexRect(x, y + kSide, x + kSide, y + h, 0, UiKit::kFrameMin - h);
}

void Ui_DrawTexturedFrameDecal(s32 x, s32 y, s32 w, s32 h, const FrameTextures* textures) {
    UiKit::DecalSetup();
    Ui_DrawTexturedFrame(x, y, w, h, textures);
}

void Ui_DrawLabelFrame(s32 x, s32 y, s32 w, s32 h) {
    Ui_DrawTexturedFrameDecal(x, y, w, h, &gUiFrameButton);
}

void Ui_DrawFilledFrame(s32 x, s32 y, s32 w, s32 h, const Color_RGBA8* colour) {
    // Goes in before the frame, one pixel smaller on each side, so that the frame's patterns are
    // drawn over its edge.
    UiKit::FlatFill(x + 1, y + 1, w - 2, h - 2, *colour);
    Ui_DrawTexturedFrameDecal(x, y, w, h, &gUiFrameFilled);
}

void Ui_DrawTexturedDivider(s32 x, s32 y, s32 w, const FrameTextures* textures) {
    UiKit::DecalSetup();
    TobikTexLoadFunc load = Loader(gUiDividerLoaders, textures->format);
    if (load == nullptr) {
        return;
    }
    w = UiKit::AtLeastFrame(w);
    Load8x8(load, textures->bottom, textures->loadArg);
    // The run stops 8 pixels early and the right-hand pattern closes it, so w includes the end
    // piece.
    UiKit::TexRect(x, y, x + w - kSide, y + kSide);
    Load8x8(load, textures->right, textures->loadArg);
    UiKit::TexRect(x + w - kSide, y, x + w, y + kSide);
}

void Ui_DrawFrameLeftCorners(s32 x, s32 y, s32 h, const FrameTextures* textures) {
    UiKit::DecalSetup();
    TobikTexLoadFunc load = Loader(gUiCornerLoaders, textures->format);
    if (load == nullptr) {
        return;
    }
    // Here h covers both pieces: the top pattern runs down to the last 8 pixels, which the left
    // pattern fills.
    h = UiKit::AtLeastFrame(h);
    Load8x8(load, textures->top, textures->loadArg);
    UiKit::TexRect(x, y, x + kSide, y + h - kSide);
    Load8x8(load, textures->left, textures->loadArg);
    UiKit::TexRect(x, y + h - kSide, x + kSide, y + h);
}

} // extern "C"

} // namespace UiKit::Fill
