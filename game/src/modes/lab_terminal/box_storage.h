#ifndef GAME_LAB_BOX_STORAGE_H
#define GAME_LAB_BOX_STORAGE_H

/* The lab terminal's box storage: whole boxes of up to 30 creatures move between the eight boxes of the active
 * cartridge and the four of the console save, the cartridge's boxes are reordered, a cartridge box is exchanged
 * with a console box, and any box can be viewed, down to one creature's status. Operations exchange which box an
 * entry points to; the storage never moves. Game-state thread only. */

#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PC_BOX_CRINS 30
#define PC_BOX_TOBIK_BOXES 8
#define PC_BOX_TARVEL_BOXES 4
#define PC_BOX_ALL_BOXES (PC_BOX_TOBIK_BOXES + PC_BOX_TARVEL_BOXES)

/* Screen states. */
enum { PC_BOX_OPERATIONS = 1, PC_BOX_CONTENTS = 2, PC_BOX_STATUS = 3, PC_BOX_SAVE_PROMPT = 4 };

/* Operation window states. */
enum {
    PC_BOX_OP_BUTTONS = 1,
    PC_BOX_OP_SOURCE = 2,
    PC_BOX_OP_MOVE_TARGET = 3,
    PC_BOX_OP_EXCHANGE_TARGET = 4,
    PC_BOX_OP_REORDER = 5,
    PC_BOX_OP_VIEW = 6,
    PC_BOX_OP_MESSAGE = 7
};

enum {
    PC_BOX_TO_CONSOLE = 0,
    PC_BOX_TO_CARTRIDGE = 1,
    PC_BOX_REORDER = 2,
    PC_BOX_EXCHANGE = 3,
    PC_BOX_VIEW = 4,
    PC_BOX_BACK = 5
};

typedef struct PcBoxStorage {
    BattleCrin crins[PC_BOX_CRINS];
    s32 count;
} PcBoxStorage;

typedef struct LabPCBoxEntry {
    PcBoxStorage* box;
    s32 dirty;
} LabPCBoxEntry;

typedef struct PcBoxOperationWindow {
    s32 state;
    Window window;
    WindowFrame footerFrame;
    ImageButton backButton;
    ImageButton moveToTobikButton;
    ImageButton moveToQZXButton;
    ImageButton reorderButton;
    ImageButton exchangeButton;
    ImageButton viewButton;
    ChoiceCursor operationCursor;
    ChoiceCursor boxCursor; /* 0-7 cartridge, 8-11 console */
    Menu tobikBoxMenu;
    Menu tarvelBoxMenu;
    u16 tobikBoxFlags[8];
    u16 tarvelBoxFlags[8];
    Menu* sourceMenu;
    Menu* targetMenu;
    TextBox textBox;
    s32 swapIndex;
} PcBoxOperationWindow;

typedef struct PcBoxListWindow {
    Window window;
    GridMenu menu;
    u16 itemFlags[PC_BOX_CRINS];
    VorpIconRenderer* iconRenderer;
    ByteMatrix crins;
    char title[48];
} PcBoxListWindow;

typedef struct PcBoxScreen {
    s32 state;
    PcBoxOperationWindow operationWindow;
    SavePrompt savePrompt;
    PcBoxListWindow listWindow;
    PcBoxConfirmWindow statusWindow;
    PcBoxStorage tobikBoxes[PC_BOX_TOBIK_BOXES];
    PcBoxStorage tarvelBoxes[PC_BOX_TARVEL_BOXES];
    LabPCBoxEntry tobikBoxEntries[PC_BOX_TOBIK_BOXES];
    LabPCBoxEntry tarvelBoxEntries[PC_BOX_TARVEL_BOXES];
    ByteMatrix tobikBoxTable;
    ByteMatrix tarvelBoxTable;
    ModelLoadContext* iconFramebuffers;
    VorpModelPreview* crinRenderer;
    VorpIconRenderer* iconRenderer;
} PcBoxScreen;

