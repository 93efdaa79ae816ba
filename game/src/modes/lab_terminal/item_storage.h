#ifndef GAME_LAB_ITEM_STORAGE_H
#define GAME_LAB_ITEM_STORAGE_H

/* The lab terminal's item storage: items move between the bag of the active cartridge, its PC and the console item
 * box of the cartridge's trainer (one of four, each owned by a trainer id and a name). The organize window edits
 * the three tables; the screen loads them, finds or frees the trainer's console box and saves what changed, the
 * cartridge first, the console after it. Game-state thread only. */

#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/menu.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_ITEM_LISTS 3
#define LAB_ITEM_BAG_ROWS 20
#define LAB_ITEM_PC_ROWS 50
#define LAB_ITEM_CONSOLE_ROWS 100
#define LAB_ITEM_CONSOLE_BOXES 4
/* Six two-byte codes and the terminator, as the console save's name reader writes them. */
#define LAB_ITEM_TRAINER_NAME_BYTES 13

enum { LAB_LIST_BAG = 0, LAB_LIST_PC = 1, LAB_LIST_CONSOLE = 2 };

/* Screen states. */
enum {
    LAB_ITEM_ORGANIZE = 1,
    LAB_ITEM_SAVE_PROMPT = 2,
    LAB_ITEM_FIRST_CONFIRM = 3,
    LAB_ITEM_DELETE_LIST = 4,
    LAB_ITEM_SAVE_VIEW = 5,
    LAB_ITEM_SECOND_CONFIRM = 6
};

/* Organize window states. */
enum {
    LAB_ORG_BUTTONS = 1,
    LAB_ORG_SOURCE = 2,
    LAB_ORG_TARGET = 3,
    LAB_ORG_PICK = 4,
    LAB_ORG_PLACE = 5,
    LAB_ORG_PARTNER = 6,
    LAB_ORG_REORDER = 7,
    LAB_ORG_COUNT = 8,
    LAB_ORG_MESSAGE_SOURCE = 9,
    LAB_ORG_MESSAGE_TARGET = 10,
    LAB_ORG_MESSAGE_PICK = 11,
    LAB_ORG_MESSAGE_PARTNER = 12
};

enum { LAB_OP_MOVE = 0, LAB_OP_REORDER = 1, LAB_OP_EXCHANGE = 2, LAB_OP_BACK = 3 };

/* Row flags of the list-choice menus and item lists. */
#define LAB_ROW_DISABLED 0x0001
#define LAB_ROW_MARKED 0x0008
#define LAB_ROW_EMPTY 0x0100
#define LAB_LIST_INSERT_GAP 0x0200

typedef struct LabItemList {
    ScrollList list;
    u16 itemFlags[LAB_ITEM_CONSOLE_ROWS];
    s32 x;
    s32 y;
} LabItemList;

typedef struct LabItemMenuWindow {
    Window window;
    Menu menu;
    ByteMatrix names; /* rows point at the row texts */
    void* nameItems[LAB_ITEM_LISTS];
    u16 itemFlags[4];
} LabItemMenuWindow;

typedef struct LabItemOrganizeWindow {
    s32 state;
    Window window;
    WindowFrame footerFrame;
    ImageButton backButton;
    ImageButton moveButton;
    ImageButton reorderButton;
    ImageButton exchangeButton;
    ChoiceCursor operationCursor;
    LabItemMenuWindow sourceBoxWindow;
    LabItemMenuWindow targetBoxWindow;
    s32 leftBox;
    s32 rightBox; /* -1: the empty reorder view */
    const char* boxNames[LAB_ITEM_LISTS];
    s32 boxCount;
    LabItemList leftList;
    LabItemList rightList;
    s32 swapIndex;
    LabItemCountSelector countSelector;
    ByteMatrix* tables;
    s32* dirty;
    s32* gameBrelSlot;
    ByteMatrix reorderView;
    TextBox textBox;
    char consoleListName[48]; /* the console list's name with the player's */
} LabItemOrganizeWindow;

typedef struct LabItemSaveSlot {
    s32 present;
    s32 trainerId; /* 16 bits */
    u8 trainerName[LAB_ITEM_TRAINER_NAME_BYTES];
} LabItemSaveSlot;

