#ifndef GAME_FREE_BATTLE_SETUP_SCREEN_H
#define GAME_FREE_BATTLE_SETUP_SCREEN_H

/* The free battle setup's windows before the entry screen (battle mode cards, rule and tournament menus, rules
 * popups, opponent, cups, usable creatures) and the screen's state machine that steps through them, hands each
 * player to the entry screen and commits the rosters. Their drawing is in setup_art.h. Game-state thread only. */

#include "game/modes/free_battle/entry_screen.h"
#include "game/modes/free_battle/free_battle.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Windows ---- */
typedef struct FreeBattleModeEntry {
    const char* label;
    const char* text;
    u8* image;
} FreeBattleModeEntry;

typedef struct FreeBattleModeWindow {
    Window window;
    GridMenu menu;
    ByteMatrix items;
    u16 itemFlags[2];
    FreeBattleModeEntry* modes;
} FreeBattleModeWindow;

typedef struct FreeBattlePopupItems {
    const char* const* items;
    s8 count;
    const char* title;
} FreeBattlePopupItems;

typedef struct FreeBattlePopupMenu {
    Window window;
    Menu menu;
    ByteMatrix itemList; /* rows of text pointers */
} FreeBattlePopupMenu;

typedef struct FreeBattleOpponentWindow {
    Window window;
    ByteMatrix itemList; /* rows of text pointers */
    Menu menu;
    u16 itemFlags[4];
    s32 choice; /* player number 2-5 */
    s32 controllerMask;
    s32 tobikSaveReadyMask;
} FreeBattleOpponentWindow;

typedef struct FreeBattleCupEntry {
    const char* text;
    u8* icon;
} FreeBattleCupEntry;

typedef struct FreeBattleCupWindow {
    Window window;
    Menu menu;
    ByteMatrix items;
    u16 itemFlags[4];
} FreeBattleCupWindow;

/* Which rentals the usable-creature grid shows, under its title: entry 0 for rules 0 and 1, entry 1 for rules 2. */
typedef struct FreeBattleCrinGridConfig {
    const char* title;
    BattleCrin* crins; /* written by the grid's set-up */
    s32 count;
} FreeBattleCrinGridConfig;

typedef struct FreeBattleCrinGridWindow {
    Window window;
    ByteMatrix crins;
    VorpIconRenderer* icons;
} FreeBattleCrinGridWindow;

enum { CUP_ITEM_CLEARED = 0x0100 };

/* Overlay data (ROM): the two mode cards, the four opponent texts, the four cups, the rules popups' topic tables
 * by rule set (the last topic opens the creature grid). */
extern FreeBattleModeEntry gFreeBattleModes[2];
extern const char* gFreeBattleOpponentTexts[4];
extern FreeBattleCupEntry gFreeBattleCups[4];
extern FreeBattlePopupItems gFreeBattleRuleTopics[3];
extern FreeBattleCrinGridConfig gFreeBattleCrinGridConfigs[2];
/* Each topic's own items, by rule set and topic. */
#define FREE_BATTLE_RULE_TOPICS 10
extern FreeBattlePopupItems gFreeBattleTopicItems[3][FREE_BATTLE_RULE_TOPICS];

void FreeBattle_InitBattleModeWindow(FreeBattleModeWindow* win, s32 x, s32 y, FreeBattleModeEntry* modes,
                                     const char* title);
s32 FreeBattle_UpdateBattleModeWindow(FreeBattleModeWindow* win);
void FreeBattle_InitMenuWindow(MenuWindow* win, s32 x, s32 y, s32 width, s32 height, const char* const* items,
                               s32 itemCount, const char* const* descriptions, s32 descriptionLines, const char* title);
s32 FreeBattle_UpdateMenuWindow(MenuWindow* win);
void FreeBattle_InitPopupMenu(FreeBattlePopupMenu* win, s32 x, s32 y, const FreeBattlePopupItems* items, u16* itemFlags,
                              Color_RGBA8 color);
s32 FreeBattle_UpdatePopupMenu(FreeBattlePopupMenu* win);
void FreeBattle_InitOpponentSelect(FreeBattleOpponentWindow* win, s32 x, s32 y, s32 controllerMask, s32 controllerCount,
                                   s32 tobikSaveReadyMask);
