/*
 * Draws the reward screen's message box, prompts and save notices, and runs the loops that wait
 * for the player's answers. A step stores its line, cursor or status in gSpecies025RewardMessages
 * and passes a draw function without parameters to Frame, or to Show after its own Poll, so the
 * drawing reads its input from that shared record. Texts, move names and the cursor picture are
 * looked up by console address, and one that cannot be resolved is left out. Steps that finish a
 * line note it in shownText, which the next scroll pushes out of the box.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/species025_reward/reward_compare.h"
#include "game/modes/species025_reward/reward_steps.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/records/battle_data.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/lift/frist_lift.h"

#include <spdlog/spdlog.h>

Species025RewardArt gSpecies025RewardArt = {};
Species025RewardTexts gSpecies025RewardTexts;
Species025RewardMessages gSpecies025RewardMessages;
// The flag exists for its initializer, which registers the record during static initialization.
// The record is defined above it in the same source file and so is constructed first.
[[maybe_unused]] const bool kSpecies025RewardArtRegistered =
    Lumo::StateRecords::Register("Species025 reward, art", gSpecies025RewardArt);
[[maybe_unused]] const bool kSpecies025RewardTextsRegistered =
    Lumo::StateRecords::Register("Species025 reward, texts", gSpecies025RewardTexts);
[[maybe_unused]] const bool kSpecies025RewardMessagesRegistered =
    Lumo::StateRecords::Register("Species025 reward, messages", gSpecies025RewardMessages);

namespace Species025Reward::Steps {

namespace {

constexpr s32 kBoxFont = 2; // 12 pixels
constexpr s32 kBoxSpacing = 0;
constexpr s32 kBoxLine = 16;
constexpr s32 kLargeFont = 4; // 16 pixels
constexpr s32 kSavingSpacing = -1;
constexpr s32 kFailedSpacing = -2;
constexpr s32 kArrowGlyph = 0x2177;
constexpr s32 kArrowPhaseEnd = 60;
// Phase 16 is the first one at full opacity, so a new wait opens with the arrow plainly visible.
constexpr s32 kArrowPhaseAtWait = 16;
constexpr s32 kSoundCursor = 1;
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;
// Status 1 has no name here: DrawSaveStatus then shows the help lines without a heading above
// them.
constexpr s32 kStatusSaving = 0;
constexpr s32 kStatusFailed = 2;
constexpr s32 kStatusOtherCartridge = 3;
constexpr Color_RGB8 kPanelTop = {0, 0, 50};
constexpr Color_RGB8 kPanelBottom = {0, 0, 200};
// Moves the game will not let the creature forget.
constexpr u8 kKeptMoves[] = {15, 19, 70, 148};

// Holds pointers to the fields and not the addresses in them, so NoteMissingData checks the values
// of the moment, even after they were filled in or cleared.
u32* const kTexts[] = {&gSpecies025RewardTexts.textCongratulations,
                       &gSpecies025RewardTexts.textMove057Reward,
                       &gSpecies025RewardTexts.textTeachMove057Prompt,
                       &gSpecies025RewardTexts.textStopLearningMove057Prompt,
                       &gSpecies025RewardTexts.textMove057NotLearned,
                       &gSpecies025RewardTexts.textWantsToLearnMove057,
                       &gSpecies025RewardTexts.textFourMovesAlready,
                       &gSpecies025RewardTexts.textForgetMovePrompt,
                       &gSpecies025RewardTexts.textGiveUpMove057Prompt,
                       &gSpecies025RewardTexts.textWhichMoveToForget,
                       &gSpecies025RewardTexts.textForgetCountdown,
                       &gSpecies025RewardTexts.textForgetCountdownEnd,
                       &gSpecies025RewardTexts.textForgotMoveFormat,
                       &gSpecies025RewardTexts.textAndThen,
                       &gSpecies025RewardTexts.textLearnedMove057,
                       &gSpecies025RewardTexts.textTakeCareOfSpecies025,
                       &gSpecies025RewardTexts.textYes,
                       &gSpecies025RewardTexts.textNo,
                       &gSpecies025RewardTexts.textSaving,
                       &gSpecies025RewardTexts.textSaveHelpLine1,
                       &gSpecies025RewardTexts.textSaveHelpLine2,
                       &gSpecies025RewardTexts.textSaveHelpLine3,
                       &gSpecies025RewardTexts.textSaveHelpLine4,
                       &gSpecies025RewardTexts.textDontTurnOffPower,
                       &gSpecies025RewardTexts.textSaveFailed,
                       &gSpecies025RewardTexts.textWrongCartridgeLine1,
                       &gSpecies025RewardTexts.textWrongCartridgeLine2};

// The host bytes of a console address of lifted data, or null.
const void* LiftedAt(u32 address) {
    if (address == 0) {
        return nullptr;
    }
    const uintptr_t host = FLift_Resolve(address);
    // An address outside the console's data comes back unchanged: that is no host memory.
    return host >> 32 != 0 ? reinterpret_cast<const void*>(host) : nullptr;
}

// Accepts null, so callers can pass the result of a lookup straight in; the panel around a missing
// text is still drawn.
void Print(s32 x, s32 y, const char* text) {
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

// Chosen lines are yellow (blue 0) and the others white. The colour stays set for later prints, so
// each row sets its own.
void Colour(bool chosen) {
    UiService_Calls()->setEnvColor(255, 255, chosen ? 0 : 255, 255);
}

// The caller must close the section with endText. Panels and the selection cursor are drawn
// outside such sections, which is why the prompts open a new one after them.
void BeginText(s32 font, s32 spacing) {
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    textCalls.fontSetActive(font, spacing);
    textCalls.fontSetLineHeight(kBoxLine);
}

void CallList(uintptr_t list) {
    if (list != 0) {
        TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(list));
    }
}

// Move 0 is not in the list, so an empty slot counts as one that may be forgotten.
bool IsKeptMove(u8 move) {
    for (const u8 kept : kKeptMoves) {
        if (kept == move) {
            return true;
        }
    }
    return false;
}

// The panel goes first so that the text lands on top of it. Drawing the arrow also advances its
// blink, so the arrow's speed follows the number of times this box is drawn.
void DrawBox() {
    Species025Reward_DrawTextBoxPanel(30, 32, 260, 48);
    BeginText(kBoxFont, kBoxSpacing);
    UiService_Calls()->setEnvColor(255, 255, 255, 255);
    Print(46, 40, gSpecies025RewardMessages.message.text);
    if (gSpecies025RewardMessages.message.arrow) {
        Species025Reward_DrawBlinkingNextArrow(260, 56);
    }
    TextService_Calls()->endText();
}

// The old text moves up out of the box's text band while the new one follows it in.
void DrawScroll() {
    Species025Reward_DrawTextBoxPanel(30, 32, 260, 48);
    // Clips to rows 40 to 72, two lines of 16 pixels. It is set after the panel because the panel
    // covers rows 32 to 80 and has to keep its border rows outside the band.
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kScissor | GfxWords::Corner(30, 40), GfxWords::Corner(290, 72));
    BeginText(kBoxFont, kBoxSpacing);
    UiService_Calls()->setEnvColor(255, 255, 255, 255);
    Print(46, gSpecies025RewardMessages.message.scrollY, gSpecies025RewardMessages.shownText);
    // The new text follows 32 pixels, or two lines, below the old. At scrollY 36 they stand at 36
    // and 68; at scrollY 8 the old one has left the band and the new one stands at 40, where
    // DrawBox prints it.
    Print(46, gSpecies025RewardMessages.message.scrollY + 32, gSpecies025RewardMessages.message.text);
    TextService_Calls()->endText();
}

// Grows around the fixed centre (160, 56). Step 0 is 20 by 16 at (150, 48) and step 7 is 230 by 44
// at (45, 34). Step 8 would be 260 by 48 at (30, 32), which is exactly the panel of DrawBox, so
// the full box continues the movement without a jump.
void DrawGrowingBox() {
    const s32 w = 20 + 30 * gSpecies025RewardMessages.message.growStep;
    const s32 h = 16 + 4 * gSpecies025RewardMessages.message.growStep;
    Species025Reward_DrawTextBoxPanel(160 - w / 2, 56 - h / 2, w, h);
}

void DrawYesNo() {
    DrawBox();
    Species025Reward_DrawTextBoxPanel(210, 84, 80, 44);
    // Cursor 0 is yes at row 92 and cursor 1 is no at row 108; the two prints below use the same
    // rows.
    Species025Reward_DrawSelectionCursor(218, 92 + 16 * gSpecies025RewardMessages.message.cursor);
    BeginText(kBoxFont, kBoxSpacing);
    Colour(gSpecies025RewardMessages.message.cursor == 0);
    Print(242, 92, Species025Reward_Text(gSpecies025RewardTexts.textYes));
    Colour(gSpecies025RewardMessages.message.cursor == 1);
    Print(242, 108, Species025Reward_Text(gSpecies025RewardTexts.textNo));
    TextService_Calls()->endText();
}

void DrawMoveList() {
    Species025Reward_DrawTextBoxPanel(30, 32, 130, 48);
    BeginText(kBoxFont, kBoxSpacing);
    UiService_Calls()->setEnvColor(255, 255, 255, 255);
    Print(46, 40, gSpecies025RewardMessages.message.text);
    TextService_Calls()->endText();
    // The list panel begins at x 150 while the prompt's panel reaches to 160, so it must come
    // second to lie on top of the overlap.
    Species025Reward_DrawTextBoxPanel(150, 32, 140, 76);
    Species025Reward_DrawSelectionCursor(158, 40 + 16 * gSpecies025RewardMessages.message.cursor);
    BeginText(kBoxFont, kBoxSpacing);
    // Without a creature the loop ends at once and the list stays blank. An empty slot leaves its
    // row blank too, since the name lookup gives null for move 0.
    for (s32 i = 0; i < 4 && gSpecies025Reward.species025PartyCrin != nullptr; i++) {
        Colour(gSpecies025RewardMessages.message.cursor == i);
        Print(182, 40 + 16 * i, Species025Reward_MoveName(gSpecies025Reward.species025PartyCrin->moves[i]));
    }
    TextService_Calls()->endText();
}

void DrawSaveStatus() {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    // Sets the box's line itself, so the notice does not depend on which step ran before. The
    // arrow is switched off because nothing here waits for A.
    gSpecies025RewardMessages.message.text = Species025Reward_Text(gSpecies025RewardTexts.textLearnedMove057);
    gSpecies025RewardMessages.message.arrow = false;
    DrawBox();
    // While saving, a small panel replaces the help, and the early return keeps the larger one
    // from being drawn.
    if (gSpecies025RewardMessages.message.status == kStatusSaving) {
        Species025Reward_DrawTextBoxPanel(76, 100, 168, 40);
        BeginText(kLargeFont, kSavingSpacing);
        uiCalls.setEnvColor(255, 255, 255, 255);
        Print(92, 112, Species025Reward_Text(gSpecies025RewardTexts.textSaving));
        textCalls.endText();
        return;
    }
    Species025Reward_DrawTextBoxPanel(48, 84, 224, 120);
    BeginText(kBoxFont, kBoxSpacing);
    uiCalls.setEnvColor(255, 255, 255, 255);
    const u32 help[4] = {gSpecies025RewardTexts.textSaveHelpLine1, gSpecies025RewardTexts.textSaveHelpLine2,
                         gSpecies025RewardTexts.textSaveHelpLine3, gSpecies025RewardTexts.textSaveHelpLine4};
    for (s32 i = 0; i < 4; i++) {
        Print(64, 132 + 16 * i, Species025Reward_Text(help[i]));
    }
    // This yellow warning shares row 132 with the first help line and starts further right, at x
    // 148.
    uiCalls.setEnvColor(255, 255, 0, 255);
    Print(148, 132, Species025Reward_Text(gSpecies025RewardTexts.textDontTurnOffPower));
    uiCalls.setEnvColor(255, 255, 100, 255);
    if (gSpecies025RewardMessages.message.status == kStatusOtherCartridge) {
        Print(64, 92, Species025Reward_Text(gSpecies025RewardTexts.textWrongCartridgeLine1));
        Print(64, 108, Species025Reward_Text(gSpecies025RewardTexts.textWrongCartridgeLine2));
    } else if (gSpecies025RewardMessages.message.status == kStatusFailed) {
        // Switches to the large font within the open text section; no help line follows it, so the
        // box font need not be restored.
        textCalls.fontSetActive(kLargeFont, kFailedSpacing);
        Print(76, 100, Species025Reward_Text(gSpecies025RewardTexts.textSaveFailed));
    }
    textCalls.endText();
}

// Keeps the pointer and not a copy, so the text must stay valid and unchanged until another line
// replaces it.
void ShowBox(const char* text, bool arrow) {
    gSpecies025RewardMessages.message.text = text;
    gSpecies025RewardMessages.message.arrow = arrow;
}

// Logs each missing item with its address at debug level and adds to the caller's count, which
// NoteMissingData turns into a single warning.
void NoteMissing(u32 address, const char* what, s32* missing) {
    if (LiftedAt(address) == nullptr) {
        SPDLOG_DEBUG("[reward] {} (0x{:08X}) is not lifted", what, address);
        (*missing)++;
    }
}

} // namespace

void ShowGrowingBox(s32 k) {
    gSpecies025RewardMessages.message.growStep = k;
    Frame(DrawGrowingBox);
}

void NoteMissingData() {
    s32 missing = 0;
    for (const u32* text : kTexts) {
        NoteMissing(*text, "a text", &missing);
    }
    const Species025RewardArt& art = gSpecies025RewardArt;
    // The two display lists in the art record are not checked; CallList simply skips one whose
    // value is 0.
    NoteMissing(art.cursorPicture, "the cursor picture", &missing);
    NoteMissing(art.moveNames, "the move-name table", &missing);
    NoteMissing(art.nameText, "the name text", &missing);
    if (missing != 0) {
        SPDLOG_WARN("[reward] {} of the screen's texts and pictures are not lifted; they are not drawn", missing);
    }
}

void ForgetData() {
    gSpecies025RewardTexts = {};
    gSpecies025RewardArt = Species025RewardArt{};
}

// Runs at every entry to the reward, so the first scroll does not start from a line pointer kept
// from an earlier visit.
void ResetMessages() {
    gSpecies025RewardMessages = {};
}

extern "C" {

// Gives the line now set for the box and not the shownText field, so during a scroll this is the
// line coming in.
const char* Species025Reward_ShownText(void) {
    return gSpecies025RewardMessages.message.text;
}

const char* Species025Reward_Text(u32 address) {
    return static_cast<const char*>(LiftedAt(address));
}

const char* Species025Reward_MoveName(u8 move) {
    const auto* names = static_cast<const char* const*>(LiftedAt(gSpecies025RewardArt.moveNames));
    // Move numbers start at 1, so the entry for move 57 is names[56] and the table must hold at
    // least 57 pointers, 456 bytes at 8 bytes each. The null test stands first because the extent
    // is asked of the table itself.
    if (names == nullptr || move < 1 || move > MOVE_COUNT ||
        Port::Lift::HostExtent(names) < sizeof(const char*) * move) {
        return nullptr;
    }
    return names[move - 1];
}

// Passes local copies of the two colours, so the shared constants cannot change through the
// pointers.
void Species025Reward_DrawTextBoxPanel(s32 x, s32 y, s32 w, s32 h) {
    Color_RGB8 top = kPanelTop;
    Color_RGB8 bottom = kPanelBottom;
    UiService_Calls()->gradientPanel(x, y, w, h, &top, &bottom);
}

void Species025Reward_DrawSelectionCursor(s32 x, s32 y) {
    const Species025RewardArt& art = gSpecies025RewardArt;
    auto* picture = static_cast<u8*>(const_cast<void*>(LiftedAt(art.cursorPicture)));
    // Leaves before the setup list is called, so setup and restore stay paired around a picture
    // that is really drawn.
    if (picture == nullptr) {
        return;
    }
    CallList(art.setup2dDL);
    UiService_Calls()->drawTextureRgba16(x, y, SPECIES025_CURSOR_W, SPECIES025_CURSOR_H, picture, SPECIES025_CURSOR_W,
                                         0);
    CallList(art.restoreDL);
}

// Fades in over phases 0 to 15 (0 to 240), holds 255 up to phase 34, fades out over 35 to 49 (240
// down to 16) and is invisible up to 60. Phase 40, for example, gives 800 - 640 = 160.
s32 Species025Reward_NextArrowAlpha(s32 phase) {
    if (phase >= 0 && phase <= 15) {
        return 16 * phase;
    }
    if (phase >= 16 && phase <= 34) {
        return 255;
    }
    if (phase >= 35 && phase <= 49) {
        return 800 - 16 * phase;
    }
    return 0;
}

void Species025Reward_DrawBlinkingNextArrow(s32 x, s32 y) {
    const s32 phase = gSpecies025RewardMessages.nextArrowBlink;
    // Stores the next phase but draws with the current one. Phase 60 is still drawn before the
    // wrap, so a full blink takes 61 calls.
    gSpecies025RewardMessages.nextArrowBlink = phase >= kArrowPhaseEnd ? 0 : phase + 1;
    UiService_Calls()->setEnvColor(255, 255, 255, Species025Reward_NextArrowAlpha(phase));
    TextService_Calls()->drawChar(x, y, kArrowGlyph);
}

// Input is not looked at, so the player cannot shorten the line. With frames at 0 nothing is
// drawn, but the line still becomes the one the next scroll moves out.
void Species025Reward_ShowTextForFrames(const char* text, s32 frames) {
    ShowBox(text, false);
    for (s32 i = 0; i < frames; i++) {
        Frame(DrawBox);
    }
    gSpecies025RewardMessages.shownText = text;
}

// Waits for a new press of A: the player's, so no frame bound.
void Species025Reward_ShowTextWaitForA(const char* text, s32 showArrow) {
    gSpecies025RewardMessages.nextArrowBlink = kArrowPhaseAtWait;
    ShowBox(text, showArrow != 0);
    // The press is tested after the frame, so the line is drawn at least once before it can be
    // dismissed. A null text still waits for A.
    do {
        Frame(DrawBox, true);
    } while ((Pressed() & A_BUTTON) == 0);
    AudioService_Calls()->playSystemSound(kSoundCursor);
    gSpecies025RewardMessages.shownText = text;
}

void Species025Reward_ScrollTextIn(const char* text) {
    ShowBox(text, false);
    // Eight frames, from 36 down to 8 in steps of 4. The old text is taken from shownText, which
    // therefore has to change after the loop and not before.
    for (s32 y = 36; y >= 8; y -= 4) {
        gSpecies025RewardMessages.message.scrollY = y;
        Frame(DrawScroll);
    }
    gSpecies025RewardMessages.shownText = text;
}

// A press is read before the frame is drawn, so a moved cursor shows on the frame that moved it.
s32 Species025Reward_ConfirmYesNoPrompt(const char* question) {
    // Does not set shownText. Callers scroll the same question in first, which has already done
    // so, and the next scroll relies on that.
    ShowBox(question, false);
    gSpecies025RewardMessages.message.cursor = 0;
    for (;;) {
        Poll(true);
        const u16 pressed = Pressed();
        // With two choices up and down do the same, and both at once still flip the cursor once. A
        // direction wins over A or B pressed on the same frame.
        if ((pressed & (U_JPAD | D_JPAD)) != 0) {
            gSpecies025RewardMessages.message.cursor ^= 1;
            AudioService_Calls()->playSystemSound(kSoundCursor);
        } else if ((pressed & A_BUTTON) != 0) {
            break;
        } else if ((pressed & B_BUTTON) != 0) {
            // B answers no wherever the cursor stands; A takes the choice under it.
            gSpecies025RewardMessages.message.cursor = 1;
            break;
        }
        Show(DrawYesNo);
    }
    const bool yes = gSpecies025RewardMessages.message.cursor == 0;
    AudioService_Calls()->playSystemSound(yes ? kSoundConfirm : kSoundCancel);
    return yes ? 1 : 0;
}

// Up and down are both read in one frame; only down keeps A and B from being read with it.
s32 Species025Reward_SelectMoveToForget(const char* prompt) {
    ShowBox(prompt, false);
    gSpecies025RewardMessages.message.cursor = 0;
    for (;;) {
        Poll(true);
        const u16 pressed = Pressed();
        // Wraps from 0 to 3, and down wraps from 3 to 0. Since this test has no else, up with A
        // from row 0 picks row 3, and up with down cancel out.
        if ((pressed & U_JPAD) != 0) {
            AudioService_Calls()->playSystemSound(kSoundCursor);
            gSpecies025RewardMessages.message.cursor =
                gSpecies025RewardMessages.message.cursor == 0 ? 3 : gSpecies025RewardMessages.message.cursor - 1;
        }
        if ((pressed & D_JPAD) != 0) {
            AudioService_Calls()->playSystemSound(kSoundCursor);
            gSpecies025RewardMessages.message.cursor =
                gSpecies025RewardMessages.message.cursor == 3 ? 0 : gSpecies025RewardMessages.message.cursor + 1;
        } else if ((pressed & A_BUTTON) != 0) {
            const u8 move = gSpecies025Reward.species025PartyCrin != nullptr
                                ? gSpecies025Reward.species025PartyCrin->moves[gSpecies025RewardMessages.message.cursor]
                                : 0;
            // A kept move plays the refusal sound and the list stays open. Without a creature the
            // move is 0, which passes, and the row number is returned.
            if (!IsKeptMove(move)) {
                AudioService_Calls()->playSystemSound(kSoundConfirm);
                return gSpecies025RewardMessages.message.cursor;
            }
            AudioService_Calls()->playSystemSound(kSoundRefused);
        } else if ((pressed & B_BUTTON) != 0) {
            AudioService_Calls()->playSystemSound(kSoundCancel);
            gSpecies025RewardMessages.message.cursor = -1;
            // Rows are 0 to 3, so -1 tells the caller that no move was picked.
            return -1;
        }
        Show(DrawMoveList);
    }
}

// Shows a single frame; the caller repeats the call for as long as the notice should stay.
void Species025Reward_ShowSaveStatusScreen(s32 status) {
    gSpecies025RewardMessages.message.status = status;
    Frame(DrawSaveStatus);
}

} // extern "C"

} // namespace Species025Reward::Steps
