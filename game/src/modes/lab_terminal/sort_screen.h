#ifndef GAME_LAB_SORT_SCREEN_H
#define GAME_LAB_SORT_SCREEN_H

/* The lab terminal's creature sort: single creatures move between 13 lists (the active cartridge's party, its 8
 * boxes and the console save's 4 boxes), are reordered, exchanged, viewed and released. The party is never
 * emptied and no creature goes into a full list. Game-state thread only. */

#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/ui/menu.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PC_SORT_LISTS 13
#define PC_SORT_PARTY 6
#define PC_SORT_BOX 30

enum { PC_SORT_ORGANIZE = 1, PC_SORT_SAVE_PROMPT = 2, PC_SORT_VIEW = 3, PC_SORT_RELEASE = 4 };

enum {
    PC_SORT_OP_GRID = 1,
    PC_SORT_OP_SOURCE = 2,
    PC_SORT_OP_TARGET = 3,
    PC_SORT_OP_PICK = 4,
    PC_SORT_OP_PLACE = 5,
    PC_SORT_OP_REORDER = 6,
    PC_SORT_OP_PARTNER = 7,
    PC_SORT_OP_MESSAGE_SOURCE = 10,
    PC_SORT_OP_MESSAGE_TARGET = 11
};

enum {
    PC_SORT_MOVE = 0,
    PC_SORT_BACK = 1,
    PC_SORT_EXCHANGE = 2,
    PC_SORT_REORDER = 3,
    PC_SORT_VIEW_OP = 4,
    PC_SORT_RELEASE_OP = 5
};

/* Menu row flags. */
#define PC_SORT_ROW_DISABLED 0x0001
#define PC_SORT_ROW_MARKED 0x0008
#define PC_SORT_ROW_EMPTY 0x0100
#define PC_SORT_ROW_LAST_CRIN 0x0200
#define PC_SORT_ROW_FULL 0x0400
#define PC_SORT_INSERT_GAP 0x0200

typedef struct PcSortMenuWindow {
    Window window;
    Menu menu;
    ByteMatrix names; /* rows point at the list names */
    void* nameItems[PC_SORT_LISTS];
    u16 itemFlags[PC_SORT_LISTS];
} PcSortMenuWindow;

typedef struct PcSortCrinList {
    ScrollList list;
    u16 itemFlags[PC_SORT_BOX];
    s32 x;
    s32 y;
} PcSortCrinList;

typedef struct PcSortOrganizeWindow {
    s32 state;
    Window window;
    WindowFrame footerFrame;
    ImageButton buttons[6]; /* move, back, exchange, reorder, view, release */
    ByteMatrix buttonTable;
    GridMenu operationMenu;
    u16 operationFlags[6];
    PcSortMenuWindow sourceBoxWindow;
    PcSortMenuWindow targetBoxWindow;
    s32 leftBox;
    s32 rightBox; /* -1: the empty party view */
    PcSortCrinList leftList;
    PcSortCrinList rightList;
    s32 swapIndex;
    ByteMatrix* boxTables;
    s32* dirty;
    ByteMatrix partyView;
    TextBox textBox;
} PcSortOrganizeWindow;

typedef struct PcSortScreen {
    s32 state;
    ModelLoadContext* iconFramebuffers;
    VorpModelPreview* crinRenderer;
    const char* title;
    PcSortOrganizeWindow organizeWindow;
    SavePrompt savePrompt;
    PcBoxConfirmWindow statusWindow;
    BattleCrin partyCrins[PC_SORT_PARTY];
    BattleCrin tobikBoxCrins[8][PC_SORT_BOX];
    BattleCrin tarvelBoxCrins[4][PC_SORT_BOX];
    ByteMatrix tables[PC_SORT_LISTS]; /* 0 party, 1-8 cartridge boxes, 9-12 console boxes */
    s32 dirty[PC_SORT_LISTS];
} PcSortScreen;

/* The screen's texts and its footer's move slots: the game's data. */
typedef struct PcSortTexts {
    const char* title;
    const char* listNames[PC_SORT_LISTS];
    const char* operationTitles[6];
    const char* sourcePrompts[6];
    const char* targetPrompts[6];
    const char* emptyList[6];
    const char* lastCrin;
    const char* listFull;
    const char* releaseQuestion;
    const char* noSpecies;
    const char* statLabels[4]; /* attack, defense, speed, special */
    const char* levelFormat;   /* one %s */
    const char* statFormat;    /* one %s */
    LabMoveSlot moveSlots[LAB_STATUS_MOVE_SLOTS];
} PcSortTexts;
extern PcSortTexts gPcSortTexts;

