/*
 * Asks the player whether to save, turns the pad's A or B into an answer, and draws the saving and
 * failure windows around a cartridge write. SavePrompt_Init must run first; drawing and input then
 * share the window and menu inside the caller's SavePrompt. SavePrompt_Update only reads the
 * window's state and never advances it, so it gives no answer until the window has opened. After a
 * failed write, TobikSave_RunReportErrorLoop takes over and blocks, drawing its own frames, until
 * a rewrite succeeds or the tries run out.
 */
#include "game/modes/game_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <spdlog/spdlog.h>

namespace UiKit::Save {

// The layout leaves a 6-pixel border: 248 - 12 gives the 236 of kRowWidth, and the body fill ends
// at 76 + 92 = 168, 6 short of the height. Change these sizes together with the offsets in
// SavePrompt_Draw.
constexpr s32 kPromptWidth = 248;
constexpr s32 kPromptHeight = 174;
constexpr s32 kPromptStyle = UI_STYLE_NO_FILL | UI_STYLE_HEADER_STRIPE;
constexpr s32 kRowWidth = 236;
constexpr s32 kRowHeight = 28;
// Every low 16-bit flag except 0x10, one of the two bits of UI_ITEM_SELECTED.
constexpr s32 kItemMask = 0xFFEF;
constexpr u16 kB = 0x4000;
constexpr s32 kMessageFont = 16;
constexpr Color_RGBA8 kWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kSavingPrim = {255, 178, 178, 255};
constexpr Color_RGBA8 kFailurePrim = {255, 241, 120, 255};
// The answer and sound of each choice: save, the second save choice, cancel.
constexpr s32 kChoiceAnswer[3] = {1, 2, -1};
// Indexed by the menu cursor like kChoiceAnswer, so both tables must keep the order of the rows.
constexpr s32 kChoiceSound[3] = {29, 33, 3};
constexpr s32 kCancelSound = 3;

// A text pass in font 16, white, two-cycle toward `prim`.
void BeginMessages(const Color_RGBA8& prim) {
    BeginText(kMessageFont, 0, kWhite);
    TextService_Calls()->twoCycleTextOn();
    UiService_Calls()->setPrimColor(prim.r, prim.g, prim.b, prim.a);
}

// Undoes BeginMessages in reverse order; the two must be paired around each text pass.
void EndMessages() {
    TextService_Calls()->twoCycleTextOff();
    EndText();
}

// Draws over the prompt's header area only and does not advance the frame; the caller does that.
void SavingFrame(const SavePrompt& prompt) {
    const WindowFrame& f = prompt.window.frame;
    BgStage_DrawFrame();
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + 6, f.width - 12, 64, &gUiPromptColors[UI_PROMPT_SAVING_PRIM],
                            &gUiPromptColors[UI_PROMPT_SAVING_ENV]);
    BeginMessages(kSavingPrim);
    Print(f.x + 32, f.y + 22, UiKit_Text(UI_TEXT_SAVING));
    EndMessages();
}

// Waits, showing the failure window, until the same cartridge is back.
void WaitForSameCartridge(s32 port) {
    // This is a window state, where 2 selects the failure text. The poll below has its own meaning
    // for 2: the cartridge is back.
    s32 state = 2;
    Save_DrawReportResultWindow(state);
    for (;;) {
        Save_DrawReportResultWindow(state);
        const s32 watch = LinkService_Calls()->tobikPollCartRemoval(port);
        if (watch == 2) {
            return;
        }
        // Poll results 1 and 3 double as window states. Any other result keeps the last message on
        // screen.
        if (watch == 1 || watch == 3) {
            state = watch;
        }
    }
}

