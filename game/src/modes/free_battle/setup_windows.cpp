/*
 * Sets up the free battle setup's windows and turns the first controller's input into a result for
 * the caller. An init call fills the caller's window struct, and the matching update call is then
 * made repeatedly until it returns something other than 0. In the menus a positive result is a
 * choice and -1 means back; the creature grid can only be closed. Apart from the popup menu, the
 * update calls ignore input until the window is open. Item texts, cups and grid settings come from
 * the global tables defined here or from the caller.
 */
#include "game/modes/free_battle/setup_screen.h"
#include "game/modes/services/audio_calls.h"

#include "game/modes/free_battle/setup_art.h"

#include "game/input/controller.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/tobik_save/ui_kit_words.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 kFbSetupWinMenuOptionWide = 0x10000;
constexpr s32 kFbSetupWinModeCardBytes = sizeof(FreeBattleModeEntry);
constexpr s32 kFbSetupWinCupRowBytes = sizeof(FreeBattleCupEntry);
constexpr s32 kFbSetupWinRentalRowBytes = sizeof(BattleCrin);

// Both states count as open. In any other state the update calls that ask this return before they
// touch the cursor or the buttons.
bool FbSetupWinIsOpen(const Window& window) {
    return window.state == WINDOW_OPEN || window.state == WINDOW_SETTLED;
}

// A and B of the first controller: the item + 1 with the confirm sound, -1 with the cancel sound, else 0.
s32 FbSetupWinConfirmOrCancel(s32 cursor) {
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    if (direction > 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        // Item 0 has to differ from "nothing pressed", so the cursor is moved up by one: item 0
        // gives 1, item 2 gives 3.
        return cursor + 1;
    }
    if (direction < 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        return -1;
    }
    return 0;
}

// The menus' rows: the caller's text pointers, one per row.
void FbSetupWinPointTo(ByteMatrix* rows, const char* const* texts, s32 count) {
    // Capacity and count are the same here, so the table is full from the start. The cast only
    // drops const to suit the table's parameter.
    TableView_Initialize(rows, const_cast<const char**>(texts), sizeof(const char*), count, count);
}

} // namespace