typedef struct LabItemConfirmWindow {
    Window window;
    const char* text;
    LabeledButton yesButton;
    LabeledButton noButton;
    ChoiceCursor choice;
} LabItemConfirmWindow;

typedef struct LabItemDeleteDataWindow {
    Window window;
    WindowFrame footerFrame;
    Menu menu;
    ByteMatrix slotTable;
    u16 itemFlags[LAB_ITEM_CONSOLE_BOXES];
} LabItemDeleteDataWindow;

typedef struct LabItemSaveDataWindow {
    s32 state; /* 1 operation buttons, 2 browsing the items */
    Window window;
    WindowFrame footerFrame;
    ImageButton backButton;
    ImageButton viewButton;
    ImageButton discardButton;
    ChoiceCursor operationCursor; /* 0 discard, 1 view items, 2 back */
    LabItemList itemList;
    const LabItemSaveSlot* slot;
} LabItemSaveDataWindow;

typedef struct LabItemScreen {
    s32 state;
    LabItemOrganizeWindow organizeWindow;
    SavePrompt savePrompt;
    LabItemConfirmWindow confirmWindow;
    LabItemDeleteDataWindow deleteDataWindow;
    LabItemSaveDataWindow saveDataWindow;
    u8 bagItemRows[(LAB_ITEM_BAG_ROWS + 1) * LAB_ITEM_ROW_BYTES];
    u8 pcItemRows[(LAB_ITEM_PC_ROWS + 1) * LAB_ITEM_ROW_BYTES];
    u8 gameBrelItemRows[(LAB_ITEM_CONSOLE_ROWS + 2) * LAB_ITEM_ROW_BYTES];
    ByteMatrix itemTables[LAB_ITEM_LISTS];
    s32 dirty[LAB_ITEM_LISTS];
    s32 gameBrelSlot; /* the console item box of table 2, -1 none */
    s32 deleteSlot;   /* the slot chosen in the delete-data list */
    LabItemSaveSlot saveSlots[LAB_ITEM_CONSOLE_BOXES];
} LabItemScreen;

/* The screens' texts and colours: the game's data. */
typedef struct LabItemTexts {
    const char* organizeTitle;
    const char* listNames[LAB_ITEM_LISTS];
    const char* consoleListFormat; /* with the player's name */
    const char* operationTitles[4];
    const char* sourcePrompts[3];
    const char* targetPrompts[3];
    const char* emptySource[3];
    const char* emptyTarget; /* exchange */
    const char* noRoom;
    const char* consoleBoxRefused;
    const char* firstConfirmTitle;
    const char* firstConfirmText;
    const char* secondConfirmTitle;
    const char* secondConfirmText;
    const char* yes;
    const char* no;
    const char* deleteTitle;
    const char* deleteFooter;
    const char* saveDataHelp[3];
    const char* trainerNameFormat;
    const char* trainerIdFormat;
    const char* quantityFormat;
} LabItemTexts;
extern LabItemTexts gLabItemTexts;

/* ---- Screen ---- */
void LabItem_Init(LabItemScreen* screen);
/* 1 when the screen is to be left. */
s32 LabItem_UpdateScreen(LabItemScreen* screen);
void LabItem_DrawScreen(LabItemScreen* screen);
s32 LabItem_HasUnsavedChanges(const LabItemScreen* screen);
/* 1 when everything that changed was saved; 0 after a failure, which is logged. */
s32 LabItem_SaveChanges(LabItemScreen* screen);

/* ---- Decks and owners ---- */
/* Fills table (up to its capacity) from a deck; an unopenable deck reads as empty. 1 when read, else 0. */
s32 LabItem_ReadDeckEntries(s32 deckType, s32 port, s32 index, ByteMatrix* table);
/* Rewrites a deck from table; trainerId -1 keeps the owner. 1 when written, 0 when the deck could not be opened. */
s32 LabItem_WriteDeckBack(s32 deckType, s32 port, s32 index, const ByteMatrix* table, const u8* firstName,
                          const u8* trainerName, s32 trainerId);
void LabItem_LoadGameBrelBoxSlots(LabItemSaveSlot* slots);
/* The trainer's own box (equal id and byte-equal name), else the first free one, else -1. */
s32 LabItem_FindOrAllocateGameBrelBoxSlot(const LabItemSaveSlot* slots, s32 trainerId, const u8* trainerName);