extern "C" {

void SavePrompt_Init(SavePrompt* prompt, s32 x, s32 y) {
    // Clearing gives state 0, WINDOW_OPENING, with a timer of 0, so a reused prompt opens afresh.
    // It has to come before the rectangle and style, which it would wipe.
    prompt->window = Window{};
    Window_SetRect(&prompt->window.frame, x, y, kPromptWidth, kPromptHeight);
    prompt->window.frame.style = kPromptStyle;
    TableView_Initialize(&prompt->items, gSavePromptItems, sizeof(gSavePromptItems[0]), 3, 3);
    Menu_Init(&prompt->menu, &prompt->items, prompt->itemFlags, BattleInfoWidget_DrawLabel, kRowWidth, kRowHeight);
    prompt->menu.options |= MENU_OPTION_CURSOR_FRAME;
}

void SavePrompt_Draw(SavePrompt* prompt) {
    if (Window_UpdateAndDrawFrame(&prompt->window) != 0) {
        return;
    }
    const WindowFrame& f = prompt->window.frame;
    Ui_DrawTexturedDivider(f.x, f.y + 69, f.width, &gUiFramePromptDivider);
    Ui_FillRectPrimEnvColor(f.x + 6, f.y + 6, f.width - 12, 64, &gUiPromptColors[UI_PROMPT_HEADER_PRIM],
                            &gUiPromptColors[UI_PROMPT_HEADER_ENV]);
    UiKit::FlatFill(f.x + 6, f.y + 76, f.width - 12, 92, gUiPromptColors[UI_PROMPT_BODY]);
    // Three rows of 28 take 84 pixels, which leaves 4 above and 4 below them in the 92-pixel body.
    Menu_DrawItems(&prompt->menu, f.x + 6, f.y + 80, kItemMask, nullptr);
    UiKit::BeginText(8, 0, gUiTextColors[UI_TEXT_NORMAL]);
    TextService_Calls()->fontSetLineHeight(28);
    UiKit::Print(f.x + 14, f.y + 10, UiKit_Text(UI_TEXT_SAVE_QUESTION));
    UiKit::EndText();
}

s32 SavePrompt_Update(SavePrompt* prompt) {
    const s32 state = prompt->window.state;
    if (state != WINDOW_OPEN && state != WINDOW_SETTLED) {
        return 0;
    }
    // A frame in which the cursor update reports something takes no answer, so an A or B pressed
    // in it is not acted on here.
    if (Menu_UpdateCursor(&prompt->menu) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    // B cancels from any row, with the same answer and sound as choosing the third row.
    if (direction < 0) {
        AudioService_Calls()->playSystemSound(kCancelSound);
        return -1;
    }
    const s32 choice = prompt->menu.cursor;
    // The range test guards the two tables below. With A on row 1, sound 33 plays and the answer
    // is 2.
    if (direction == 0 || choice < 0 || choice > 2) {
        return 0;
    }
    AudioService_Calls()->playSystemSound(kChoiceSound[choice]);
    return kChoiceAnswer[choice];
}

// Each advance comes before its drawing, so this returns with a background drawn but its frame not
// yet advanced. The advance that opens TobikSave_RunReportErrorLoop fits that state.
void Save_DrawReportingWindow(SavePrompt* prompt) {
    for (s32 i = 0; i < 2; i++) {
        BgStage_AdvanceFrame();
        SavingFrame(*prompt);
    }
    BgStage_AdvanceFrame();
    BgStage_DrawFrame();
}

// State 0 shows the writing message alone. Other states show both instructions, headed by a
// message only for 2 and 3, so state 1 has no heading. Unlike SavingFrame, this advances the frame
// itself.
void Save_DrawReportResultWindow(s32 state) {
    BgStage_DrawFrame();
    Ui_DrawTexturedFrameDecal(110, 114, 420, 276, &gUiFrameStandard);
    UiKit::FlatFill(116, 120, 408, 264, gUiBoxColors[UI_BOX_FAILURE_FILL]);
    BeginMessages(kFailurePrim);
    if (state == 0) {
        UiKit::Print(236, 168, UiKit_Text(UI_TEXT_WRITING));
    } else {
        if (state == 2) {
            UiKit::Print(176, 168, UiKit_Text(UI_TEXT_FAILURE));
        } else if (state == 3) {
            UiKit::Print(128, 132, UiKit_Text(UI_TEXT_OTHER_CARTRIDGE));
        }
        UiKit::Print(296, 240, UiKit_Text(UI_TEXT_INSTRUCTION1));
        const Color_RGBA8& c = gUiTextColors[UI_TEXT_NORMAL];
        // Changed only now, so the first instruction keeps the environment colour of the messages
        // above it.
        UiService_Calls()->setEnvColor(c.r, c.g, c.b, c.a);
        TextService_Calls()->fontSetLineHeight(36);
        UiKit::Print(128, 240, UiKit_Text(UI_TEXT_INSTRUCTION2));
    }
    EndMessages();
    BgStage_AdvanceFrame();
}

s32 TobikSave_RunReportErrorLoop(s32 port) {
    BgStage_AdvanceFrame();
    // The counter already includes the try of the current pass: with a limit of 3, failures 1 and
    // 2 go back to waiting and failure 3 gives up.
    for (s32 failed = 1;; failed++) {
        WaitForSameCartridge(port);
        // Nothing in this loop draws while the write runs, so the writing message has to be on
        // screen beforehand.
        Save_DrawReportResultWindow(0);
        Save_DrawReportResultWindow(0);
        if (LinkService_Calls()->tobikRebuildAndWriteSave(port) != 0) {
            return 1;
        }
        SPDLOG_WARN("the cartridge save on port {} was not written again (try {} of {})", port, failed,
                    GAME_CARTRIDGE_WRITE_TRIES);
        // A read-only or full save folder never heals: give up with the cartridge's old save left as it is.
        if (failed >= GAME_CARTRIDGE_WRITE_TRIES) {
            SPDLOG_ERROR("the cartridge save on port {} cannot be written; stopping", port);
            Game_ShutdownAndLoadFragment(port, GAME_FATAL_UNWRITABLE_SAVE);
            return 0;
        }
    }
}

} // extern "C"

} // namespace UiKit::Save
