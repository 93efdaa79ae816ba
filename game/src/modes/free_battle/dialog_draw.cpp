/*
 * Draws the dialogs laid over the entry screen, along with the move and type names they need. A
 * dialog drawer first lets Window_UpdateAndDrawFrame advance its window and stops when that
 * returns nonzero, so the contents appear only on frames where it returns 0. Positions are offsets
 * from the window's frame, so the contents move with it. Choices are only read for the button
 * cursor; the update code in entry_screen.cpp changes them.
 */
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/text/font.h"

#include <algorithm>

#include <cstring>

namespace {

constexpr u16 kFbDialogPreviewFill = 0x416D;
constexpr s32 kFbDialogPreviewSide = 120;
// The move index that stands for an empty move place. It shows the art's no-move text, whereas
// another index outside the move table draws nothing.
constexpr s32 kFbDialogEmptyMove = -2;
constexpr Color_RGBA8 kFbDialogWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kFbDialogNamePrim = {127, 168, 255, 255};

void FbDialogButtons(LabeledButton* yes, LabeledButton* no, const ChoiceCursor& choice) {
    Window_DrawLabeled(yes, choice.index == 0 ? UI_ITEM_CURSOR : 0);
    Window_DrawLabeled(no, choice.index == 1 ? UI_ITEM_CURSOR : 0);
}

void FbDialogNumber(s32 font, s32 x, s32 y, s32 value) {
    using namespace FreeBattleDraw;
    char text[24];
    Text(font, x, y, Formatted(text, Art().numberFormat, value), gUiTextColors[UI_TEXT_NORMAL]);
}

// The preview's 128-texel-wide picture as seven strips of 16 rows and one of 8.
void FbDialogPreview(FreeBattleCrinStatusWindow* win, s32 x, s32 y) {
    if (gFreeBattleSetup.freeBattlePreview == nullptr) {
        return;
    }
    // The crin goes to the preview once per opened window: FreeBattle_InitConfirmWindow clears the
    // flag and the first draw with a preview sets it. If a window's crin changed without that
    // reset, the old picture would stay.
    if (gFreeBattleSetup.freeBattlePreviewLoaded == 0) {
        VorpIcon_SetPreviewCrin(gFreeBattleSetup.freeBattlePreview, &win->crin, kFbDialogPreviewFill);
        gFreeBattleSetup.freeBattlePreviewLoaded = 1;
    }
    UiKit::DrawModelPreview(gFreeBattleSetup.freeBattlePreview, x, y, kFbDialogPreviewSide, kFbDialogPreviewSide);
}

// The yes/no warnings share their layout; only the title, colours and text differ.
void FbDialogWarning(FreeBattleShortageWarning* win, const Color_RGBA8 (&colours)[2], const char* text) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Divider(f.x, f.y + 97, f.width);
    Gradient(f.x + 6, f.y + 6, 296, 92, colours);
    UiKit::FlatFill(f.x + 6, f.y + 104, f.width - 12, 36, Art().menuFill);
    UiKit::BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(28);
    UiKit::Print(f.x + 14, f.y + 14, text);
    UiKit::EndText();
    FbDialogButtons(&win->yesButton, &win->noButton, win->choice);
}

} // namespace

