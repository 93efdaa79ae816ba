#ifndef GAME_FREE_BATTLE_SETUP_ART_H
#define GAME_FREE_BATTLE_SETUP_ART_H

/* What the free battle setup draws with: its colours, pictures and texts (overlay data of the ROM image, shown by
 * role), and the drawing of its windows, the entry screen and its dialogs. A null picture or text is not drawn.
 * Game-state thread only. */

#include "game/modes/free_battle/setup_screen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The screen colours (sFreeBattleColors). */
enum {
    FREE_BATTLE_COLOR_BACKGROUND = 0,
    FREE_BATTLE_COLOR_STATUS_STRIP = 1,
    FREE_BATTLE_COLOR_CELL = 2,
    FREE_BATTLE_COLOR_PANEL = 3,
    FREE_BATTLE_COLOR_BORDER = 4
};

/* The game's move and type tables as the status window and the party's summary pages read them. */
typedef struct FreeBattleMoveRecord {
    u8 unk_00;
    u8 type;
    u8 unk_02[6];
    const char* name;
    const char* description;
} FreeBattleMoveRecord;

typedef struct FreeBattleTypeRecord {
    const char* name;
    Color_RGBA8 color;
    u8 unk_0C[4];
} FreeBattleTypeRecord;

/* One move line of the status window, relative to the window. */
typedef struct FreeBattleMovePosition {
    s32 textX;
    s32 textY;
    s32 rightAligned;
    s32 pictureX;
    u8* picture; /* 20 x 20 */
} FreeBattleMovePosition;

typedef struct FreeBattleArt {
    Color_RGBA8 colors[5];
    Color_RGBA8 bannerColors[4]; /* players 1-4 */
    Color_RGBA8 separatorColor;
    Color_RGBA8 menuFill;
    Color_RGBA8 menuGradient[2];
    Color_RGBA8 modeGradient[2];
    Color_RGBA8 panelGradient[2];
    Color_RGBA8 markColors[2];
    Color_RGBA8 gridCellColors[2];
    Color_RGBA8 warningColors[2];
    Color_RGBA8 shortageColors[2];
    Color_RGBA8 levelSumColors[2];
    Color_RGBA8 confirmColors[2];
    Color_RGBA8 buttonColor;
    /* Pictures: 16-bit RGBA, drawn 1:1 unless said. */
    u8* registeredTeamPicture; /* 24 x 20 */
    u8* levelLabel;            /* 8 x 10 */
    u8* idLabel;               /* 40 x 10 */
    u8* leftOutMark;           /* 28 x 28 */
    u8* ineligibleMark;        /* 28 x 28 */
    u8* playerMarkers[4];      /* 40 x 14 */
    u8* rentalTitleBar;        /* 8 x 20, stretched */
    u8* opponentPicture;       /* 96 x 48 */
    u8* panelHeading;          /* 120 x 16 */
    u8* controllerPicture;     /* 48 x 44, with a loaded cartridge save */
    u8* plainControllerPicture;
    s32 panelPositions[4][2]; /* port i's place in the controller panel */
    /* Texts. */
    const char* barLabel;
    const char* secondBarLabel;
    const char* bannerFormat; /* %s: the player's name */
    const char* trainerLabel;
    const char* rentalLabel;
    const char* rentalPrompt;
    const char* rentalTitle;
    const char* teamNumberFormat; /* %d */
    const char* opponentCaption;
    const char* duplicateFormat; /* %d: the group's size */
    const char* shortageFormat;  /* %d twice: the unusable slots */
    const char* levelSumText;
    const char* confirmQuestion;
    const char* noMoveText;
    const char* levelText;
    const char* hpText;
    const char* typeLabel;
    const char* secondTypeLabel;
    const char* statLabels[4];
    const char* numberFormat; /* %d */
    const char* yes;
    const char* no;
    const char* confirmButtons[3];
    const char* dialogTitles[3]; /* duplicate, shortage and level-sum warnings */
    FreeBattleMovePosition movePositions[4];
    const FreeBattleMoveRecord* moves; /* by move index */
    s32 moveCount;
    const FreeBattleTypeRecord* types; /* by type index */
    s32 typeCount;
} FreeBattleArt;

extern FreeBattleArt gFreeBattleArt;
/* The eight preset trainers' 64 x 64 pictures, read from the overlay's archive when the screen loads; not run
 * state. */
extern u8* sPresetTrainerImages[FREE_BATTLE_PRESET_TEAMS];

