/*
 * Fills, drives and draws a window showing one creature, either as a plain view or with a yes/no
 * question. Whether a prompt was given decides the mode: it sets how the model preview reacts to
 * input and whether the buttons are drawn. Init stores the pointers, the confirm cursor reads the
 * chosen controller, and the draw routine reads the creature anew on each call, with texts,
 * colours and positions taken from one shared art record. The creature and the preview must
 * therefore outlive the window.
 */
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/modes/tobik_save/ui_kit_words.h"
#include "game/records/battle_data.h"

#include <cstring>

namespace LabCrinStatus {

constexpr s32 kWidth = 430;
constexpr s32 kHeight = 292;
constexpr s32 kStyle = 0x1001;
constexpr s32 kButtonWidth = 72;
constexpr s32 kFont16 = 4;
constexpr s32 kFont20 = 8;
constexpr s32 kNoMove = -2;
constexpr u16 kPreviewFill = 0x416D;
constexpr s32 kPreviewSide = 120;
// The preview behaviours used only when there is no question to answer.
constexpr u16 kPreviewViewOnly = VORP_PREVIEW_DPAD | VORP_PREVIEW_IDLE_SPIN;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr Color_RGBA8 kWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kNamePrim = {127, 168, 255, 255};

void StatusText(s32 font, s32 x, s32 y, const char* text, const Color_RGBA8& colour) {
    UiKit::BeginText(font, 0, colour);
    UiKit::Print(x, y, text);
    UiKit::EndText();
}

void Number(s32 x, s32 y, s32 value) {
    char text[32];
    UiKit::FormatNumber(text, sizeof text, gLabCrinStatusArt.numberFormat, value);
    StatusText(kFont20, x, y, text, gUiTextColors[UI_TEXT_NORMAL]);
}

// The creature is handed to the preview on the first draw only, guarded by animLoaded, so later
// draws don't set it again. Init resets the flag, which makes a newly opened window load its own
// creature.
void Preview(PcBoxConfirmWindow* win, s32 x, s32 y) {
    if (win->anim == nullptr) {
        return;
    }
    if (win->animLoaded == 0) {
        win->animLoaded = 1;
        VorpIcon_SetPreviewCrin(win->anim, win->crin, kPreviewFill);
    }
    UiKit::DrawModelPreview(win->anim, x, y, kPreviewSide, kPreviewSide);
}

} // namespace LabCrinStatus