s32 FreeBattle_UpdateOpponentSelect(FreeBattleOpponentWindow* win);
void FreeBattle_InitCupSelect(FreeBattleCupWindow* win, s32 x, s32 y, s32 cupsCleared);
s32 FreeBattle_UpdateCupSelect(FreeBattleCupWindow* win);
void FreeBattle_InitUsableCrinGrid(FreeBattleCrinGridWindow* win, s32 x, s32 y, s32 ruleCategory,
                                   BattleCrin* rentalsLv50, BattleCrin* rentalsLv1To30, VorpIconRenderer* icons);
s32 FreeBattle_UpdateUsableCrinGrid(FreeBattleCrinGridWindow* win);

/* ---- The screen ---- */
enum {
    SETUP_STATE_MODE = 1,
    SETUP_STATE_RULE_SETS = 2,
    SETUP_STATE_TOURNAMENTS = 3,
    SETUP_STATE_FREE_BATTLE = 4,
    SETUP_STATE_OPPONENT = 5,
    SETUP_STATE_LV50_ENTRY = 7,
    SETUP_STATE_CUPS = 8,
    SETUP_STATE_CUP = 9,
    SETUP_STATE_ENTRY = 10,
    SETUP_STATE_READY = 11,
    SETUP_STATE_RULES_POPUP = 12,
    SETUP_STATE_TOPIC_POPUP = 13,
    SETUP_STATE_CRIN_GRID = 14,
    SETUP_STATE_END = 15 /* only ever pending: the screen ends */
};
/* FreeBattle_SetScreenState flags */
enum { SETUP_SWITCH_ANIMATED = 0x1, SETUP_SWITCH_KEEP_WINDOW = 0x2 };

typedef struct FreeBattleScreen {
    s32 state;
    s32 pendingState;
    Window* view;
    Window* nextView;
    FreeBattleTeam teams[FREE_BATTLE_TEAM_CAPACITY];
    FreeBattleTeam* teamPtrs[FREE_BATTLE_TEAM_CAPACITY];
    ByteMatrix teamTable;
    PointerList teamList;
    s32 playerActive[5];
    FreeBattleTeam* playerTeams[5];
    s32 currentPlayer;
    s32 side0Players[2];
    s32 side1Players[2];
    s32 rentalsAllowed;
    s32 presetsAllowed;
    s32 setupMode;
    s32 setupRules;
    FreeBattleModeWindow modeWindow;
    MenuWindow menuWindow;
    MenuWindow ruleMenuWindow;
    FreeBattleCupWindow cupWindow;
    FreeBattleOpponentWindow opponentWindow;
    FreeBattleEntryScreen entry;
    BlinkingTextBox textBox;
    FreeBattlePopupMenu popupMenu;
    FreeBattlePopupMenu popupMenu2;
    u16 popupMenuFlags[10];
    u16 popupMenu2Flags[10];
    FreeBattleCrinGridWindow crinGridWindow;
    s32 connectedControllerMask;
    s32 connectedControllerCount;
    s32 tobikSaveReadyMask;
    s32 cupIndex;
} FreeBattleScreen;

/* Overlay data (ROM): the texts of the setup's menus. */
typedef struct FreeBattleMenuTexts {
    const char* modeTitle;
    const char* ruleSetItems[3];
    const char* ruleSetDescriptions[3];
    const char* tournamentItems[2];
    const char* tournamentDescriptions[2];
    const char* ruleMenuItems[2];
    const char* ruleMenuDescriptions[3][2];
    const char* ruleMenuTitles[3]; /* by rule set */
    const char* lv50Items[2];
    const char* lv50Descriptions[2];
    const char* lv50Title;
    const char* cupItems[2];
    const char* cupDescriptions[2];
    const char* cupsTitle;
    const char* opponentTitle;
    const char* cupWindowTitle;
    const char* readyText;
} FreeBattleMenuTexts;
extern FreeBattleMenuTexts gFreeBattleMenuTexts;
extern Color_RGBA8 gFreeBattlePopupColor;

void FreeBattle_InitBattleModeScreen(FreeBattleScreen* screen);
void FreeBattle_RestoreMenuState(FreeBattleScreen* screen);
void FreeBattle_SetScreenState(FreeBattleScreen* screen, s32 state, s32 flags);
/* 1 once the screen is done (gFreeBattleSetup.freeBattleNextState says where to). */
s32 FreeBattle_UpdateScreen(FreeBattleScreen* screen);
void FreeBattle_InitEntryScreen(FreeBattleScreen* screen);
/* The background fade's next step: its factor in eighths, the counters moved on. */
s32 FreeBattle_StepFade(void);
void FreeBattle_ResetFade(void);
void FreeBattle_CommitEntries(FreeBattleScreen* screen);

#ifdef __cplusplus
}
#endif

#endif