extern "C" {

FreeBattleModeEntry gFreeBattleModes[2] = {};
const char* gFreeBattleOpponentTexts[4] = {};
FreeBattleCupEntry gFreeBattleCups[4] = {};
FreeBattlePopupItems gFreeBattleRuleTopics[3] = {};
FreeBattlePopupItems gFreeBattleTopicItems[3][FREE_BATTLE_RULE_TOPICS] = {};
// Only the counts are set here. The creature pointers stay null until
// FreeBattle_InitUsableCrinGrid writes them.
FreeBattleCrinGridConfig gFreeBattleCrinGridConfigs[2] = {{nullptr, nullptr, FREE_BATTLE_RENTALS_LV50},
                                                          {nullptr, nullptr, FREE_BATTLE_RENTALS_LV1_30}};

void FreeBattle_InitBattleModeWindow(FreeBattleModeWindow* win, s32 x, s32 y, FreeBattleModeEntry* modes,
                                     const char* title) {
    FreeBattleText::OpenWindow(&win->window, x, y, 400, 302, UI_STYLE_TITLE_TAB | 0x1, title);
    win->modes = modes;
    TableView_Initialize(&win->items, modes, kFbSetupWinModeCardBytes, 2, 2);
    GridMenu_Init(&win->menu, &win->items, win->itemFlags, FreeBattle_DrawBattleModeCard, 2, 184, 200);
    win->menu.options |= kFbSetupWinMenuOptionWide;
}

s32 FreeBattle_UpdateBattleModeWindow(FreeBattleModeWindow* win) {
    // The test order matters: while the window is not open the cursor is not updated at all, and a
    // call in which the cursor update reports something does not look at A or B.
    if (!FbSetupWinIsOpen(win->window) || GridMenu_UpdateCursor(&win->menu) != 0) {
        return 0;
    }
    return FbSetupWinConfirmOrCancel(win->menu.cursor);
}

// Holds the row count to 0-16, so 20 items show as 16 and a negative count as none. Rows are 12
// pixels narrower than the window: a width of 300 gives rows of 288. The descriptions are only
// stored here.
void FreeBattle_InitMenuWindow(MenuWindow* win, s32 x, s32 y, s32 width, s32 height, const char* const* items,
                               s32 itemCount, const char* const* descriptions, s32 descriptionLines,
                               const char* title) {
    FreeBattleText::OpenWindow(&win->window, x, y, width, height, UI_STYLE_TITLE_TAB | 0x1, title);
    const s32 n = std::clamp(itemCount, 0, 16);
    FbSetupWinPointTo(&win->itemList, items, n);
    Menu_Init(&win->menu, &win->itemList, win->itemFlags, FreeBattle_DrawMenuRow, width - 12, 32);
    win->menu.options |= kFbSetupWinMenuOptionWide;
    win->descriptions = descriptions;
    win->descriptionLines = descriptionLines;
}

s32 FreeBattle_UpdateMenuWindow(MenuWindow* win) {
    if (!FbSetupWinIsOpen(win->window) || Menu_UpdateCursor(&win->menu) != 0) {
        return 0;
    }
    return FbSetupWinConfirmOrCancel(win->menu.cursor);
}

// Sizes the window from its texts, so the widest one has to be known before the menu and the
// window are set up. With three items, the longest of 10 bytes, that is 5 characters and w = 120:
// rows are 144 wide and the window is 156 by 132. A null text counts as width 0, and a negative
// count as no rows. The caller owns the item flags.
void FreeBattle_InitPopupMenu(FreeBattlePopupMenu* win, s32 x, s32 y, const FreeBattlePopupItems* items, u16* itemFlags,
                              Color_RGBA8 color) {
    const s32 count = std::max<s32>(items->count, 0);
    // Two bytes a character, 24 pixels each.
    s32 widest = 0;
    for (s32 i = 0; i < count; i++) {
        const char* text = items->items[i];
        widest = std::max(widest, text != nullptr ? static_cast<s32>(std::strlen(text)) / 2 : 0);
    }
    const s32 w = 24 * widest;
    FbSetupWinPointTo(&win->itemList, items->items, count);
    Menu_Init(&win->menu, &win->itemList, itemFlags, FreeBattle_DrawPopupRow, w + 24, 36);
    win->menu.options |= kFbSetupWinMenuOptionWide;
    FreeBattleText::OpenWindow(&win->window, x, y, w + 36, 36 * count + 24, UI_STYLE_TITLE_TAB, items->title);
    // Set after OpenWindow, so that the caller's colour is the one that remains.
    win->window.frame.color = color;
}

// Unlike the other windows here, this one does not wait for the open state. The cancel sound is
// played here, but a choice returns silently.
s32 FreeBattle_UpdatePopupMenu(FreeBattlePopupMenu* win) {
    if (Menu_UpdateCursor(&win->menu) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    if (direction > 0) {
        return win->menu.cursor + 1; // the caller plays the sound
    }
    if (direction < 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        return -1;
    }
    return 0;
}

// Disables the ports that can't play. With mask 0b0101 and two controllers, bit 1 is clear and bit
// 2 set, so options 0 and 2 are disabled and option 1 stays. With a single controller all three
// ports are disabled and only the COM is left.
void FreeBattle_InitOpponentSelect(FreeBattleOpponentWindow* win, s32 x, s32 y, s32 controllerMask, s32 controllerCount,
                                   s32 tobikSaveReadyMask) {
    FreeBattleText::OpenWindow(&win->window, x, y, 402, 271, UI_STYLE_TITLE_TAB | 0x1,
                               gFreeBattleMenuTexts.opponentTitle);
    FbSetupWinPointTo(&win->itemList, gFreeBattleOpponentTexts, 4);
    Menu_Init(&win->menu, &win->itemList, win->itemFlags, FreeBattle_DrawOpponentOption, 76, 28);
    win->menu.options |= kFbSetupWinMenuOptionWide;
    win->controllerMask = controllerMask;
    win->tobikSaveReadyMask = tobikSaveReadyMask;
    win->choice = 0;
    // Options 0-2 are the players of ports 1-3; the COM (3) is always offered.
    for (s32 option = 0; option < 3; option++) {
        const bool connected = (controllerMask >> (option + 1) & 1) != 0;
        if (controllerCount == 1 || !connected) {
            win->itemFlags[option] |= UI_ITEM_DISABLED;
        }
    }
    // Has to follow the loop, because the starting cursor depends on which options were just
    // disabled.
    Menu_SkipDisabledForward(&win->menu);
}

s32 FreeBattle_UpdateOpponentSelect(FreeBattleOpponentWindow* win) {
    if (!FbSetupWinIsOpen(win->window) || Menu_UpdateCursorSkipDisabled(&win->menu) != 0) {
        return 0;
    }
    const s32 result = FbSetupWinConfirmOrCancel(win->menu.cursor);
    if (result > 0) {
        // Options 0-3 become player numbers 2-5, so the COM is 5. The caller gets a plain 1 and
        // reads the player from choice, which is 0 until something is confirmed.
        win->choice = win->menu.cursor + 2;
        return 1;
    }
    return result;
}

// Cups open in order. With two cleared, cups 0 and 1 are marked cleared, cup 2 is selectable under
// the cursor and cup 3 is disabled. With four cleared nothing is disabled, and the cursor is held
// at 3, the last row. A negative count is treated as 0.
void FreeBattle_InitCupSelect(FreeBattleCupWindow* win, s32 x, s32 y, s32 cupsCleared) {
    FreeBattleText::OpenWindow(&win->window, x, y, 348, 168, UI_STYLE_TITLE_TAB, gFreeBattleMenuTexts.cupWindowTitle);
    win->window.frame.color = gFreeBattleArt.menuFill;
    TableView_Initialize(&win->items, gFreeBattleCups, kFbSetupWinCupRowBytes, 4, 4);
    Menu_Init(&win->menu, &win->items, win->itemFlags, FreeBattle_DrawCupRow, 336, 36);
    win->menu.options |= kFbSetupWinMenuOptionWide;
    const s32 cleared = std::max(cupsCleared, 0);
    win->menu.cursor = std::min(cleared, 3);
    for (s32 cup = 0; cup < 4; cup++) {
        if (cup < cleared) {
            win->itemFlags[cup] |= CUP_ITEM_CLEARED;
        }
        if (cup > cleared) {
            win->itemFlags[cup] |= UI_ITEM_DISABLED;
        }
    }
}

s32 FreeBattle_UpdateCupSelect(FreeBattleCupWindow* win) {
    if (!FbSetupWinIsOpen(win->window) || Menu_UpdateCursorSkipDisabled(&win->menu) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(gPlayer1Controller);
    // Confirming a disabled cup plays the refusal sound and returns 0, so the caller sees no
    // choice and the window carries on.
    if (direction > 0 && (win->itemFlags[win->menu.cursor] & UI_ITEM_DISABLED) != 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundRefused);
        return 0;
    }
    return FbSetupWinConfirmOrCancel(win->menu.cursor);
}

void FreeBattle_InitUsableCrinGrid(FreeBattleCrinGridWindow* win, s32 x, s32 y, s32 ruleCategory,
                                   BattleCrin* rentalsLv50, BattleCrin* rentalsLv1To30, VorpIconRenderer* icons) {
    // Both entries are written before one is picked, and config is a reference, so it sees the new
    // pointer. Rules other than FREE_BATTLE_RULES_LV1_30 use entry 0.
    gFreeBattleCrinGridConfigs[0].crins = rentalsLv50;
    gFreeBattleCrinGridConfigs[1].crins = rentalsLv1To30;
    const bool young = ruleCategory == FREE_BATTLE_RULES_LV1_30;
    const FreeBattleCrinGridConfig& config = gFreeBattleCrinGridConfigs[young ? 1 : 0];
    FreeBattleText::OpenWindow(&win->window, x, y, 565, 372, UI_STYLE_TITLE_TAB | 0x1, config.title);
    // The count is overlay data: never more than the rentals there are.
    const s32 rentals = young ? FREE_BATTLE_RENTALS_LV1_30 : FREE_BATTLE_RENTALS_LV50;
    const s32 count = config.crins == nullptr ? 0 : std::clamp(config.count, 0, rentals);
    TableView_Initialize(&win->crins, config.crins, kFbSetupWinRentalRowBytes, count, count);
    win->icons = icons;
    // The table is already set up at this point; without a renderer only the icon slots are
    // skipped.
    if (icons == nullptr) {
        return;
    }
    VorpIcon_ResetSlots(icons);
    for (s32 i = 0; i < count; i++) {
        // Slot i belongs to creature i of the table, and the colour alternates between the two
        // cell colours by even and odd index.
        VorpIcon_SetSpeciesSlot(icons, i, config.crins[i].species.id,
                                UiKit::To5551(gFreeBattleArt.gridCellColors[i % 2]));
    }
}

// Nothing can be picked in the grid, so A and B both close it with the cancel sound and -1.
s32 FreeBattle_UpdateUsableCrinGrid(FreeBattleCrinGridWindow* win) {
    if (!FbSetupWinIsOpen(win->window) || Ui_GetSelectionDirection(gPlayer1Controller) == 0) {
        return 0;
    }
    AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
    return -1;
}

} // extern "C"
