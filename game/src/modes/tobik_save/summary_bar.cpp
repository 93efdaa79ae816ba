/*
 * Collects what a port's cartridge save says about itself and draws it as a bar across the screen,
 * or as a cartridge icon. TobikSave_BuildPortSummary fills the record that
 * TobikSave_DrawSummaryBar later reads. The game code in it is mapped to a category, which picks
 * the band colour, the icon and the cartridge tint. The bar's y may be negative while it slides
 * in, so its fills and pictures are clipped at the top of the screen.
 */
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/text/print_buffer.h"
#include "game/ui/ui_graphics.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstring>

namespace UiKit::Bar {

constexpr s32 kBandRight = 391;
// The picture's 51 rows and the line's 3 stack to exactly these 54.
constexpr s32 kBandRows = 54;
constexpr s32 kStripWidth = 32;
constexpr s32 kPictureLeft = 315;
constexpr s32 kPictureRows = 51;
constexpr s32 kPictureWidth = 80;
constexpr s32 kLineRows = 3;
constexpr s32 kTextFont = 8;
constexpr s32 kTextRow = 32;
constexpr s32 kLabelRight = 596;
constexpr s32 kLabelAdvance = 10;
constexpr s32 kIdDigits = 5;
constexpr s32 kNameScratch = 32;

// The band colour of a summary's cartridge: its category's, or the no-summary colour for none, for a game code past
// the category table and for a category the colour table has no band for.
const Color_RGBA8& BandColour(const TobikSaveSummary* summary) {
    // The category table holds bytes, so even a valid game code can give a number past the colour
    // bands. Both ends are therefore tested before indexing.
    const s32 category = summary != nullptr ? TobikSave_GameToCategoryIndex(summary->game) : -1;
    if (category < 0 || category >= TOBIK_CATEGORIES) {
        return gUiTextColors[UI_TEXT_NO_SUMMARY_BAND];
    }
    return gUiTextColors[UI_TEXT_CATEGORY_BANDS + category];
}

s32 ValidCategory(s32 game) {
    const s32 category = TobikSave_GameToCategoryIndex(game);
    return category >= 0 && category < TOBIK_CATEGORIES ? category : -1;
}

// A flat fill of the inclusive rows [top, bottom], cut at the top of the screen.
void ClippedFill(s32 left, s32 top, s32 right, s32 bottom, const Color_RGBA8& colour) {
    // The bottom row is inclusive, so 0 still leaves one row to fill. For a bar at y = -10 the
    // band covers rows -10 to 43, which becomes y = 0 with a height of 44.
    if (bottom < 0) {
        return;
    }
    const s32 y = std::max(top, 0);
    FlatFill(left, y, right - left + 1, bottom - y + 1, colour);
}

void BarPicture(uintptr_t texels, s32 width, s32 rows, s32 x0, s32 y0, s32 x1, s32 y1) {
    // Here y1 is exclusive, so 0 already means nothing is visible and the texture load is skipped.
    // Partly visible pictures are left to ClippedTexRect. The render state must be set by the
    // caller.
    if (y1 <= 0) {
        return;
    }
    Gfx_LoadTextureBlock8b(width, rows, reinterpret_cast<u8*>(texels), TextureWords::kIa);
    ClippedTexRect(x0, y0, x1, y1);
}

extern "C" {

void TobikSave_BuildPortSummary(TobikSaveSummary* summary, s32 port) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    // Cleared before the save is looked at, so a port without one gets an empty name. The trainer
    // id is written only with state 0, and the bar reads name and id only in that state.
    std::memset(summary->name, 0, sizeof summary->name);
    if (linkCalls.tobikGetSaveState(port) != 0) {
        summary->state = 1;
    } else {
        summary->state = 0;
        summary->trainerId = linkCalls.tobikGetTrainerId(port);
        // The decoder writes up to 12 bytes and its terminator; a longer name is cut, never run past the record.
        char scratch[kNameScratch] = {};
        linkCalls.tobikGetPlayerName(port, scratch);
        scratch[kNameScratch - 1] = '\0';
        PrintBuffer_CopyText(summary->name, TOBIK_PLAYER_NAME_BYTES, scratch);
    }
    // Read whether or not a save was found, so a cartridge without one can still get its band
    // colour and icon.
    summary->game = linkCalls.tobikGetPortGame(port);
}

s32 TobikSave_GameToCategoryIndex(s32 game) {
    return game >= 0 && game < TOBIK_GAME_CODES ? gTobikGameCategory[game] : -1;
}

void TobikSave_DrawSummaryBar(s32 y, const TobikSaveSummary* summary, const char* label, s32 port) {
    using namespace TextureWords;
    Port_MustDrawThisFrame();
    ClippedFill(0, y, kBandRight, y + 53, BandColour(summary));

    // The pipe has to be synchronised before render modes change, both here and again below once
    // the strip has been drawn.
    UiKit::Emit(GfxWords::kPipeSync, 0);
    UiKit::Emit(GfxWords::kCycleType, GfxWords::kCycleOne);
    UiKit::Emit(kTexturePersp, 0);
    UiKit::Emit(UiKit::kCombineDecal[0], UiKit::kCombineDecal[1]);
    UiKit::Emit(GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
    BarPicture(UI_SEG4_BAR_STRIP, kStripWidth, kBandRows, kBandRight, y, 640, y + kBandRows);
    UiKit::Emit(GfxWords::kPipeSync, 0);
    // The strip was drawn opaque; the picture and the line are blended over the band, so the band
    // must already be there.
    UiKit::Emit(GfxWords::kRenderMode, UiKit::kTranslucentSurface);
    BarPicture(UI_SEG4_BAR_PICTURE, kPictureWidth, kPictureRows, kPictureLeft, y, kBandRight, y + kPictureRows);
    BarPicture(UI_SEG4_BAR_LINE, kPictureWidth, kLineRows, kPictureLeft, y + kPictureRows, kBandRight, y + kBandRows);
    // These two rows follow the 54 of the band, making the whole bar 56 rows high.
    ClippedFill(0, y + 54, 639, y + 55, gUiTextColors[UI_TEXT_SEPARATOR]);

    const TextServiceCalls& textCalls = *TextService_Calls();
    const s32 textY = y + kTextRow;
    // The font cuts glyph rows above the screen, so text sliding in from the top shows its lower part.
    if (summary != nullptr) {
        UiKit::BeginText(kTextFont, 0, gUiTextColors[UI_TEXT_NORMAL]);
        // Ports count from 0 but are shown from 1, so port 0 reads "1P".
        textCalls.drawChar(74, textY, '1' + port);
        textCalls.drawChar(94, textY, 'P');
        UiKit::Print(134, textY, summary->state == 0 ? summary->name : UiKit_Text(UI_TEXT_NO_SAVE));
        UiKit::EndText();
        // BarPicture sets no render state, so the decal state is set up again after the text pass.
        UiKit::DecalSetup();
        BarPicture(UI_SEG4_TRAINER_CAPTION, 40, 10, 255, y + 41, 295, y + 51);
        if (summary->state == 0) {
            UiKit::DrawDigits(298, y + 39, summary->trainerId, kIdDigits);
        }
        const s32 category = ValidCategory(summary->game);
        // A category of -1 must not reach the icon table; the bar is then drawn without an icon.
        if (category >= 0) {
            UiKit::CopyBegin();
            UiKit::DrawClippedImage(kRgba16Texels, reinterpret_cast<uintptr_t>(gTobikCategoryIcons[category]),
                                    TOBIK_CATEGORY_ICON_SIZE, TOBIK_CATEGORY_ICON_SIZE, TOBIK_CATEGORY_ICON_SIZE, 54,
                                    textY, true);
            UiKit::CopyEnd();
        }
    }
    if (label != nullptr) {
        UiKit::BeginText(kTextFont, 0, gUiTextColors[UI_TEXT_NORMAL]);
        // Right-aligned at 10 pixels per byte: a label of 8 characters starts at 596 - 80 = 516.
        UiKit::Print(kLabelRight - kLabelAdvance * static_cast<s32>(std::strlen(label)), textY, label);
        UiKit::EndText();
    }
}

void TobikSave_DrawCartridgeIcon(s32 x, s32 y, s32 label, s32 game) {
    Ui_DrawImageInStrips(&gTobikCartridgeImage, x, y);
    const s32 category = ValidCategory(game);
    // The tint colours only the label area. The primitive colour is changed before the label
    // itself, which is drawn on top and so must come last.
    UiKit::TintedSetup(category >= 0 ? gTobikCartridgeTints[category] : gUiTextColors[UI_TEXT_NO_SUMMARY_BAND]);
    UiKit::DrawBlockIa8(UI_SEG4_LABEL_AREA, 40, 34, x + 6, y + 16);
    UiKit::PrimColor(gUiTextColors[UI_TEXT_NORMAL]);
    // A label number outside the table leaves the tinted area blank.
    if (label >= 0 && label < TOBIK_LABEL_COUNT) {
        UiKit::DrawBlockIa8(reinterpret_cast<uintptr_t>(gTobikCartridgeLabels[label]), TOBIK_LABEL_WIDTH,
                            TOBIK_LABEL_HEIGHT, x + 9, y + 23);
    }
}

} // extern "C"

} // namespace UiKit::Bar