extern "C" {

// Members not named here start as zero or null. The drawing code checks the name and colour tables
// and their counts for that reason.
LabCrinStatusArt gLabCrinStatusArt = {
    .buttonColor = {80, 120, 200, 255},
    .fill = {24, 40, 72, 255},
    .panel = {{16, 24, 48, 255}, {48, 72, 120, 255}},
};

s32 PcBox_IsViewableSpecies(const BattleCrin* crin) {
    // The null test has to stay first, as the species is read right after it. Species 0 and
    // anything above SPECIES_COUNT give 0.
    return crin != nullptr && crin->species.id >= 1 && crin->species.id <= SPECIES_COUNT ? 1 : 0;
}

void PcBox_InitCrinStatusWindow(PcBoxConfirmWindow* win, s32 x, s32 y, BattleCrin* crin, const char* prompt,
                                Controller* controller, VorpModelPreview* preview) {
    using namespace LabCrinStatus;
    *win = PcBoxConfirmWindow{};
    Window_SetRect(&win->window.frame, x, y, kWidth, kHeight);
    win->window.frame.style = kStyle;
    win->window.frame.color = gLabCrinStatusArt.fill;
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    // Button positions are relative to the window's corner. With the window at 105, 125, yes spans
    // x 371 to 443 and no spans 451 to 523, both at y 381 and inside the right edge at 535.
    Window_InitLabeled(&win->yesButton, x + 266, y + 256, kButtonWidth, &art.buttonColor, art.yes);
    Window_InitLabeled(&win->noButton, x + 346, y + 256, kButtonWidth, &art.buttonColor, art.no);
    for (LabeledButton* b : {&win->yesButton, &win->noButton}) {
        b->labelX = 10;
        b->fontSpacing = 12;
    }
    win->choice = {gPlayer1Controller, 0, 2};
    // A null controller falls back to player 1, and key repeat is then set to the same controller
    // the choice listens to.
    win->choice.controller = controller != nullptr ? controller : gPlayer1Controller;
    Input_SetRepeatController(win->choice.controller);
    win->title = prompt;
    win->crin = crin;
    win->animLoaded = 0;
    win->anim = preview;
    if (preview != nullptr) {
        // The preview is shared between windows and keeps its flags, so both cases must set them.
        // With a question the D-pad has to move between yes and no, so turning the model is
        // switched off.
        if (prompt == nullptr) {
            preview->flags |= kPreviewViewOnly;
        } else {
            preview->flags &= static_cast<u16>(~kPreviewViewOnly);
        }
    }
}

s32 PcBox_UpdateConfirmCursor(PcBoxConfirmWindow* win) {
    using namespace LabCrinStatus;
    // A move of the cursor uses up the call, so A pressed at the same moment doesn't confirm the
    // choice just moved to.
    if (Ui_HandleHorizontalSelectionInput(&win->choice) != 0) {
        return 0;
    }
    const Controller* pad = win->choice.controller;
    if (pad == nullptr) {
        return 0;
    }
    // A is tested before B: with both pressed on yes, the answer is 1.
    if ((pad->buttonPressed & kA) != 0) {
        return win->choice.index == 0 ? 1 : -1;
    }
    return (pad->buttonPressed & kB) != 0 ? -1 : 0;
}

void PcBox_DrawMoveName(s32 x, s32 y, s32 move, s32 rightAligned) {
    using namespace LabCrinStatus;
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    if (move == kNoMove) {
        StatusText(kFont20, x, y, art.noMoveText, gUiTextColors[UI_TEXT_NORMAL]);
        return;
    }
    // Two limits apply because the index goes into two tables: MOVE_COUNT bounds the move data and
    // moveCount the names. An index outside either draws nothing.
    if (move < 0 || move >= MOVE_COUNT || art.moveNames == nullptr || move >= art.moveCount) {
        return;
    }
    const char* name = art.moveNames[move];
    Color_RGBA8 colour = gUiTextColors[UI_TEXT_NORMAL];
    const s32 type = Type_ToTableIndex(gMoveData[move].type);
    // A type without an entry in the colour table keeps the normal text colour.
    if (art.typeColors != nullptr && type >= 0 && type < art.typeCount) {
        colour = art.typeColors[type];
    }
    if (rightAligned != 0 && name != nullptr) {
        // Every two bytes of the name count as one 20-unit step back from x + 140. A name of 8
        // bytes starts at x + 60 and one of 7 at x + 80, as the halving rounds down.
        x = x + 140 - 20 * (static_cast<s32>(std::strlen(name)) / 2);
    }
    StatusText(kFont20, x, y, name, colour);
}

void PcBox_DrawTypeName(s32 x, s32 y, const BattleCrin* crin, s32 typeSlot) {
    const s32 type = Vorplin_GetTypeIndex(crin, typeSlot);
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    // An index out of range draws nothing, so the caller can ask for the second type without
    // checking that there is one.
    if (type < 0 || type >= art.typeCount || art.typeNames == nullptr) {
        return;
    }
    LabCrinStatus::StatusText(LabCrinStatus::kFont20, x, y, art.typeNames[type],
                              art.typeColors != nullptr ? art.typeColors[type] : gUiTextColors[UI_TEXT_NORMAL]);
}

void PcBox_DrawCrinStatusWindow(PcBoxConfirmWindow* win) {
    using namespace LabCrinStatus;
    // The contents are skipped whenever the frame call returns nonzero, and also when there is no
    // creature to read.
    if (Window_UpdateAndDrawFrame(&win->window) != 0 || win->crin == nullptr) {
        return;
    }
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    const WindowFrame& f = win->window.frame;
    const BattleCrin& crin = *win->crin;
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    Ui_DrawTexturedDivider(f.x, f.y + 243, f.width, &gUiFrameStandard);
    UiKit::FlatFill(f.x + 6, f.y + 6, f.width - 12, 32, art.fill);
    UiKit::FlatFill(f.x + 126, f.y + 38, f.width - 132, 120, art.fill);
    UiKit::FlatFill(f.x + 6, f.y + 250, f.width - 12, 36, art.fill);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + 158, f.width - 12, 86, &art.panel[0], &art.panel[1]);
    UiKit::BeginText(kFont20, 0, kWhite);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(kNamePrim.r, kNamePrim.g, kNamePrim.b, kNamePrim.a);
    textCalls.fitNextText(f.x + 16, f.x + 134, 0);
    // One byte longer than the stored nickname and zeroed, so the text is terminated even when the
    // nickname fills its whole field.
    char nickname[sizeof crin.nickname + 1] = {};
    std::memcpy(nickname, crin.nickname, sizeof crin.nickname);
    UiKit::Print(f.x + 16, f.y + 11, nickname);
    textCalls.twoCycleTextOff();
    UiKit::EndText();
    UiKit::BeginText(kFont16, 255, gUiTextColors[UI_TEXT_NORMAL]);
    UiKit::Print(f.x + 138, f.y + 15, art.levelLabel);
    UiKit::Print(f.x + 280, f.y + 15, art.hpLabel);
    UiKit::EndText();
    Number(f.x + 184, f.y + 11, crin.level);
    Number(f.x + 326, f.y + 11, crin.maxHp);
    StatusText(kFont20, f.x + 142, f.y + 46, art.typeLabel, gUiTextColors[UI_TEXT_NORMAL]);
    if (Vorplin_GetTypeIndex(&crin, 1) != -1) {
        StatusText(kFont20, f.x + 142, f.y + 106, art.secondTypeLabel, gUiTextColors[UI_TEXT_NORMAL]);
    }
    // This order must match statLabels. The rows lie 28 apart, at 46, 74, 102 and 130 below the
    // window's top.
    const s32 stats[4] = {crin.attack, crin.defense, crin.speed, crin.special};
    for (s32 i = 0; i < 4; i++) {
        StatusText(kFont20, f.x + 264, f.y + 46 + 28 * i, art.statLabels[i], gUiTextColors[UI_TEXT_NORMAL]);
        Number(f.x + 354, f.y + 46 + 28 * i, stats[i]);
    }
    // The count also indexes the art's slots, so it must not exceed LAB_STATUS_MOVE_SLOTS.
    const s32 moves = BattleCrin_CountMoves(&crin);
    for (s32 i = 0; i < moves; i++) {
        const LabMoveSlot& slot = art.slots[i];
        if (slot.rightAligned != 0) {
            // The right limit is the text's start plus 140, the same edge PcBox_DrawMoveName
            // aligns to. The limits apply to the next text, so they are set just before each name.
            textCalls.fitNextText(f.x + 14, f.x + 146 + slot.textX, 1);
        } else {
            textCalls.fitNextText(f.x + 6 + slot.textX, f.x + f.width - 14, 0);
        }
        PcBox_DrawMoveName(f.x + 6 + slot.textX, f.y + 6 + slot.textY, BattleCrin_GetMoveIndex(&crin, i),
                           slot.rightAligned);
    }
    PcBox_DrawTypeName(f.x + 162, f.y + 70, &crin, 0);
    PcBox_DrawTypeName(f.x + 162, f.y + 130, &crin, 1);
    for (s32 i = 0; i < moves; i++) {
        const LabMoveSlot& slot = art.slots[i];
        Ui_DrawImageInStrips(&slot.image, f.x + 6 + slot.imageX, f.y + 6 + slot.textY);
    }
    if (win->title != nullptr) {
        StatusText(kFont20, f.x + 14, f.y + 258, win->title, gUiTextColors[UI_TEXT_NORMAL]);
        Window_DrawLabeled(&win->yesButton, win->choice.index == 0 ? UI_ITEM_CURSOR : 0);
        Window_DrawLabeled(&win->noButton, win->choice.index == 1 ? UI_ITEM_CURSOR : 0);
    }
    // Fills the square the background left free: 120 wide from x + 6 to the fill at x + 126, and
    // 120 high from y + 38 to the panel at y + 158.
    Preview(win, f.x + 6, f.y + 38);
}

} // extern "C"