/* ---- Setup windows ---- */
void FreeBattle_DrawBattleModeWindow(FreeBattleModeWindow* win);
void FreeBattle_DrawBattleModeCard(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void FreeBattle_DrawMenuWindow(MenuWindow* win, s32 flags);
void FreeBattle_DrawMenuRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void FreeBattle_DrawPopupMenu(FreeBattlePopupMenu* win, s32 flags);
void FreeBattle_DrawPopupRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void FreeBattle_DrawOpponentSelect(FreeBattleOpponentWindow* win);
void FreeBattle_DrawOpponentOption(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void FreeBattle_DrawControllerPanel(s32 x, s32 y, s32 present, s32 active, s32 markA, s32 markB);
void FreeBattle_DrawCupSelect(FreeBattleCupWindow* win, s32 flags);
void FreeBattle_DrawCupRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void FreeBattle_DrawUsableCrinGrid(FreeBattleCrinGridWindow* win, s32 flags);
void FreeBattle_DrawScreen(FreeBattleScreen* screen);

/* ---- Entry screen ---- */
void FreeBattle_DrawRentalScreen(FreeBattleEntryScreen* entry);
/* Row callback of the team list: item the team, arg the five chosen teams. */
void FreeBattle_DrawTeamRow(s32 x, s32 y, void* team, s32 row, s32 flags, void* markers);
/* Cell callbacks: arg a FreeBattleIconArgs. */
void FreeBattle_DrawSlotCell(s32 x, s32 y, void* slot, s32 index, s32 flags, void* iconArgs);
void FreeBattle_DrawCrinCell(s32 x, s32 y, void* crin, s32 index, s32 flags, void* iconArgs);
void FreeBattle_DrawRentalNameList(s32 x, s32 y, s32 flags, const FreeBattleTeam* team);
void FreeBattle_DrawRentalPrompt(s32 x, s32 y);
void FreeBattle_DrawRentalListWindow(FreeBattleEntryScreen* entry, s32 cursorStyle);
void FreeBattle_DrawRentalTitle(s32 x, s32 y, s32 width);
void FreeBattle_DrawChoosingLabel(FreeBattleEntryScreen* entry);

/* ---- Dialogs ---- */
void FreeBattle_DrawCrinStatusWindow(FreeBattleCrinStatusWindow* win);
void FreeBattle_DrawMoveName(s32 x, s32 y, s32 move, s32 centered);
void FreeBattle_DrawTypeName(s32 x, s32 y, const BattleCrin* crin, s32 typeSlot);
void FreeBattle_DrawDuplicateWarning(FreeBattleDuplicateWarning* win);
void FreeBattle_DrawShortageWarning(FreeBattleShortageWarning* win);
void FreeBattle_DrawLevelSumWarning(FreeBattleLevelSumWarning* win);
void FreeBattle_DrawEntryConfirm(FreeBattleRentalConfirm* win);

/* ---- The run ---- */
/* The whole setup screen; leaves the result in gFreeBattleSetup.freeBattleNextState. */
void FreeBattle_RunSetupScreen(void);
s32 FreeBattle_RunFrame(u8 fadeMode);
s32 FreeBattle_UpdateFade(u8 fadeMode);
s32 FreeBattle_DrawScreenWithSummary(u8 fadeMode);
void FreeBattle_LoadArchiveFiles(void);

#ifdef __cplusplus
}

#include "game/modes/tobik_save/summary_compare.h"
#include "game/runtime/asset_archive.h"

/* The setup screen's run state, forgotten by FreeBattleSetup::Reset. */
struct FreeBattleSetupState {
    FreeBattleScreen* fbRunScreen = nullptr;
    s32 fbRunActivePort = -1;
    TobikSaveSummary fbRunPortSummary{};
    BinArchive* fbRunArchive = nullptr;
    s32 fbSetupFlowFadeStep = 0;
    s32 fbSetupFlowFadeReversing = 0;
    /* The creature icon renderer and which list cell each of its 40 slots holds (-1: render anew). */
    VorpIconRenderer* freeBattleIconRenderer = nullptr;
    s32 freeBattleIconKeys[FREE_BATTLE_ICON_SLOTS] = {};
    /* The game state the overlay returns: GAME_STATE_MAIN_MENU or GAME_STATE_BATTLE. */
    s32 freeBattleNextState = 0;
    /* The status window's rotating creature and whether it was handed the creature shown. */
    VorpModelPreview* freeBattlePreview = nullptr;
    s32 freeBattlePreviewLoaded = 0;

    bool operator==(const FreeBattleSetupState&) const = default;
};
extern FreeBattleSetupState gFreeBattleSetup;
#endif

#endif