/* ---- Windows around the organize window ---- */
void LabItem_InitConfirmWindow(LabItemConfirmWindow* win, s32 x, s32 y, const char* title, const char* text);
void LabItem_DrawConfirmWindow(LabItemConfirmWindow* win);
s32 LabItem_UpdateConfirmWindow(LabItemConfirmWindow* win);
void LabItem_InitDeleteDataWindow(LabItemDeleteDataWindow* win, s32 x, s32 y, LabItemSaveSlot* slots);
void LabItem_DrawDeleteDataWindow(LabItemDeleteDataWindow* win);
s32 LabItem_UpdateDeleteDataCursor(LabItemDeleteDataWindow* win);
void LabItem_DrawTrainerInfo(s32 x, s32 y, void* slot, s32 index, s32 flags, void* arg);
void LabItem_InitSaveDataWindow(LabItemSaveDataWindow* win, s32 x, s32 y, const LabItemSaveSlot* slot,
                                ByteMatrix* items);
void LabItem_DrawSaveDataWindow(LabItemSaveDataWindow* win);
void LabItem_DrawSaveDataOwner(s32 x, s32 y, const LabItemSaveSlot* slot, s32 flags);
void LabItem_DrawSaveDataHelpText(LabItemSaveDataWindow* win);
s32 LabItem_UpdateSaveDataWindow(LabItemSaveDataWindow* win);

/* ---- Organize window ---- */
void LabItem_InitOrganizeWindow(LabItemOrganizeWindow* win, s32 x, s32 y, ByteMatrix* tables, s32* dirty,
                                s32* gameBrelSlot);
/* -1 to leave, 1 when the console box was chosen as target without one assigned, else 0. */
s32 LabItem_UpdateOrganizeWindow(LabItemOrganizeWindow* win);
void LabItem_DrawOrganizeWindow(LabItemOrganizeWindow* win);
void LabItem_OpenTargetList(LabItemOrganizeWindow* win);
void LabItem_MoveSelectedItem(LabItemOrganizeWindow* win);
void LabItem_SwapBetweenLists(LabItemOrganizeWindow* win);
void LabItem_SwapWithinList(LabItemOrganizeWindow* win);
void LabItem_InitItemList(LabItemList* list, s32 x, s32 y, ByteMatrix* table);
void LabItem_SetItemList(LabItemList* list, ByteMatrix* table);
void LabItem_DrawItemList(LabItemList* list, s32 flags);
/* 1 on A, -1 on B; with LAB_LIST_INSERT_GAP the cursor may stop after the last row. */
s32 LabItem_UpdateItemList(LabItemList* list, s32 flags);
void LabItem_InitMenuWindow(LabItemMenuWindow* win, s32 x, s32 y, const char** names, s32 count, s32 cursor);
void LabItem_DrawMenu(LabItemMenuWindow* win);
/* Row + 1 on A, -1 on B, else 0. */
s32 LabItem_UpdateMenuCursor(LabItemMenuWindow* win);
void LabItem_DisableEmptyLists(LabItemMenuWindow* win, const ByteMatrix* tables);
void LabItem_DisableRow(LabItemMenuWindow* win, s32 row);
void LabItem_DrawListTab(LabItemOrganizeWindow* win, s32 x, s32 y, s32 flags, s32 list);
void LabItem_DrawTitleText(s32 x, s32 y, const char* text, const Color_RGBA8* colours);
void LabItem_DrawCenteredText(s32 x, s32 y, const char* text);
void LabItem_DrawSmallText(s32 x, s32 y, const char* text);
void LabItem_DrawHelpText(LabItemOrganizeWindow* win);
void LabItem_DrawMenuRow(s32 x, s32 y, void* text, s32 index, s32 flags, void* arg);
void LabItem_DrawItemCountRow(s32 x, s32 y, void* row, s32 index, s32 flags, void* arg);
/* Formats a list name with a name into buffer and records the text for the port's translation; returns its length. */
s32 LabItem_NoteFormatted(char* buffer, s32 capacity, const char* format, const char* name);

#ifdef __cplusplus
}
#endif

#endif
