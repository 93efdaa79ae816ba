/*
 * Runs the team entry screen as a state machine, from the team list through rule warnings and
 * rentals to the final question. FreeBattle_InitEntrySelect comes first;
 * FreeBattle_UpdateEntrySelect then runs the current state's handler and returns 0 while the
 * player is busy, 1 once a team is confirmed and -1 when the list is left. A taken team is copied
 * into entry->team, and rentals change that copy. Handlers switch through
 * FreeBattle_SetEntryScreenState, at once or after the window in entry->view has closed, and
 * FreeBattle_EnterEntryScreenState prepares the new state.
 */
#include "game/modes/free_battle/entry_screen.h"
#include "game/modes/services/audio_calls.h"

#include "game/modes/free_battle/setup_art.h"

#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/free_battle/free_battle_text.h"

#include <algorithm>

namespace {

constexpr s32 kFbEntryScrSoundRent = 0x22;
constexpr s32 kFbEntryScrSoundEntered = 0x20;
// Compared by size and not as a mask: a pressed value with bit 0x4000 or 0x8000 set reaches it,
// while lower bits alone do not.
constexpr s32 kFbEntryScrButtonBOrAbove = 0x4000;
constexpr s32 kFbEntryScrDpadLeftRight = 0x0300;
constexpr s32 kFbEntryScrSwitchAnimated = 0x1;
// Holds the animated bit 0x1 plus 0x2, which tells FreeBattle_EnterEntryScreenState that the
// player comes back from a question and that things such as the rental marks should stay.
constexpr s32 kFbEntryScrSwitchKeep = 0x3;

// A choice opens on its first button, and input repeat is set to the controller that answers it.
void FbEntryScrAttachChoice(ChoiceCursor* choice, s32 count, Controller* controller) {
    choice->index = 0;
    choice->count = count;
    choice->controller = gPlayer1Controller;
    Input_SetRepeatController(gPlayer1Controller);
    choice->controller = controller;
    Input_SetRepeatController(controller);
}

// A yes/no answer: 1 on the first button, -1 (with the cancel sound) on the second or B, 0 while undecided.
s32 FbEntryScrYesNo(ChoiceCursor* choice, Controller* controller) {
    // A frame that moves the cursor gives no answer, so a press in that same frame cannot hit the
    // button just reached.
    if ((Ui_HandleHorizontalSelectionInput(choice) & kFbEntryScrDpadLeftRight) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(controller);
    if (direction > 0 && choice->index == 0) {
        // No sound is played for a yes; only the refusal below has its sound here, and callers add
        // their own.
        return 1;
    }
    if (direction != 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        return -1;
    }
    return 0;
}

// A dialog's Yes and No buttons on one row; Yes with its own label offset and font argument.
void FbEntryScrYesNoButtons(LabeledButton* yes, LabeledButton* no, s32 yesX, s32 noX, s32 y) {
    const FreeBattleArt& art = gFreeBattleArt;
    Window_InitLabeled(yes, yesX, y, 72, &art.buttonColor, art.yes);
    yes->labelX = 10;
    yes->fontSpacing = 12;
    Window_InitLabeled(no, noX, y, 72, &art.buttonColor, art.no);
}

FreeBattleTeam* FbEntryScrTeamAt(const FreeBattleEntryScreen* entry, s32 row) {
    // Gives null for a row outside the list, which has to be tested before use, as the cursor of
    // an empty list still has a value.
    return row >= 0 && row < entry->teams->count ? static_cast<FreeBattleTeam*>(entry->teams->items[row]) : nullptr;
}

BattleCrin* FbEntryScrRentals(const FreeBattleEntryScreen* entry) {
    // The cast holds because FreeBattle_InitEntrySelect fills this view from one of the two
    // BattleCrin tables. With other rules it is set up on null, so rentalItems.count must be
    // tested before indexing.
    return reinterpret_cast<BattleCrin*>(entry->rentalItems.rows);
}

void FbEntryScrGoTo(FreeBattleEntryScreen* entry, s32 state, s32 flags) {
    FreeBattle_SetEntryScreenState(entry, state, flags);
}

// A team of six slots all flagged has nothing the free rules could field.
bool FbEntryScrNoneUsable(const FreeBattleTeam& team) {
    return std::all_of(std::begin(team.slots), std::end(team.slots),
                       [](const TeamCrinSlot& s) { return (s.flags & TEAM_SLOT_UNUSABLE) != 0; });
}

// The check gets pointers to the team and its cell flags, so the rules change those in place, but
// only copies of the numbers. Callers must copy back what they need: FbEntryScrCheckRules takes
// replacing and slotCursor, FbEntryScrOnRent takes teamFlags and teamChanged.
FreeBattleEntryCheck FbEntryScrCheckOf(FreeBattleEntryScreen* entry) {
    FreeBattleEntryCheck check{};
    check.team = &entry->team;
    check.slotCellFlags = entry->slotItemFlags;
    check.ruleCategory = entry->ruleCategory;
    check.teamFlags = entry->teamFlags;
    check.slotCursor = entry->slotMenu.cursor;
    check.teamChanged = entry->teamChanged;
    return check;
}

// The rule check on the working team, with the dialog its answer needs set up.
s32 FbEntryScrCheckRules(FreeBattleEntryScreen* entry) {
    FreeBattleEntryCheck check = FbEntryScrCheckOf(entry);
    const s32 state = FreeBattle_CheckEntryRules(&check);
    entry->replacing = check.replacing;
    // Puts the slot menu on the slot in question, the first of a duplicate group or the first
    // flagged one. That is also the slot a rental will fill.
    entry->slotMenu.cursor = check.slotCursor;
    // These two dialogs show a number that only the check knows, so they are set up before the
    // switch. The level-sum and entry questions are set up when their states are entered.
    if (state == ENTRY_STATE_DUPLICATES) {
        FreeBattle_InitDuplicateWarning(&entry->duplicateWarning, 156, 261, check.warningValue);
    } else if (state == ENTRY_STATE_SHORTAGE) {
        FreeBattle_InitShortageWarning(&entry->shortageWarning, 166, 261, entry->controller, check.warningValue);
    }
    return state;
}

void FbEntryScrTakeTeam(FreeBattleEntryScreen* entry, const FreeBattleTeam* row) {
    AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
    entry->teamFlags = 0;
    if ((row->flags & TEAM_RENTAL_ENTRY) != 0) {
        FreeBattle_InitNamedTeam(&entry->team, entry->player);
        // Marks the team as built from the start, so its flagged slots lead to the rental list
        // without a shortage warning.
        entry->teamFlags = FREE_BATTLE_ENTRY_BUILT;
    } else {
        // A copy, so that giving up after some rentals leaves the team in the list as it was.
        entry->team = *row;
    }
    TableView_Initialize(&entry->slotItems, entry->team.slots, sizeof(TeamCrinSlot), TEAM_SLOT_COUNT, TEAM_SLOT_COUNT);
    // The menu has to be set up before the rule check, which reads and sets its cursor.
    GridMenu_Init(&entry->slotMenu, &entry->slotItems, entry->slotItemFlags, FreeBattle_DrawSlotCell, 3, 132, 50);
    entry->slotMenu.options |= 0x10000;
    entry->rentalGrid.cursor = 0;
    FreeBattle_MarkIneligibleSlots(entry->team.slots, entry->slotItemFlags);
    FbEntryScrGoTo(entry, FbEntryScrCheckRules(entry), 0);
    entry->slotMenu.controller = entry->controller;
    Input_SetRepeatController(entry->controller);
}

s32 FbEntryScrRentalUnderCursor(const FreeBattleEntryScreen* entry) {
    // An empty table gives 0, which is then no valid rental. The rent state is entered only from
    // FbEntryScrOnRentals, which refuses when the count is 0.
    return std::clamp(entry->rentalGrid.cursor, 0, std::max(entry->rentalItems.count - 1, 0));
}

// The shortage and level-sum warnings differ only in their title and what they draw.
void FbEntryScrOpenYesNoWarning(FreeBattleShortageWarning* win, s32 x, s32 y, Controller* controller, s32 count,
                                const char* title) {
    FreeBattleText::OpenWindow(&win->window, x, y, 308, 146, 0x2801, title);
    FbEntryScrYesNoButtons(&win->yesButton, &win->noButton, x + 46, x + 190, y + 110);
    FbEntryScrAttachChoice(&win->choice, 2, controller);
    win->controller = controller;
    win->count = count;
}

// A state switch waiting for its window: entered once the window has closed. True while the frame goes to it.
bool FbEntryScrSettlePending(FreeBattleEntryScreen* entry) {
    // A missing view counts as closed, so a waiting switch cannot hang on it.
    const s32 windowState = entry->view != nullptr ? entry->view->state : WINDOW_CLOSED;
    if (windowState == WINDOW_CLOSED) {
        entry->state = entry->pendingState;
        // This reads entry->stateFlags, still as given with the switch. pendingState is cleared
        // afterwards, 0 meaning that no switch waits.
        FreeBattle_EnterEntryScreenState(entry);
        entry->pendingState = 0;
        return true;
    }
    // An open or settled window still lets the state's handler run; in its other phases the input
    // is held back.
    return windowState != WINDOW_OPEN && windowState != WINDOW_SETTLED;
}

// The team list: a team taken, or the screen left with B.
s32 FbEntryScrOnTeamList(FreeBattleEntryScreen* entry, Controller* pad) {
    if (ScrollList_UpdateCursor(&entry->teamList) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(pad);
    if (direction < 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        return -1;
    }
    const FreeBattleTeam* row = FbEntryScrTeamAt(entry, entry->teamList.cursor);
    if (direction == 0 || row == nullptr) {
        return 0;
    }
    // Only the free rules need this test, as FreeBattle_CheckEntryRules passes them unchecked,
    // while the other rules lead flagged slots to a warning or the rentals. The rental entry is
    // exempt.
    if (entry->ruleCategory == FREE_BATTLE_RULES_FREE && (row->flags & TEAM_RENTAL_ENTRY) == 0 &&
        FbEntryScrNoneUsable(*row)) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundRefused);
        TextBox_Init(&entry->textBox, gFreeBattleEntryTexts.noUsableCreature, 1, 2, 9);
        FbEntryScrGoTo(entry, ENTRY_STATE_MESSAGE, 0);
        return 0;
    }
    FbEntryScrTakeTeam(entry, row);
    return 0;
}

// The duplicate warning: the slot of a duplicate to keep.
s32 FbEntryScrOnDuplicates(FreeBattleEntryScreen* entry, Controller* pad) {
    if (GridMenu_UpdateCursor(&entry->slotMenu) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(pad);
    if (direction > 0) {
        const s32 slot = entry->slotMenu.cursor;
        // The group flag decides whether the slot is accepted, because
        // FreeBattle_KeepChosenDuplicate would leave out the whole group if given a slot from
        // outside it.
        const bool inGroup = (entry->team.slots[slot].flags & TEAM_SLOT_DUPLICATE_GROUP) != 0;
        AudioService_Calls()->playSystemSound(inGroup ? FreeBattleText::kSoundConfirm : FreeBattleText::kSoundRefused);
        if (inGroup) {
            FbEntryScrGoTo(entry, ENTRY_STATE_KEEP_DUPLICATE, 0);
        }
    } else if (direction < 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        FbEntryScrGoTo(entry, ENTRY_STATE_TEAM_LIST, kFbEntryScrSwitchAnimated);
    }
    return 0;
}

// Keeping the chosen duplicate marks the others for replacing.
s32 FbEntryScrOnKeepDuplicate(FreeBattleEntryScreen* entry) {
    const s32 answer = FreeBattle_UpdateRentalConfirmChoice(&entry->statusWindow);
    if (answer > 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        FreeBattle_EnableNonDuplicateRows(entry->team.slots, entry->slotItemFlags);
        // This turns the group flags into left-out flags, from which the marks below are made, and
        // it uses the menu cursor before the rule check moves it. With slots 0, 2 and 4 alike and
        // 2 kept, slots 0 and 4 are left out; if the check finds no further group and nothing else
        // is flagged, the cursor then goes to slot 0.
        FreeBattle_KeepChosenDuplicate(entry->team.slots, entry->slotMenu.cursor);
        FreeBattle_MarkSlotsToReplace(entry->team.slots, entry->slotItemFlags);
        FbEntryScrGoTo(entry, FbEntryScrCheckRules(entry), kFbEntryScrSwitchAnimated);
    } else if (answer < 0) {
        FbEntryScrGoTo(entry, ENTRY_STATE_DUPLICATES, kFbEntryScrSwitchKeep);
    }
    return 0;
}

// The shortage and level-sum warnings, answered yes or no.
s32 FbEntryScrOnWarning(FreeBattleEntryScreen* entry) {
    const bool shortage = entry->state == ENTRY_STATE_SHORTAGE;
    const s32 answer = shortage ? FreeBattle_UpdateShortageWarning(&entry->shortageWarning)
                                : FreeBattle_UpdateLevelSumWarning(&entry->levelSumWarning);
    if (answer > 0) {
        // Yes leads to different places: for a shortage the rule check has already chosen the
        // slot, so the rentals open directly, while for the level sum the player picks which slot
        // to change.
        if (shortage) {
            AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        } else {
            // Stays set until another team is taken, so the rule check does not ask again after
            // each rental.
            entry->teamFlags |= FREE_BATTLE_ENTRY_LEVEL_SUM_ACCEPTED;
        }
        FbEntryScrGoTo(entry, shortage ? ENTRY_STATE_RENTALS : ENTRY_STATE_PICK_SLOT, kFbEntryScrSwitchAnimated);
    } else if (answer < 0) {
        FbEntryScrGoTo(entry, ENTRY_STATE_TEAM_LIST, kFbEntryScrSwitchAnimated);
    }
    return 0;
}

// The team's slots: an empty one rents, a filled one is replaced.
s32 FbEntryScrOnPickSlot(FreeBattleEntryScreen* entry, Controller* pad) {
    if (GridMenu_UpdateCursor(&entry->slotMenu) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(pad);
    if (direction > 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        // An empty slot has no crin to show in the replace question, so it skips that step.
        const bool empty = (entry->team.slots[entry->slotMenu.cursor].flags & TEAM_SLOT_EMPTY) != 0;
        FbEntryScrGoTo(entry, empty ? ENTRY_STATE_RENTALS : ENTRY_STATE_REPLACE, 0);
    } else if (direction < 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        // After an accepted level-sum warning the team may still be too heavy, so B returns to the
        // list and not to the question that would let it enter.
        const bool accepted = (entry->teamFlags & FREE_BATTLE_ENTRY_LEVEL_SUM_ACCEPTED) != 0;
        FbEntryScrGoTo(entry, accepted ? ENTRY_STATE_TEAM_LIST : ENTRY_STATE_CONFIRM, 0);
    }
    return 0;
}

// The question whether to replace the slot's creature.
s32 FbEntryScrOnReplace(FreeBattleEntryScreen* entry) {
    const s32 answer = FreeBattle_UpdateRentalConfirmChoice(&entry->statusWindow);
    if (answer > 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        FbEntryScrGoTo(entry, ENTRY_STATE_RENTALS, kFbEntryScrSwitchAnimated);
    } else if (answer < 0) {
        FbEntryScrGoTo(entry, ENTRY_STATE_PICK_SLOT, kFbEntryScrSwitchKeep);
    }
    return 0;
}

// The rental grid: a creature not yet in the team.
s32 FbEntryScrOnRentals(FreeBattleEntryScreen* entry, Controller* pad) {
    // The grid is set up only for rules that have rentals, hence the count test before its cursor
    // is updated.
    if (entry->rentalItems.count > 0 && ScrollGrid_UpdateCursor(&entry->rentalGrid) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(pad);
    if (direction > 0) {
        // The count comes first, so the flags are not read when there are no rentals.
        // ENTRY_CELL_DISABLED marks species already in the team, as set by
        // FreeBattle_MarkPickedRentals.
        const bool disabled = entry->rentalItems.count == 0 ||
                              (entry->rentalItemFlags[FbEntryScrRentalUnderCursor(entry)] & ENTRY_CELL_DISABLED) != 0;
        AudioService_Calls()->playSystemSound(disabled ? FreeBattleText::kSoundRefused : FreeBattleText::kSoundConfirm);
        if (!disabled) {
            FbEntryScrGoTo(entry, ENTRY_STATE_RENT, 0);
        }
    } else if (direction < 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        // While a flagged slot is being filled the team cannot enter as it stands, so leaving goes
        // back to the list; otherwise the player returns to the slot choice.
        FbEntryScrGoTo(entry, entry->replacing != 0 ? ENTRY_STATE_TEAM_LIST : ENTRY_STATE_PICK_SLOT, 0);
    }
    return 0;
}

// The question whether to rent the creature under the cursor.
s32 FbEntryScrOnRent(FreeBattleEntryScreen* entry) {
    const s32 answer = FreeBattle_UpdateRentalConfirmChoice(&entry->statusWindow);
    if (answer > 0) {
        AudioService_Calls()->playSystemSound(kFbEntryScrSoundRent);
        FreeBattleEntryCheck check = FbEntryScrCheckOf(entry);
        // check.slotCursor was taken from the slot menu, so the rental lands in the slot being
        // filled. The list cursor is needed to find that slot's icon key.
        FreeBattle_RentSelectedCrin(&check, &FbEntryScrRentals(entry)[FbEntryScrRentalUnderCursor(entry)],
                                    entry->teamList.cursor, gFreeBattleSetup.freeBattleIconKeys);
        // Must be copied back before the next rule check, which builds a fresh
        // FreeBattleEntryCheck from the entry. Otherwise the built flag would be lost, and the
        // shortage warning would appear after each rental that leaves a flagged slot.
        entry->teamFlags = check.teamFlags;
        entry->teamChanged = check.teamChanged;
        // The check moves the cursor to the next flagged slot and stays with the rentals until
        // none is left, then goes on to the level sum and the entry question.
        FbEntryScrGoTo(entry, FbEntryScrCheckRules(entry), kFbEntryScrSwitchAnimated);
    } else if (answer < 0) {
        FbEntryScrGoTo(entry, ENTRY_STATE_RENTALS, kFbEntryScrSwitchKeep);
    }
    return 0;
}

// The entry question: enter, change the team, or back to the list.
s32 FbEntryScrOnConfirm(FreeBattleEntryScreen* entry) {
    const s32 answer = FreeBattle_UpdateRentalConfirm(&entry->entryConfirm);
    if (answer == 1) {
        AudioService_Calls()->playSystemSound(kFbEntryScrSoundEntered);
        FbEntryScrGoTo(entry, ENTRY_STATE_CONFIRMED, kFbEntryScrSwitchAnimated);
    } else if (answer == 2) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
        // Changing the team starts at the first slot and the first rental, wherever earlier steps
        // left the cursors.
        entry->slotMenu.cursor = 0;
        entry->rentalGrid.cursor = 0;
        FbEntryScrGoTo(entry, ENTRY_STATE_PICK_SLOT, kFbEntryScrSwitchAnimated);
    } else if (answer < 0) {
        FbEntryScrGoTo(entry, ENTRY_STATE_TEAM_LIST, kFbEntryScrSwitchAnimated);
    }
    return 0;
}

} // namespace

extern "C" {

FreeBattleEntryTexts gFreeBattleEntryTexts = {};

void FreeBattle_InitConfirmWindow(FreeBattleCrinStatusWindow* win, s32 x, s32 y, const BattleCrin* crin,
                                  const char* prompt, Controller* controller) {
    FreeBattleText::OpenWindow(&win->window, x, y, 430, 292, UI_STYLE_HEADER_STRIPE | 0x1, nullptr);
    FbEntryScrYesNoButtons(&win->yesButton, &win->noButton, x + 266, x + 346, y + 256);
    FbEntryScrAttachChoice(&win->choice, 2, controller);
    win->prompt = prompt;
    // The window keeps its own copy, so it does not rely on the team slot or the rental table
    // after this call.
    win->crin = *crin;
    // Makes the next draw hand the new crin to the preview; without it the window would show the
    // previous one.
    gFreeBattleSetup.freeBattlePreviewLoaded = 0;
}

s32 FreeBattle_UpdateRentalConfirmChoice(FreeBattleCrinStatusWindow* win) {
    return FbEntryScrYesNo(&win->choice, win->choice.controller);
}

// There are no buttons and no controller, since the player answers on the slot menu. dialogTitles
// holds its titles in the order duplicates, shortage, level sum.
void FreeBattle_InitDuplicateWarning(FreeBattleDuplicateWarning* win, s32 x, s32 y, s32 duplicates) {
    FreeBattleText::OpenWindow(&win->window, x, y, 328, 104, 0x2806, gFreeBattleArt.dialogTitles[0]);
    win->window.frame.color = gFreeBattleArt.warningColors[0];
    win->window.frame.color2 = gFreeBattleArt.warningColors[1];
    win->value = duplicates;
}

void FreeBattle_InitShortageWarning(FreeBattleShortageWarning* win, s32 x, s32 y, Controller* controller, s32 count) {
    FbEntryScrOpenYesNoWarning(win, x, y, controller, count, gFreeBattleArt.dialogTitles[1]);
}

s32 FreeBattle_UpdateShortageWarning(FreeBattleShortageWarning* win) {
    return FbEntryScrYesNo(&win->choice, win->controller);
}

void FreeBattle_InitLevelSumWarning(FreeBattleLevelSumWarning* win, s32 x, s32 y, Controller* controller) {
    // The count is 0 because FreeBattle_DrawLevelSumWarning draws a fixed text and does not read
    // it.
    FbEntryScrOpenYesNoWarning(win, x, y, controller, 0, gFreeBattleArt.dialogTitles[2]);
}

s32 FreeBattle_UpdateLevelSumWarning(FreeBattleLevelSumWarning* win) {
    return FbEntryScrYesNo(&win->choice, win->controller);
}

void FreeBattle_InitRentalConfirm(FreeBattleRentalConfirm* win, s32 x, s32 y, s32 hasThirdButton,
                                  Controller* controller) {
    FreeBattleText::OpenWindow(&win->window, x, y, 396, 102, UI_STYLE_HEADER_STRIPE | 0x1, nullptr);
    win->hasThirdButton = hasThirdButton;
    const FreeBattleArt& art = gFreeBattleArt;
    const s32 xs[3] = {x + 118, x + 198, x + 290};
    const s32 widths[3] = {72, 72, 92};
    // All three labels are set up whatever hasThirdButton says; the choice count below and the
    // drawing leave the last one out. Their order is tied to the answers of
    // FreeBattle_UpdateRentalConfirm.
    for (s32 i = 0; i < 3; i++) {
        Window_InitLabeled(&win->buttons[i], xs[i], y + 66, widths[i], &art.confirmColors[0], art.confirmButtons[i]);
    }
    win->buttons[0].labelX = 10;
    win->buttons[0].fontSpacing = 12;
    FbEntryScrAttachChoice(&win->choice, hasThirdButton != 0 ? 3 : 2, controller);
}

s32 FreeBattle_UpdateRentalConfirm(FreeBattleRentalConfirm* win) {
    if ((Ui_HandleHorizontalSelectionInput(&win->choice) & kFbEntryScrDpadLeftRight) != 0) {
        return 0;
    }
    const s32 direction = Ui_GetSelectionDirection(win->choice.controller);
    // Button 0 answers 1 and button 2 answers 2. Button 1 falls through to the refusal below and
    // ends like B.
    if (direction > 0 && win->choice.index != 1) {
        return win->choice.index == 0 ? 1 : 2;
    }
    if (direction != 0) {
        AudioService_Calls()->playSystemSound(FreeBattleText::kSoundCancel);
        return -1;
    }
    return 0;
}

// The view is given the item array and count as they are now, so call this again after the list
// gains or loses teams or its array moves.
void FreeBattle_SyncEntryRows(FreeBattleEntryScreen* entry) {
    TableView_Initialize(&entry->teamRows, entry->teams->items, sizeof(void*), entry->teams->capacity,
                         entry->teams->count);
}

void FreeBattle_InitEntrySelect(FreeBattleEntryScreen* entry, s32 x, s32 y, PointerList* teams, FreeBattleTeam** picks,
                                s32 rules) {
    FreeBattleText::OpenWindow(&entry->window, x, y, 544, 344, UI_STYLE_TITLE_TAB | 0x1, gFreeBattleEntryTexts.title);
    entry->teams = teams;
    FreeBattle_SyncEntryRows(entry);
    ScrollList_Init(&entry->teamList, &entry->teamRows, entry->teamListFlags, 3, FreeBattle_DrawTeamRow, 532, 100);
    entry->teamList.options |= 0x10000;
    // Keys and, further down, the renderer's slots are both reset for a new screen.
    // FreeBattle_ClaimIconSlot would take a key that outlived its picture as still fresh.
    FreeBattle_ClearIndices(gFreeBattleSetup.freeBattleIconKeys, 0, FREE_BATTLE_ICON_SLOTS);
    // The player must be set before FreeBattle_InitEntryListCursor, which picks the controller and
    // the starting row from it.
    entry->player = 1;
    entry->playerTeams = picks;
    entry->ruleCategory = rules;
    FreeBattle_InitEntryListCursor(entry);
    BattleCrin* rentals = rules == FREE_BATTLE_RULES_LV50     ? sRentalsLv50To55
                          : rules == FREE_BATTLE_RULES_LV1_30 ? sRentalsLv1To30
                                                              : nullptr;
    if (rentals != nullptr) {
        const s32 count = rules == FREE_BATTLE_RULES_LV50 ? FREE_BATTLE_RENTALS_LV50 : FREE_BATTLE_RENTALS_LV1_30;
        TableView_Initialize(&entry->rentalItems, rentals, sizeof(BattleCrin), count, count);
        ScrollGrid_Init(&entry->rentalGrid, &entry->rentalItems, entry->rentalItemFlags, 4, 3, FreeBattle_DrawCrinCell,
                        132, 50);
        entry->rentalGrid.options |= 0x10000;
        // Given again after the grid's own set-up, which runs later than
        // FreeBattle_InitEntryListCursor.
        entry->rentalGrid.controller = entry->controller;
    } else {
        // The count of 0 is what the drawing and the handlers test to leave the grid alone.
        TableView_Initialize(&entry->rentalItems, nullptr, sizeof(BattleCrin), 0, 0);
    }
    if (gFreeBattleSetup.freeBattleIconRenderer != nullptr) {
        VorpIcon_ResetSlots(gFreeBattleSetup.freeBattleIconRenderer);
    }
}

void FreeBattle_InitEntryListCursor(FreeBattleEntryScreen* entry) {
    // The player's own cartridge party, when the list starts with one.
    for (s32 row = 0; row < entry->teams->count; row++) {
        const FreeBattleTeam* team = FbEntryScrTeamAt(entry, row);
        // Cartridge parties are looked for only at the head of the list, and the first row of
        // another kind ends the search. Ports count from 0 and players from 1, so player 2 looks
        // for port 1. Without a match the cursor is not moved.
        if (team->flags != 0 || team->source != TEAM_SOURCE_CARTRIDGE) {
            break;
        }
        if (team->port == entry->player - 1) {
            ScrollList_SetCursor(&entry->teamList, row);
            break;
        }
    }
    // A player number outside 1 to 4 has no controller of its own and is driven by the first one.
    entry->controller = entry->player >= 1 && entry->player <= 4 ? &gControllers.controllers[entry->player - 1]
                                                                 : &gControllers.controllers[0];
    entry->teamList.controller = entry->controller;
    entry->rentalGrid.controller = entry->controller;
    entry->teamChanged = 0;
    // Cleared before the state is entered below, which reads the keep bit from it.
    entry->stateFlags = 0;
    entry->state = ENTRY_STATE_TEAM_LIST;
    entry->pendingState = 0;
    FreeBattle_EnterEntryScreenState(entry);
}

void FreeBattle_SetEntryScreenState(FreeBattleEntryScreen* entry, s32 state, s32 flags) {
    entry->stateFlags = flags;
    // An animated switch sets the current view closing and parks the target state, which
    // FbEntryScrSettlePending enters later. Without a view there is nothing to wait for, and the
    // switch happens at once.
    if ((flags & kFbEntryScrSwitchAnimated) != 0 && entry->view != nullptr) {
        entry->view->animTimer = WINDOW_CLOSE_TIMER;
        entry->pendingState = state;
    } else {
        entry->state = state;
        entry->pendingState = 0;
        FreeBattle_EnterEntryScreenState(entry);
    }
}

void FreeBattle_EnterEntryScreenState(FreeBattleEntryScreen* entry) {
    const bool keep = (entry->stateFlags & 0x02) != 0;
    // The cursor is held within the six slots before it indexes the team.
    const s32 slot = std::clamp(entry->slotMenu.cursor, 0, TEAM_SLOT_COUNT - 1);
    switch (entry->state) {
    case ENTRY_STATE_TEAM_LIST:
        // Rentals put their icons under this list row's keys, so the unchanged team in the list
        // needs its own rendered again. With the cursor on row 5, keys 30 to 35 are voided in
        // entries 6 to 11.
        if (!keep && entry->teamChanged != 0) {
            for (s32 k = 0; k < TEAM_SLOT_COUNT; k++) {
                gFreeBattleSetup.freeBattleIconKeys[(entry->teamList.cursor * TEAM_SLOT_COUNT + k) % 24] = -1;
            }
            entry->teamChanged = 0;
        }
        entry->view = &entry->window;
        break;
    case ENTRY_STATE_DUPLICATES:
        // Only the view is set, as FbEntryScrCheckRules has already set up the dialog with its
        // count.
        entry->view = &entry->duplicateWarning.window;
        break;
    case ENTRY_STATE_KEEP_DUPLICATE:
    case ENTRY_STATE_REPLACE:
        FreeBattle_InitConfirmWindow(&entry->statusWindow, 105, 125, &entry->team.slots[slot].crin,
                                     entry->state == ENTRY_STATE_KEEP_DUPLICATE ? gFreeBattleEntryTexts.keepQuestion
                                                                                : gFreeBattleEntryTexts.replaceQuestion,
                                     entry->controller);
        entry->view = &entry->statusWindow.window;
        break;
    case ENTRY_STATE_SHORTAGE:
        entry->view = &entry->shortageWarning.window;
        break;
    case ENTRY_STATE_LEVEL_SUM:
        if (!keep) {
            FreeBattle_InitLevelSumWarning(&entry->levelSumWarning, 166, 261, entry->controller);
        }
        entry->view = &entry->levelSumWarning.window;
        break;
    case ENTRY_STATE_PICK_SLOT:
        // No slot is chosen yet, so the marks left by an earlier visit to the rentals are wiped.
        std::fill(std::begin(entry->rentalItemFlags), std::end(entry->rentalItemFlags), 0);
        entry->view = &entry->window;
        break;
    case ENTRY_STATE_RENTALS:
        // After a no to the rent question the marks and the grid cursor stay as they were.
        if (!keep) {
            // An unflagged slot is being replaced by choice, so its own species stays available.
            // For a flagged slot no exception is needed, as FreeBattle_MarkPickedRentals passes
            // over it, and -1 says so.
            const s32 except = entry->team.slots[slot].flags == 0 ? entry->team.slots[slot].crin.species.id : -1;
            FreeBattle_MarkPickedRentals(FbEntryScrRentals(entry), entry->rentalItemFlags, entry->rentalItems.count,
                                         entry->team.slots, except);
            if (entry->rentalItems.count > 0) {
                ScrollGrid_SyncCursor(&entry->rentalGrid);
            }
        }
        entry->view = &entry->window;
        break;
    case ENTRY_STATE_RENT:
        if (entry->rentalItems.count > 0) {
            FreeBattle_InitConfirmWindow(&entry->statusWindow, 105, 125,
                                         &FbEntryScrRentals(entry)[FbEntryScrRentalUnderCursor(entry)],
                                         gFreeBattleEntryTexts.rentQuestion, entry->controller);
        }
        entry->view = &entry->statusWindow.window;
        break;
    case ENTRY_STATE_CONFIRM:
        // The third button, which leads to changing the team, is offered only for a rule category
        // other than 0.
        FreeBattle_InitRentalConfirm(&entry->entryConfirm, 122, 267, entry->ruleCategory != 0 ? 1 : 0,
                                     entry->controller);
        entry->view = &entry->entryConfirm.window;
        break;
    case ENTRY_STATE_CONFIRMED:
        // With no view, a later switch from this state takes effect at once.
        entry->view = nullptr;
        break;
    case ENTRY_STATE_MESSAGE:
        entry->view = &entry->textBox.window;
        break;
    default:
        break;
    }
}

s32 FreeBattle_UpdateEntrySelect(FreeBattleEntryScreen* entry) {
    // A frame spent on closing the window or entering the waiting state runs no handler, so one
    // press cannot act in both states.
    if (entry->pendingState != 0 && FbEntryScrSettlePending(entry)) {
        return 0;
    }
    Controller* pad = entry->controller;
    switch (entry->state) {
    case ENTRY_STATE_TEAM_LIST:
        return FbEntryScrOnTeamList(entry, pad);
    case ENTRY_STATE_DUPLICATES:
        return FbEntryScrOnDuplicates(entry, pad);
    case ENTRY_STATE_KEEP_DUPLICATE:
        return FbEntryScrOnKeepDuplicate(entry);
    case ENTRY_STATE_SHORTAGE:
    case ENTRY_STATE_LEVEL_SUM:
        return FbEntryScrOnWarning(entry);
    case ENTRY_STATE_PICK_SLOT:
        return FbEntryScrOnPickSlot(entry, pad);
    case ENTRY_STATE_REPLACE:
        return FbEntryScrOnReplace(entry);
    case ENTRY_STATE_RENTALS:
        return FbEntryScrOnRentals(entry, pad);
    case ENTRY_STATE_RENT:
        return FbEntryScrOnRent(entry);
    case ENTRY_STATE_CONFIRM:
        return FbEntryScrOnConfirm(entry);
    case ENTRY_STATE_CONFIRMED:
        // Repeated on each call for as long as the state stays confirmed.
        return 1;
    case ENTRY_STATE_MESSAGE:
        if (pad != nullptr && pad->buttonPressed >= kFbEntryScrButtonBOrAbove) {
            AudioService_Calls()->playSystemSound(FreeBattleText::kSoundConfirm);
            FbEntryScrGoTo(entry, ENTRY_STATE_TEAM_LIST, kFbEntryScrSwitchAnimated);
        }
        return 0;
    default:
        return 0;
    }
}
} // extern "C"