/* ---- Screen ---- */
/* Pushes "OTPC", sets up the preview and reads the 13 lists. */
void PcSort_Init(PcSortScreen* screen, const char* title);
/* The lists and the organize window alone (no renderers). */
void PcSort_InitRecords(PcSortScreen* screen, const char* title);
/* 1 to leave. */
s32 PcSort_UpdateScreen(PcSortScreen* screen);
void PcSort_DrawScreen(PcSortScreen* screen);
void PcSort_Free(PcSortScreen* screen);
s32 PcSort_HasUnsavedChanges(const PcSortScreen* screen);
/* 1 when everything that changed was saved; 0 after a failure, which is logged. */
s32 PcSort_SaveChanges(PcSortScreen* screen);
s32 PcSort_WriteDeck(s32 deckType, s32 port, s32 index, const ByteMatrix* table);
void PcSort_MarkListInCatalon(const ByteMatrix* table, s32 port);

/* ---- Organize window ---- */
void PcSort_InitOrganizeWindow(PcSortOrganizeWindow* win, s32 x, s32 y, ByteMatrix* tables, s32* dirty);
/* -1 to leave, 2 to view the creature under the left cursor, 3 to release it, else 0. */
s32 PcSort_UpdateOrganizeWindow(PcSortOrganizeWindow* win);
void PcSort_DrawOrganizeWindow(PcSortOrganizeWindow* win);
void PcSort_OpenBox(PcSortOrganizeWindow* win);
void PcSort_MoveSelectedCrin(PcSortOrganizeWindow* win);
void PcSort_SwapWithinList(PcSortOrganizeWindow* win);
void PcSort_SwapBetweenLists(PcSortOrganizeWindow* win);
void PcSort_ReleaseSelectedCrin(PcSortOrganizeWindow* win);
/* The creature under the left cursor, null for none. */
BattleCrin* PcSort_SelectedCrin(PcSortOrganizeWindow* win);
/* PC_SORT_OP_GRID when the left list may not give more (the party down to one, a box emptied), else PICK. */
s32 PcSort_StateAfterRemoval(const PcSortOrganizeWindow* win);

void PcSort_InitMenuWindow(PcSortMenuWindow* win, s32 x, s32 y, const char* const* names, s32 count, s32 cursor);
void PcSort_DrawMenu(PcSortMenuWindow* win);
s32 PcSort_UpdateMenuCursor(PcSortMenuWindow* win);
void PcSort_DisableEmptyBoxes(PcSortMenuWindow* win, const ByteMatrix* tables);
void PcSort_DisableIfSingleCrin(PcSortMenuWindow* win, const ByteMatrix* tables);
void PcSort_DisableFullBoxes(PcSortMenuWindow* win, const ByteMatrix* tables);
void PcSort_DisableRow(PcSortMenuWindow* win, s32 row);
void PcSort_InitCrinList(PcSortCrinList* list, s32 x, s32 y, ByteMatrix* table);
void PcSort_SetCrinList(PcSortCrinList* list, ByteMatrix* table);
void PcSort_DrawCrinList(PcSortCrinList* list, s32 flags);
s32 PcSort_UpdateCrinList(PcSortCrinList* list, s32 flags);
void PcSort_DrawMenuRow(s32 x, s32 y, void* text, s32 index, s32 flags, void* arg);
void PcSort_DrawCrinRow(s32 x, s32 y, void* crin, s32 index, s32 flags, void* arg);
void PcSort_DrawOperationButton(s32 x, s32 y, void* button, s32 index, s32 flags, void* arg);
void PcSort_DrawBoxTab(s32 x, s32 y, s32 flags, s32 list);
/* The footer by state: the operation's title, the source or target prompt, or the stats and moves of the creature
 * under the left cursor (the right one while an exchange partner is picked). */
void PcSort_DrawHelpText(PcSortOrganizeWindow* win);
/* A prompt in the footer's font and place. */
void PcSort_DrawSmallText(s32 x, s32 y, const char* text);
/* A creature's species, level, four stats and moves with their slot pictures, from the footer's corner (x, y). */
void PcSort_DrawCrinStats(s32 x, s32 y, const BattleCrin* crin);

#ifdef __cplusplus
}
#endif

#endif
