#ifndef GAME_REGISTRATION_H
#define GAME_REGISTRATION_H

/* Team registration (fragment008): a three-item menu that registers the active cartridge's party into the first free
 * team record of the console save, views the registered teams or deletes one. Registering and deleting play the
 * "morph": the team's cells start as species 132 and turn into its creatures one every 15 frames (and back when
 * deleting), each step with the sound of move 144. All coordinates are in the 640 x 480 stage of the menu state.
 * Game-state thread only. */

#include "game/modes/free_battle/free_battle_team.h"
#include "game/modes/registration/team_storage.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define REGISTRATION_FADE_FRAMES 8
#define REGISTRATION_MENU_ITEMS 3
#define REGISTRATION_FRAMES_PER_STEP 15
#define REGISTRATION_ICON_CACHE_SLOTS 24
#define REGISTRATION_SPECIES132_SLOT 24 /* the icon slot after the 24 team cells */
#define REGISTRATION_MORPH_SPECIES 132
#define REGISTRATION_MORPH_MOVE 144

enum { REGISTRATION_MAIN_MENU = 0, REGISTRATION_TEAM_LIST = 1 };
enum { REGISTRATION_MODE_REGISTER = 0, REGISTRATION_MODE_VIEW = 1, REGISTRATION_MODE_DELETE = 2 };
/* Team list states. */
enum {
    REGISTRATION_LIST_REGISTER = 0,
    REGISTRATION_LIST_VIEW = 1,
    REGISTRATION_LIST_DELETE = 2,
    REGISTRATION_LIST_REGISTER_CONFIRM = 3,
    REGISTRATION_LIST_REGISTERING = 4,
    REGISTRATION_LIST_REGISTERED = 5,
    REGISTRATION_LIST_DELETE_CONFIRM = 6,
    REGISTRATION_LIST_DELETING = 7,
    REGISTRATION_LIST_DELETED = 8
};

typedef struct RegistrationMessageWindow {
    Window window;
    const char* text;
} RegistrationMessageWindow;

typedef struct RegistrationConfirmWindow {
    Window window;
    LabeledButton yesButton;
    LabeledButton noButton;
    ChoiceCursor choice; /* 0 yes, 1 no */
    const char* text;
} RegistrationConfirmWindow;

typedef struct RegistrationTimer {
    s32 frame;
    s32 steps;
    s32 framesPerStep;
} RegistrationTimer;

typedef struct RegistrationTeamList {
    s32 state; /* REGISTRATION_LIST_* */
    Window window;
    ScrollList list;
    u16 itemFlags[REGISTRATION_TEAM_RECORDS];
    PointerList* teams; /* the list shown */
    ByteMatrix rows;    /* the same pointers as the scroll list's rows */
    s32 mode;           /* REGISTRATION_MODE_* */
    RegisteredTeam selectedTeam;
    RegistrationMessageWindow messageWindow;
    RegistrationConfirmWindow confirmWindow;
    RegistrationTimer timer;
} RegistrationTeamList;

/* The icon slots of the team cells: id 6 row + cell lives in slot base + id mod count. */
typedef struct RegistrationIconCache {
    s32* slots; /* count ids, -1 = empty */
    s32 base;
    s32 count;
    s32 start;
#ifdef __cplusplus
    bool operator==(const RegistrationIconCache&) const = default;
#endif
} RegistrationIconCache;

typedef struct RegistrationScreen {
    s32 state; /* REGISTRATION_MAIN_MENU or REGISTRATION_TEAM_LIST */
    MenuWindow mainMenu;
    RegistrationTeamList teamList;
    RegisteredTeam teamBuffer[REGISTRATION_TEAM_RECORDS];
    void* teamPointers[REGISTRATION_TEAM_RECORDS];
    ByteMatrix teamTable;
    PointerList teamPointerList;
} RegistrationScreen;

/* The overlay's texts, colours, pictures and asset ranges: game data, empty without the ROM (drawing skips them). */
typedef struct RegistrationData {
    const char* menuLabels[REGISTRATION_MENU_ITEMS];
    const char* descriptions[REGISTRATION_MENU_ITEMS];
    const char* titles[2]; /* on entering; on coming back from a list */
    const char* barLabel;
    const char* registerQuestion;
    const char* deleteQuestion;
    const char* registeredText;
    const char* deletedText;
    const char* yesLabel;
    const char* noLabel;
    const char* nameLabel;
    const char* numberFormat; /* the record number, e.g. "%d" */
    const char* unknownName;  /* a creature whose species no table holds */
    Color_RGBA8 background;
    Color_RGBA8 highlight;
    Color_RGBA8 trainerPanel;
    Color_RGBA8 teamPanel;
    Color_RGBA8 border;
    Color_RGBA8 descriptionColors[2];
    Color_RGBA8 button;
    Color_RGBA8 messageColors[2];
    u8* savePicture;        /* 20 x 20, 16-bit */
    u8* levelLabel;         /* 8 x 10, 8-bit intensity-alpha */
    u8* idLabel;            /* 40 x 10, 8-bit intensity-alpha */
    uintptr_t assets[3][2]; /* ROM ranges of segments 1, 4 and 5; an empty range is not loaded */
} RegistrationData;
extern RegistrationData gRegistrationData;