extern "C" {

// With centered set, the name is aligned towards x + 140 instead of starting at x. The start moves
// left 10 units per character, with the length rounded down to even: 8 characters start at x + 60,
// 7 at x + 80.
void FreeBattle_DrawMoveName(s32 x, s32 y, s32 move, s32 centered) {
    using namespace FreeBattleDraw;
    const FreeBattleArt& art = Art();
    const char* name = art.noMoveText;
    Color_RGBA8 colour = gUiTextColors[UI_TEXT_NORMAL];
    if (move != kFbDialogEmptyMove) {
        name = nullptr;
        // The index is checked before the table is read. A move without a valid type record keeps
        // the normal text colour.
        if (art.moves != nullptr && move >= 0 && move < art.moveCount) {
            const FreeBattleMoveRecord& record = art.moves[move];
            name = record.name;
            if (art.types != nullptr && record.type < art.typeCount) {
                colour = art.types[record.type].color;
            }
        }
    }
    if (name == nullptr) {
        return;
    }
    if (centered != 0) {
        const s32 even = static_cast<s32>(std::strlen(name)) & ~1;
        x = x + 140 - 10 * even;
    }
    Text(8, x, y, name, colour);
}

void FreeBattle_DrawTypeName(s32 x, s32 y, const BattleCrin* crin, s32 typeSlot) {
    using namespace FreeBattleDraw;
    const s32 type = Vorplin_GetTypeIndex(crin, typeSlot);
    const FreeBattleArt& art = Art();
    // A negative index is a slot without a type, such as the second slot of a one-type crin;
    // nothing is drawn for it.
    if (type < 0 || art.types == nullptr || type >= art.typeCount) {
        return;
    }
    const FreeBattleTypeRecord& record = art.types[type];
    UiKit::BeginText(8, 0, record.color);
    // The name gets the 96 units from x to fit into, set right before its own print.
    Port_Font_FitNext(x, x + 96, 0);
    UiKit::Print(x, y, record.name);
    UiKit::EndText();
}

// Fills and the divider come first, then the texts, then the move pictures, buttons and preview,
// since a later draw covers an earlier one in the same place.
void FreeBattle_DrawCrinStatusWindow(FreeBattleCrinStatusWindow* win) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const FreeBattleArt& art = Art();
    const WindowFrame& f = win->window.frame;
    const BattleCrin& crin = win->crin;
    const Color_RGBA8& strip = art.colors[FREE_BATTLE_COLOR_STATUS_STRIP];
    Divider(f.x, f.y + 243, f.width);
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 32, strip);
    UiKit::FlatFill(f.x + 126, f.y + 38, f.width - 132, 120, strip);
    UiKit::FlatFill(f.x + 6, f.y + 250, f.width - 12, 36, strip);
    Gradient(f.x + 6, f.y + 158, f.width - 12, 86, art.menuGradient);
    Text(8, f.x + 14, f.y + 258, win->prompt, gUiTextColors[UI_TEXT_NORMAL]);

    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(8, 0, kFbDialogWhite);
    textCalls.twoCycleTextOn();
    // The nickname takes a second colour beside the white given to BeginText. Two-cycle text is
    // switched off again before EndText so that it does not carry over to the texts below.
    uiCalls.setPrimColor(kFbDialogNamePrim.r, kFbDialogNamePrim.g, kFbDialogNamePrim.b, kFbDialogNamePrim.a);
    UiKit::Print(f.x + 16, f.y + 11, Nickname(crin).text);
    textCalls.twoCycleTextOff();
    UiKit::EndText();

    UiKit::BeginText(4, 255, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(f.x + 138, f.y + 15, art.levelText);
    UiKit::Print(f.x + 280, f.y + 15, art.hpText);
    UiKit::EndText();
    FbDialogNumber(8, f.x + 184, f.y + 11, crin.level);
    FbDialogNumber(8, f.x + 326, f.y + 11, crin.maxHp);
    Text(8, f.x + 142, f.y + 46, art.typeLabel, gUiTextColors[UI_TEXT_NORMAL]);
    // The second label is left out for a one-type crin. The type's name needs no such test, as
    // FreeBattle_DrawTypeName draws nothing for a missing type.
    if (Vorplin_GetTypeIndex(&crin, 1) != -1) {
        Text(8, f.x + 142, f.y + 106, art.secondTypeLabel, gUiTextColors[UI_TEXT_NORMAL]);
    }
    // The order must match art.statLabels, as label and value share the index k. The rows lie 28
    // apart, from f.y + 46 to f.y + 130.
    const s32 stats[4] = {crin.attack, crin.defense, crin.speed, crin.special};
    for (s32 k = 0; k < 4; k++) {
        Text(8, f.x + 264, f.y + 46 + 28 * k, art.statLabels[k], gUiTextColors[UI_TEXT_NORMAL]);
        FbDialogNumber(8, f.x + 354, f.y + 46 + 28 * k, stats[k]);
    }

    // The cap keeps the index into the move positions at 3 or below, whatever the count says.
    const s32 moves = std::min(BattleCrin_CountMoves(&crin), 4);
    for (s32 i = 0; i < moves; i++) {
        const FreeBattleMovePosition& at = art.movePositions[i];
        if (at.rightAligned != 0) {
            // This right bound is the point FreeBattle_DrawMoveName aligns to: it gets x = f.x + 6
            // + textX, and adding 140 gives f.x + 146 + textX. Names that start at the left may
            // instead run up to 14 units before the window's right edge.
            Port_Font_FitNext(f.x + 14, f.x + 146 + at.textX, 2);
        } else {
            Port_Font_FitNext(f.x + 6 + at.textX, f.x + f.width - 14, 0);
        }
        FreeBattle_DrawMoveName(f.x + 6 + at.textX, f.y + 6 + at.textY, BattleCrin_GetMoveIndex(&crin, i),
                                at.rightAligned);
    }
    FreeBattle_DrawTypeName(f.x + 162, f.y + 70, &crin, 0);
    FreeBattle_DrawTypeName(f.x + 162, f.y + 130, &crin, 1);
    for (s32 i = 0; i < moves; i++) {
        const FreeBattleMovePosition& at = art.movePositions[i];
        Picture(f.x + 6 + at.pictureX, f.y + 6 + at.textY, 20, 20, at.picture);
    }
    FbDialogButtons(&win->yesButton, &win->noButton, win->choice);
    FbDialogPreview(win, f.x + 6, f.y + 38);
}

