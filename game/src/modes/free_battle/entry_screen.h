#ifndef GAME_FREE_BATTLE_ENTRY_SCREEN_H
#define GAME_FREE_BATTLE_ENTRY_SCREEN_H

/* The entry screen where each player in turn picks a team, with its dialogs: the creature status window with a
 * yes/no question, the duplicate, shortage and level-sum warnings and the final confirmation. Their drawing is in
 * setup_art.h. Game-state thread only. */

#include "game/modes/free_battle/free_battle.h"
#include "game/ui/scroll_list.h"
#include "game/ui/vorp_icon.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FreeBattleCrinStatusWindow {
    Window window;
    LabeledButton yesButton;
    LabeledButton noButton;
    ChoiceCursor choice;
    BattleCrin crin;
    const char* prompt;
} FreeBattleCrinStatusWindow;

typedef struct FreeBattleDuplicateWarning {
    Window window;
    s32 value;
} FreeBattleDuplicateWarning;

typedef struct FreeBattleShortageWarning {
    Window window;
    LabeledButton yesButton;
    LabeledButton noButton;
    ChoiceCursor choice;
    s32 count;
    Controller* controller;
} FreeBattleShortageWarning;

typedef FreeBattleShortageWarning FreeBattleLevelSumWarning;

typedef struct FreeBattleRentalConfirm {
    Window window;
    LabeledButton buttons[3];
    ChoiceCursor choice;
    s32 hasThirdButton;
} FreeBattleRentalConfirm;

typedef struct FreeBattleEntryScreen {
    s32 state; /* ENTRY_STATE_* */
    s32 pendingState;
    Window* view;
    Window window;
    ScrollList teamList;
    u16 teamListFlags[FREE_BATTLE_TEAM_CAPACITY];
    ByteMatrix teamRows; /* the team pointers as the scroll list reads them */
    PointerList* teams;
    FreeBattleTeam team;
    ByteMatrix slotItems;
    u16 slotItemFlags[TEAM_SLOT_COUNT];
    GridMenu slotMenu;
    FreeBattleDuplicateWarning duplicateWarning;
    FreeBattleShortageWarning shortageWarning;
    FreeBattleLevelSumWarning levelSumWarning;
    FreeBattleRentalConfirm entryConfirm;
    FreeBattleCrinStatusWindow statusWindow;
    ByteMatrix rentalItems;
    u16 rentalItemFlags[FREE_BATTLE_RENTALS_LV50];
    ScrollGrid rentalGrid;
    s32 teamChanged;
    s32 player;
    FreeBattleTeam** playerTeams;
    s32 ruleCategory;
    Controller* controller;
    s32 replacing;
    TextBox textBox;
    s32 teamFlags;  /* FREE_BATTLE_ENTRY_* */
    s32 stateFlags; /* of the last switch: 0x01 animated, 0x02 keep the window */
} FreeBattleEntryScreen;

/* Overlay data (ROM): the entry screen's texts. */
typedef struct FreeBattleEntryTexts {
    const char* title;
    const char* keepQuestion;
    const char* replaceQuestion;
    const char* rentQuestion;
    const char* noUsableCreature;
} FreeBattleEntryTexts;
extern FreeBattleEntryTexts gFreeBattleEntryTexts;

void FreeBattle_InitEntrySelect(FreeBattleEntryScreen* entry, s32 x, s32 y, PointerList* teams, FreeBattleTeam** picks,
                                s32 rules);
void FreeBattle_InitEntryListCursor(FreeBattleEntryScreen* entry);
/* 1 when the player confirmed a team, -1 when the player backed out, else 0. */
s32 FreeBattle_UpdateEntrySelect(FreeBattleEntryScreen* entry);
void FreeBattle_EnterEntryScreenState(FreeBattleEntryScreen* entry);
void FreeBattle_SetEntryScreenState(FreeBattleEntryScreen* entry, s32 state, s32 flags);
/* The team list's rows changed: the scroll list sees the new count. */
void FreeBattle_SyncEntryRows(FreeBattleEntryScreen* entry);

void FreeBattle_InitConfirmWindow(FreeBattleCrinStatusWindow* win, s32 x, s32 y, const BattleCrin* crin,
                                  const char* prompt, Controller* controller);
s32 FreeBattle_UpdateRentalConfirmChoice(FreeBattleCrinStatusWindow* win);
void FreeBattle_InitDuplicateWarning(FreeBattleDuplicateWarning* win, s32 x, s32 y, s32 duplicates);
void FreeBattle_InitShortageWarning(FreeBattleShortageWarning* win, s32 x, s32 y, Controller* controller, s32 count);
s32 FreeBattle_UpdateShortageWarning(FreeBattleShortageWarning* win);
void FreeBattle_InitLevelSumWarning(FreeBattleLevelSumWarning* win, s32 x, s32 y, Controller* controller);
s32 FreeBattle_UpdateLevelSumWarning(FreeBattleLevelSumWarning* win);
void FreeBattle_InitRentalConfirm(FreeBattleRentalConfirm* win, s32 x, s32 y, s32 hasThirdButton,
                                  Controller* controller);
s32 FreeBattle_UpdateRentalConfirm(FreeBattleRentalConfirm* win);

#ifdef __cplusplus
}
#endif

#endif