/* ---- Entry and screen ---- */
/* fragment008: returns the main-menu state with the main menu queued; its arguments are not read. */
s32 Registration_Init(s32 unused0, intptr_t unused1);
RegistrationScreen* Registration_AllocScreen(void);
void Registration_InitScreen(RegistrationScreen* screen);
s32 Registration_UpdateFade(u8 fadeMode);
s32 Registration_RunFrame(u8 fadeMode);
void Registration_DrawScreen(RegistrationScreen* screen);
s32 Registration_UpdateScreen(RegistrationScreen* screen);
void Registration_FreeScreen(void);
/* The screen of the running overlay, null outside it. */
RegistrationScreen* Registration_CurrentScreen(void);

/* ---- Main menu ---- */
void Registration_InitMainMenu(MenuWindow* menu, s32 x, s32 y, s32 width, s32 height, const char* const* labels,
                               s32 labelCount, const char* const* descriptions, s32 descriptionLines,
                               const char* title);
void Registration_DrawMainMenu(MenuWindow* menu, s32 flags);
/* 0, item + 1 (1-3) or -1. */
s32 Registration_UpdateMainMenu(MenuWindow* menu);
void Registration_DrawMenuRow(s32 x, s32 y, void* label, s32 spare, s32 flags, void* width);

/* ---- Windows ---- */
void Registration_InitConfirmWindow(RegistrationConfirmWindow* confirm, s32 x, s32 y, const char* text);
void Registration_DrawConfirmWindow(RegistrationConfirmWindow* confirm);
/* 1 yes, -1 no or B, 0 pending. */
s32 Registration_UpdateConfirmWindow(RegistrationConfirmWindow* confirm);
void Registration_InitMessageWindow(RegistrationMessageWindow* message, s32 x, s32 y, const char* text);
void Registration_DrawMessageWindow(RegistrationMessageWindow* message);
s32 Registration_UpdateMessageWindow(RegistrationMessageWindow* message);

/* ---- Lists ---- */
void Registration_OpenRegisterList(RegistrationScreen* screen);
void Registration_OpenViewList(RegistrationScreen* screen);
void Registration_OpenDeleteList(RegistrationScreen* screen);
void Registration_InitTeamList(RegistrationTeamList* list, s32 x, s32 y, PointerList* teams, s32 mode);
void Registration_SetListMode(RegistrationTeamList* list, s32 mode);
void Registration_DrawTeamList(RegistrationTeamList* list);
/* -1 when the list is left, else 0. */
s32 Registration_UpdateTeamList(RegistrationTeamList* list);
void Registration_DrawCursorTeamRow(RegistrationTeamList* list);

/* ---- Rows and cells ---- */
void Registration_DrawTeamRow(s32 x, s32 y, void* team, s32 row, s32 flags, void* spare);
void Registration_DrawSpecies132MorphRow(s32 x, s32 y, const RegisteredTeam* team, s32 row, s32 revealTimer);
/* Cells shown as their creature for a reveal timer: 0 none, 1 all, else (timer - 2) / 15 up to the count. */
s32 Registration_RevealedCount(s32 revealTimer, s32 count);
void Registration_DrawTrainerPanel(s32 x, s32 y, s32 textFlags, const RegisteredTeam* team);
void Registration_DrawCrinCell(s32 x, s32 y, BattleCrin* crin, s32 iconId, s32 textFlags, RegistrationIconCache* cache);
void Registration_DrawRevealedCrinCell(s32 x, s32 y, BattleCrin* crin, s32 iconId, s32 textFlags,
                                       RegistrationIconCache* cache);
void Registration_DrawSpecies132Cell(s32 x, s32 y);
void Registration_FillTrainerPanel(s32 x, s32 y, const Color_RGBA8* colour);
void Registration_FillTeamPanel(s32 x, s32 y, const Color_RGBA8* colour);
void Registration_DrawRowBorders(s32 x, s32 y, const Color_RGBA8* colour);
void Registration_FillRowBackground(s32 x, s32 y, s32 height);
void Registration_ClearIconCacheSlots(s32* slots, s32 start, s32 count);
/* The icon slot of a cell's id. */
s32 Registration_IconSlotOf(const RegistrationIconCache* cache, s32 iconId);
/* The screen's icon renderer and its cache of the 24 cell ids (the cache works without a renderer). */
VorpIconRenderer* Registration_IconRenderer(void);
RegistrationIconCache* Registration_IconCache(void);

/* ---- Timers ---- */
void Registration_InitTimer(RegistrationTimer* timer, s32 steps);
void Registration_InitTimerFull(RegistrationTimer* timer, s32 steps);
s32 Registration_StepTimer(RegistrationTimer* timer);
s32 Registration_StepTimerDown(RegistrationTimer* timer);
s32 Registration_IsTimerDone(const RegistrationTimer* timer);
s32 Registration_IsTimerZero(const RegistrationTimer* timer);
s32 Registration_GetTimer(const RegistrationTimer* timer);

#ifdef __cplusplus
}

namespace RegistrationFragment {
// The overlay's state as a fresh load leaves it.
void Reset();
} // namespace RegistrationFragment
#endif

#endif