/* The screen's texts: the game's data. */
typedef struct PcBoxTexts {
    const char* title;
    const char* operationTitles[6];
    const char* nothingToDo[5]; /* per operation: no box to start from */
    const char* noEmptyBox;
    const char* kindNames[2];     /* cartridge, console */
    const char* boxNumber;        /* its last byte becomes the box number */
    const char* countFormat;      /* with the count and the capacity, one %s each */
    const char* storageLabels[2]; /* cartridge, console */
} PcBoxTexts;
extern PcBoxTexts gPcBoxTexts;

/* ---- Screen ---- */
/* Pushes "PBOX", sets up the renderers and reads the boxes. */
void PcBox_Init(PcBoxScreen* screen);
/* The boxes, entries and operation window alone (no renderers). */
void PcBox_InitRecords(PcBoxScreen* screen);
/* 1 to leave. */
s32 PcBox_UpdateScreen(PcBoxScreen* screen);
void PcBox_DrawScreen(PcBoxScreen* screen);
void PcBox_Free(PcBoxScreen* screen);
s32 PcBox_HasUnsavedChanges(const PcBoxScreen* screen);
/* 1 when everything that changed was saved; 0 after a failure, which is logged. */
s32 PcBox_SaveChanges(PcBoxScreen* screen);

/* ---- Decks ---- */
s32 PcBox_ReadBoxes(PcBoxStorage* boxes, s32 deckType, s32 port, s32 count);
s32 LabPC_WriteBoxEntries(s32 deckType, s32 port, s32 index, PcBoxStorage* box);
void PcBox_MarkBoxInCatalon(const PcBoxStorage* box, s32 port);
s32 LabPC_NoEmptyBoxAvailable(const ByteMatrix* table);
s32 LabPC_AllBoxesEmpty(const ByteMatrix* table);

/* ---- Operation window ---- */
void PcBox_InitOperationWindow(PcBoxOperationWindow* win, s32 x, s32 y, ByteMatrix* tobikTable,
                               ByteMatrix* tarvelTable);
/* -1 to leave, 2 to view the source menu's box, else 0. */
s32 PcBox_UpdateOperationWindow(PcBoxOperationWindow* win);
void PcBox_DrawOperationWindow(PcBoxOperationWindow* win);
/* 1 on A, -1 on B, else 0 (disabled rows skipped). */
s32 PcBox_UpdateSimpleCursor(Menu* menu);
void PcBox_SwapSelectedEntries(PcBoxOperationWindow* win);
void PcBox_SwapEntriesInList(PcBoxOperationWindow* win);
/* Each returns the first enabled row, -1 when none. */
s32 PcBox_DisableEmptyBoxes(Menu* menu);
s32 PcBox_DisableNonEmptyBoxes(Menu* menu);
void PcBox_SetActiveLists(PcBoxOperationWindow* win, Menu* source, Menu* target);
void PcBox_StepViewCursorSkipEmpty(PcBoxOperationWindow* win, s32 dpad);

/* ---- Rows ---- */
void PcBox_DrawTobikBoxRow(s32 x, s32 y, void* entry, s32 index, s32 flags, void* arg);
void PcBox_DrawTarvelBoxRow(s32 x, s32 y, void* entry, s32 index, s32 flags, void* arg);
void PcBox_DrawStorageLabel(s32 x, s32 y, s32 flags, s32 kind);

/* ---- Box contents ---- */
void PcBox_InitListWindow(PcBoxListWindow* win, s32 x, s32 y, PcBoxStorage* box, VorpIconRenderer* renderer,
                          s32 isTarvel, s32 boxIndex);
void PcBox_DrawList(PcBoxListWindow* win, s32 flags);
/* Cursor + 1 on A, -1 on B, else 0. */
s32 PcBox_UpdateListCursor(PcBoxListWindow* win);
void PcBox_DrawListCell(s32 x, s32 y, void* crin, s32 index, s32 flags, void* renderer);

#ifdef __cplusplus
}
#endif

#endif