void FreeBattle_DrawDuplicateWarning(FreeBattleDuplicateWarning* win) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    char text[128];
    UiKit::BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(28);
    UiKit::Print(f.x + 14, f.y + 14, Formatted(text, Art().duplicateFormat, win->value));
    UiKit::EndText();
}

void FreeBattle_DrawShortageWarning(FreeBattleShortageWarning* win) {
    using namespace FreeBattleDraw;
    // The buffer lives only for this call, so the text has to be drawn before it returns. The
    // count is passed twice for a format that uses it in two places.
    char text[128];
    FbDialogWarning(win, Art().shortageColors, Formatted(text, Art().shortageFormat, win->count, win->count));
}

void FreeBattle_DrawLevelSumWarning(FreeBattleLevelSumWarning* win) {
    using namespace FreeBattleDraw;
    FbDialogWarning(win, Art().levelSumColors, Art().levelSumText);
}

void FreeBattle_DrawEntryConfirm(FreeBattleRentalConfirm* win) {
    using namespace FreeBattleDraw;
    if (Window_UpdateAndDrawFrame(&win->window) != 0) {
        return;
    }
    const WindowFrame& f = win->window.frame;
    Divider(f.x, f.y + 53, f.width);
    Gradient(f.x + 6, f.y + 6, f.width - 12, 48, Art().confirmColors);
    UiKit::FlatFill(f.x + 6, f.y + 60, f.width - 12, 36, Art().menuFill);
    Text(16, f.x + 18, f.y + 18, Art().confirmQuestion, gUiTextColors[UI_TEXT_NORMAL]);
    // The third button is drawn only when the window was opened with it, although its label is set
    // up regardless.
    const s32 buttons = win->hasThirdButton != 0 ? 3 : 2;
    for (s32 i = 0; i < buttons; i++) {
        Window_DrawLabeled(&win->buttons[i], win->choice.index == i ? UI_ITEM_CURSOR : 0);
    }
}

} // extern "C"
