/*
 * Holds the tables the menu kit draws with and hands out its messages by byte offset. Colours,
 * frames, pictures and texts start zeroed, while the font metrics, texture loaders and
 * render-state lists start with values. The lists are display lists that drawing code calls, so
 * their order of commands matters and each has to finish with its end command.
 */
#include "game/modes/tobik_save/tobik_save_data.h"

#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"

namespace UiData {

using namespace GfxWords;
using namespace TextureWords;

constexpr uintptr_t kTranslucent = 0x00504240;
constexpr uintptr_t kCombinePrimitive[2] = {0xFCFFFFFF, 0xFFFDF6FB};

} // namespace UiData

extern "C" {

Color_RGBA8 gUiTextColors[UI_TEXT_COLOR_COUNT] = {};
Color_RGBA8 gUiBoxColors[UI_BOX_COLOR_COUNT] = {};
Color_RGBA8 gUiPromptColors[UI_PROMPT_COLOR_COUNT] = {};
Color_RGBA8 gUiHighlightColor = {};
// Indexed by font style, not font id: style 1 means 20-pixel glyphs, spacing 2 and font 8.
UiFontMetrics gUiFontMetrics[UI_FONT_STYLE_COUNT] = {{16, 2, 4}, {20, 2, 8}};
u8 gUiDigitGlyphs[10][UI_DIGIT_WIDTH * UI_DIGIT_HEIGHT] = {};

FrameTextures gUiFrameStandard = {};
FrameTextures gUiFrameButton = {};
FrameTextures gUiFrameFilled = {};
FrameTextures gUiFramePromptDivider = {};
FrameTextures gUiFrameStyle8 = {};
FrameTextures gUiFrameStyle16 = {};
// Indexed by FrameTextures.format: 0 and 1 load 16-bit texels, 2 and 3 load 8-bit ones. The
// divider and corner tables follow the same order.
TobikTexLoadFunc gUiFrameLoaders[UI_LOADER_COUNT] = {Gfx_LoadTextureBlock16b, Gfx_LoadTextureBlock16b,
                                                     Gfx_LoadTextureBlock8b, Gfx_LoadTextureBlock8b};
TobikTexLoadFunc gUiDividerLoaders[UI_LOADER_COUNT] = {Gfx_LoadTextureBlock16b, Gfx_LoadTextureBlock16b,
                                                       Gfx_LoadTextureBlock8b, Gfx_LoadTextureBlock8b};
TobikTexLoadFunc gUiCornerLoaders[UI_LOADER_COUNT] = {Gfx_LoadTextureBlock16b, Gfx_LoadTextureBlock16b,
                                                      Gfx_LoadTextureBlock8b, Gfx_LoadTextureBlock8b};

Gfx gUiFillModeDL[] = {
    {UiData::kPipeSync, 0},
    {UiData::kCycleType, UiData::kCycleFill},
    {UiData::kRenderMode, UiData::kOpaqueSurface},
    {UiData::kEndList, 0},
};
// Sets no colour combiner, unlike gUiPrimFillDL, so the caller has to choose one.
Gfx gUiTextureModeDL[] = {
    {UiData::kPipeSync, 0},
    {UiData::kCycleType, UiData::kCycleOne},
    {UiData::kTexturePersp, 0},
    {UiData::kTextureFilter, UiData::kFilterPoint},
    {UiData::kRenderMode, UiData::kTranslucent},
    {UiData::kEndList, 0},
};
Gfx gUiPrimFillDL[] = {
    {UiData::kPipeSync, 0},
    {UiData::kCycleType, UiData::kCycleOne},
    {UiData::kRenderMode, UiData::kTranslucent},
    {UiData::kCombinePrimitive[0], UiData::kCombinePrimitive[1]},
    {UiData::kEndList, 0},
};
// Copy mode moves texels unfiltered, hence the point filter. Alpha compare drops transparent
// texels, since this mode cannot blend.
Gfx gUiCopyModeBeginDL[] = {
    {UiData::kPipeSync, 0},
    {UiData::kCycleType, GFX_CYCLE_COPY},
    {UiData::kTexturePersp, 0},
    {UiData::kTextureFilter, UiData::kFilterPoint},
    {UiData::kRenderMode, UiData::kOpaqueSurface},
    {UiData::kAlphaCompare, 1},
    {UiData::kEndList, 0},
};
// Puts back one-cycle mode, perspective and alpha compare, but not the texture filter or render
// mode that gUiCopyModeBeginDL changed; later drawing has to set those itself.
Gfx gUiCopyModeEndDL[] = {
    {UiData::kPipeSync, 0},
    {UiData::kCycleType, UiData::kCycleOne},
    {UiData::kTexturePersp, UiData::kPerspOn},
    {UiData::kAlphaCompare, 0},
    {UiData::kEndList, 0},
};

UiImage gUiTitleIcon = {};
// One category byte per game code; while zeroed, every code maps to category 0.
u8 gTobikGameCategory[TOBIK_GAME_CODES] = {};
u8 gTobikCategoryIcons[TOBIK_CATEGORIES][TOBIK_CATEGORY_ICON_SIZE * TOBIK_CATEGORY_ICON_SIZE * 2] = {};
UiImage gTobikCartridgeImage = {};
Color_RGBA8 gTobikCartridgeTints[TOBIK_CATEGORIES] = {};
u8 gTobikCartridgeLabels[TOBIK_LABEL_COUNT][TOBIK_LABEL_WIDTH * TOBIK_LABEL_HEIGHT] = {};

const char* gSavePromptItems[3] = {};
u8 gUiKitTexts[UI_KIT_TEXT_BYTES + 1] = {};

const char* UiKit_Text(s32 offset) {
    // Offset 635 is the last one accepted; 636, the extra terminating byte, already gives null.
    // Nothing checks that an offset is the start of a message, so 0x20D would return the text from
    // its second byte.
    if (offset < 0 || offset >= UI_KIT_TEXT_BYTES) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(gUiKitTexts + offset);
}

} // extern "C"
