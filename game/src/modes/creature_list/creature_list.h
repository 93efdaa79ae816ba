#ifndef GAME_CREATURE_LIST_H
#define GAME_CREATURE_LIST_H

/* The creature list (main-menu item 2): every creature of the active cartridge's party and boxes and of the
 * console's boxes as one table that can be filtered, sorted and browsed; creatures move between sources and boxes,
 * and vitamins, Level Candy, Move Boost and discs from the three item stores are used on them. Everything works on
 * copies loaded when the screen opens; nothing is written until the user leaves and agrees to save.
 * Game-state thread only. */

#include "game/modes/creature_list/creature_menu.h"
#include "game/modes/creature_list/filter_windows.h"
#include "game/modes/creature_list/item_use.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/ui/menu.h"
#include "game/ui/scroll_list.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Sizes ---- */
#define LAB_PC_SOURCES 3
#define LAB_PC_PARTY_SLOTS 6
#define LAB_PC_BOX_SLOTS 30
#define LAB_PC_TOBIK_BOXES 8
#define LAB_PC_CART_BOXES 4 /* the console's own boxes */
#define LAB_PC_MAX_CRINS (LAB_PC_PARTY_SLOTS + (LAB_PC_TOBIK_BOXES + LAB_PC_CART_BOXES) * LAB_PC_BOX_SLOTS)
#define LAB_PC_LIST_ROWS 466
#define LAB_PC_ITEM_DECKS 3
#define LAB_PC_BAG_ROWS 20
#define LAB_PC_PC_ITEM_ROWS 50
#define LAB_PC_CART_ITEM_ROWS 100
#define LAB_PC_USABLE_ITEMS 170
#define LAB_PC_LABEL_BYTES 16
#define LAB_PC_TEXT_BYTES 64
#define LAB_PC_POPUPS 3
#define LAB_PC_VISIBLE_ROWS 14
#define LAB_PC_COLUMNS 16

/* Source order: also the location-name kind. */
enum { LAB_PC_SOURCE_PARTY = 0, LAB_PC_SOURCE_TOBIK = 1, LAB_PC_SOURCE_CART = 2 };

/* Item decks in deck order. */
enum { LAB_PC_DECK_BAG = 0, LAB_PC_DECK_PC = 1, LAB_PC_DECK_CART = 2 };

/* What changed, as the save on exit gathers it. */
#define LAB_PC_SAVE_TOBIK_BOXES 0x01
#define LAB_PC_SAVE_TOBIK_ITEMS 0x02
#define LAB_PC_SAVE_CART_BOXES 0x10
#define LAB_PC_SAVE_CART_ITEMS 0x20

/* Filter flags, applied in this order. */
#define LAB_PC_FILTER_LEVEL 0x01
#define LAB_PC_FILTER_TYPES 0x02
#define LAB_PC_FILTER_MOVES 0x04
#define LAB_PC_FILTER_SPECIES 0x08
#define LAB_PC_FILTER_SAME_TYPES 0x10
#define LAB_PC_FILTER_CUP 0x20
#define LAB_PC_SORT_KEYS 18

/* Outer states of the screen. */
enum { LAB_PC_LIST = 0, LAB_PC_SAVE_PROMPT = 1, LAB_PC_ITEM_WINDOW = 2, LAB_PC_MESSAGE = 3 };

/* Inner states of the list window. */
enum {
    LAB_PC_BROWSE = 0,
    LAB_PC_SOURCE_SELECT = 1,
    LAB_PC_SORT_MENU = 2,
    LAB_PC_COLUMN_MENU = 3,
    LAB_PC_LEVEL_FILTER = 4,
    LAB_PC_TYPE_FILTER = 5,
    LAB_PC_MOVE_FILTER = 6,
    LAB_PC_CRIN_MENU = 7,
    LAB_PC_DESTINATION_MENU = 8,
    LAB_PC_TOBIK_BOX_MENU = 9,
    LAB_PC_CART_BOX_MENU = 10,
    LAB_PC_REFUSED_MOVE = 11,
    LAB_PC_REFUSED_ITEM = 12
};

/* What the list's update hands the outer screen. */
enum { LAB_PC_LIST_STAY = 0, LAB_PC_LIST_LEAVE = 1, LAB_PC_LIST_USE_ITEM = 2, LAB_PC_LIST_MOVED = 3 };

/* Row flags of the source and box selection. */
#define LAB_PC_ROW_CHECKED 0x0008
#define LAB_PC_ROW_EMPTY 0x0100

/* ---- Records ---- */
struct LabPCSource;
struct LabPCBox;

/* The result a move or an item use fills and the message window shows. */
typedef union LabItemResultValue {
    s32 number;       /* kind 0 */
    const char* text; /* kind 1 */
} LabItemResultValue;

typedef struct LabItemResult {
    const char* title;
    s32 kind; /* 0 two numbers, 1 two texts */
    LabItemResultValue left;
    LabItemResultValue right;
} LabItemResult;

/* One creature in its box. */
typedef struct LabPCEntry {
    struct LabPCBox* box;
    s32 slot; /* index within the box's entries */
    BattleCrin crin;
} LabPCEntry;

typedef struct LabPCBox {
    struct LabPCSource* source;
    s32 index;           /* within the source, from 0 */
    s32 available;       /* may take creatures */
    s32 checked;         /* shown in the list */
    s32 changed;         /* differs from storage; written on save */
    PointerList entries; /* LabPCEntry pointers in slot order, capacity the source's slotCapacity */
} LabPCBox;

typedef struct LabPCSource {
    const char* name;
    s32 deckKind;     /* DECK_TOBIK_PARTY, DECK_TOBIK_BOX, DECK_CONSOLE_BOX */
    s32 port;         /* 0 for the console */
    s32 order;        /* LAB_PC_SOURCE_* */
    ByteMatrix boxes; /* rows of LabPCBox */
    s32 slotCapacity;
} LabPCSource;

/* A view of one item store: (item id, quantity) rows. */
typedef struct LabItemDeck {
    u8 deckKind; /* DECK_TOBIK_BAG, DECK_TOBIK_PC_ITEMS, DECK_CONSOLE_ITEMS */
    u8 port;
    u8 index; /* the record: 0 for the cartridge stores, the matched console item box 0-3 */
    s32 present;
    s32 dirty;
    ByteMatrix items;
} LabItemDeck;

typedef struct LabBoxListWindow {
    WindowFrame frame;
    Menu menu; /* over a source's boxes */
} LabBoxListWindow;

typedef struct LabSourceSelectWindow {
    s32 openBoxList; /* 0 none, 1 cartridge boxes, 2 console boxes */
    Window window;
    WindowFrame textFrame;
    WindowFrame listFrame;
    Menu menu; /* over the source matrix */
    LabeledButton okButton;
    ChoiceCursor cursor; /* 0-2 the sources, 3 OK */
    LabBoxListWindow tobikBoxes;
    LabBoxListWindow cartBoxes;
    ByteMatrix* sourceMatrix;
    u16 itemFlags[4];
    u16 tobikBoxFlags[LAB_PC_TOBIK_BOXES];
    u16 cartBoxFlags[LAB_PC_CART_BOXES];
} LabSourceSelectWindow;

/* The list window and everything it works on. */
typedef struct LabPCListScreen {
    /* the list window */
    Window window;
    WindowFrame listFrame;
    WindowFrame headerFrame;
    s32 state; /* LAB_PC_BROWSE ... */
    s32 focus; /* 0 rows, 1 a column header, 2 the exit cell or the species header */
    ScrollList list;
    u16 rowFlags[LAB_PC_LIST_ROWS];
    s32 page;
    const s32* columnWidths;    /* 16 */
    const s32* pageColumnStart; /* 4 */
    ChoiceCursor headerCursor;
    s32 hasChanges;
    TextBox textBox;
    LabItemResult* msg;

    /* sources, boxes and entries */
    LabPCSource sources[LAB_PC_SOURCES];
    ByteMatrix sourceMatrix;
    LabPCBox partyBox[1];
    LabPCBox tobikBoxes[LAB_PC_TOBIK_BOXES];
    LabPCBox cartBoxes[LAB_PC_CART_BOXES];
    LabPCEntry partyEntries[LAB_PC_PARTY_SLOTS];
    LabPCEntry tobikEntries[LAB_PC_TOBIK_BOXES * LAB_PC_BOX_SLOTS];
    LabPCEntry cartEntries[LAB_PC_CART_BOXES * LAB_PC_BOX_SLOTS];
    void* partySlots[LAB_PC_PARTY_SLOTS];
    void* tobikSlots[LAB_PC_TOBIK_BOXES * LAB_PC_BOX_SLOTS];
    void* cartSlots[LAB_PC_CART_BOXES * LAB_PC_BOX_SLOTS];
    void* rowBuffer[LAB_PC_LIST_ROWS];
    PointerList rows; /* every entry of the checked boxes */
    void* filteredRowBuffer[LAB_PC_LIST_ROWS];
    PointerList filteredRows;
    /* the same two buffers as the scroll list reads them (rows of one pointer) */
    ByteMatrix rowTable;
    ByteMatrix filteredRowTable;

    /* item decks */
    LabItemDeck itemDecks[LAB_PC_ITEM_DECKS];
    u8 bagItems[LAB_PC_BAG_ROWS * 2];
    u8 pcItems[LAB_PC_PC_ITEM_ROWS * 2];
    u8 cartItems[LAB_PC_CART_ITEM_ROWS * 2];

    /* filters and sort */
    s32 sortKey;
    s32 activeFilters;
    u8 levelFilterMin;
    u8 levelFilterMax;
    s32 levelRangeReversed;
    LabTypeFilter typeFilter;
    LabMoveFilter moveFilter;
    s32 speciesFilter;
    s32 sameTypeFilterCount;
    u8 sameTypeFilterTypes[2];

    /* popups and windows over the list */
    LabPopupMenu popup;     /* sort menu, column menus, creature menu */
    LabPopupMenu subPopup;  /* destination menu */
    LabPopupMenu subPopup2; /* box menu */
    u16 popupItemFlags[LAB_PC_POPUPS][LAB_POPUP_MAX_ENTRIES];
    LabSourceSelectWindow sourceSelect;
    LabLevelInputWindow levelWindow;
    LabTypeFilterWindow typeWindow;
    LabMoveFilterWindow moveWindow;

    /* usable items of the creature under the cursor */
    LabUsableItem usableItems[LAB_PC_USABLE_ITEMS];
    void* usableItemPtrs[LAB_PC_USABLE_ITEMS];
    PointerList usableItemList;
    ByteMatrix usableItemRows; /* the same pointers as the item window's list reads them */
    u16 usableItemFlags[LAB_PC_USABLE_ITEMS];

    /* texts built at run time */
    char locationLabels[2][LAB_PC_LABEL_BYTES]; /* a move's old and new location */
    char crinMenuTexts[2][LAB_PC_TEXT_BYTES];   /* same species, same types */
    char resultTitle[LAB_PC_TEXT_BYTES];        /* Move Boost's result title */
} LabPCListScreen;

typedef struct LabPCList {
    s32 state; /* LAB_PC_LIST ... */
    LabPCListScreen listScreen;
    SavePrompt savePrompt;
    LabItemWindow itemWindow;
    LabMessageWindow messageWindow;
    LabItemResult message;
} LabPCList;

/* The screen's own texts: the game's data (empty without it). */
typedef struct LabPCListTexts {
    const char* label;             /* the summary bar's label */
    const char* sourceNames[3];    /* party, cartridge boxes, console boxes */
    const char* moveTitle;         /* the move result's title */
    const char* tobikAbbrev;       /* two fullwidth characters, EUC-JP */
    const char* cartAbbrev;        /* two fullwidth characters, EUC-JP */
    const char* selectInstruction; /* source selection */
    const char* selectOk;
    const char* boxLabelFormat;     /* with the box number */
    const char* crinMenuSpecies[2]; /* suffixes: filter off, on */
    const char* crinMenuTypesPrefix;
    const char* crinMenuTypes[2]; /* suffixes: filter off, on */
    const char* crinMenuMove;
    const char* crinMenuUseItem;
    const char* destinationTitle;
    const char* tobikBoxLabels[LAB_PC_TOBIK_BOXES];
    const char* cartBoxLabels[LAB_PC_CART_BOXES];
    const char* lastPartyCrin; /* refusal */
    const char* noUsableItem;  /* refusal */
} LabPCListTexts;
extern LabPCListTexts gLabPCListTexts;
/* The screen background, packed RGBA: the game's data. */
extern u32 sLabPCListBackgroundColor;
/* ROM ranges of the shared menu graphics (segment 1) and the screen's own (segment 4); empty: not loaded. */
extern uintptr_t gLabPCListAssets[2][2];

/* ---- Screen, frame loop and saving (creature_list_screen.cpp) ---- */
/* The overlay entry; both arguments are ignored. Returns the main menu's game state. */
s32 LabPCList_Init(s32 arg, intptr_t context);
void LabPCList_Setup(void);
void LabPCList_InitScreen(LabPCList* list);
s32 LabPCList_RunFrame(u8 fadeMode);
/* One fade frame: in from level 0 to 7, out from 7 to 0; always 0. */
s32 LabPCList_UpdateFade(u8 fadeMode);
s32 LabPCList_FadeLevel(void);
void LabPCList_DrawScreen(LabPCList* list);
/* Nonzero ends the screen. */
s32 LabPCList_UpdateScreen(LabPCList* list);
void LabPCList_DrawBackground(void);
s32 LabPCList_GetChangedSaveFlags(const LabPCListScreen* screen);
/* 1 when everything that changed was written; 0 after a failure, which is logged. */
s32 LabPCList_SaveChanges(LabPCListScreen* screen);
/* The active cartridge-link port (-1 none) and its summary. */
s32 LabPCList_GetPort(void);
const TobikSaveSummary* LabPCList_GetPortSummary(void);
/* Reads the active port and builds its summary (the first step of the set-up). */
void LabPCList_ReadActivePort(void);
/* The overlay's data as every load starts it: fade level 0, no port, the records cleared. */
void LabPCList_ResetOverlay(void);
/* The one instance, for tests. */
LabPCList* LabPCList_Get(void);

/* ---- Sources, boxes and item decks (creature_list_sources.cpp) ---- */
void LabPCList_InitSources(LabPCListScreen* screen);
void LabPCList_InitSourceBoxes(LabPCSource* source, void** slotPointers, LabPCEntry* entryBuffer, s32 slotCapacity);
void LabPCList_LoadAllBoxes(ByteMatrix* sourceMatrix);
void LabPCList_FlattenEntries(PointerList* rows, const ByteMatrix* sourceMatrix);
/* Writes the changed boxes of the sides (LAB_PC_SAVE_* bits: cartridge or console); 1 when every one was written.
 * Console boxes are written pending until the console records are committed. */
s32 LabPCList_SaveDirtyBoxes(ByteMatrix* sourceMatrix, s32 sides);
void LabPCList_InitDeckCategories(LabItemDeck* decks, u8* bagBuffer, u8* pcBuffer, u8* cartBuffer);
void LabPCList_ReadDeckCategory(LabItemDeck* deck);
/* 1 when written. */
s32 LabPCList_WriteDeckCategory(LabItemDeck* deck);
void LabPCList_LoadItemDecks(LabPCListScreen* screen);
/* The same for the dirty item decks, in deck order. */
s32 LabPCList_SaveDirtyItemDecks(LabPCListScreen* screen, s32 sides);
void LabPCList_MoveCrinTo(LabPCListScreen* screen, LabPCEntry* entry, s32 sourceIndex, s32 boxIndex,
                          LabItemResult* result);
void LabPCList_ReindexBoxSlots(LabPCBox* box);
/* buffer holds LAB_PC_LABEL_BYTES. */
void LabPCList_FormatLocationName(char* buffer, s32 kind, s32 box);
LabPCSource* LabPCList_GetSource(const ByteMatrix* sourceMatrix, s32 i);
LabPCBox* LabPCList_GetBox(const LabPCSource* source, s32 i);

/* ---- Source and box selection (source_select.cpp) ---- */
/* Its pictures and colours: the game's data; a picture without pixels draws nothing. */
typedef struct LabSourceSelectData {
    UiImage checked;
    UiImage unchecked;
    UiImage arrow; /* 11 x 18 */
    Color_RGBA8 textColors[2];
} LabSourceSelectData;
extern LabSourceSelectData gLabSourceSelectData;

void LabSourceSelect_Init(LabSourceSelectWindow* window, s32 x, s32 y, ByteMatrix* sourceMatrix,
                          const Color_RGBA8* colour);
/* 0 stay, 1 OK (the checks were written to the boxes), -1 cancelled. */
s32 LabSourceSelect_Update(LabSourceSelectWindow* window);
void LabSourceSelect_Draw(LabSourceSelectWindow* window, s32 flags);
void LabSourceSelect_DrawRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
/* Source rows: LAB_PC_ROW_EMPTY when none of its boxes holds a creature, LAB_PC_ROW_CHECKED when any is checked. */
s32 LabSourceSelect_GetSourceFlags(const LabPCSource* source);
void LabSourceSelect_UpdateItemFlags(LabSourceSelectWindow* window);
/* The row of the list's source is checked when any of the list's rows is. */
void LabSourceSelect_SyncSourceCheck(LabSourceSelectWindow* window, LabBoxListWindow* list);
/* The first box of the row's source takes the row's check. */
void LabSourceSelect_ApplyCheck(LabSourceSelectWindow* window, s32 row);
/* Inner state 1 of the list. */
void LabPCList_UpdateSourceSelect(LabPCListScreen* screen);
void LabPCList_UnusedStub1(void);
/* Box lists: rows over a source's boxes. */
void LabBoxList_Init(LabBoxListWindow* list, s32 x, s32 y, ByteMatrix* boxes, u16* flags, const Color_RGBA8* colour);
/* 2 when D-pad left closes it, 1 when A toggled a box, -1 on B, else 0. */
s32 LabBoxList_Update(LabBoxListWindow* list);
void LabBoxList_Draw(LabBoxListWindow* list, s32 flags);
void LabBoxList_DrawBoxName(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
void LabBoxList_UpdateItemFlags(LabBoxListWindow* list);
void LabBoxList_SetAllChecked(LabBoxListWindow* list, s32 on);
/* Each box's checked = its row's LAB_PC_ROW_CHECKED. */
void LabBoxList_ApplyChecks(LabBoxListWindow* list);
s32 LabBoxList_GetBoxFlags(const LabPCBox* box);

/* ---- Creature menu, popups and moves (creature_menu.cpp) ---- */
/* Opens the creature menu on the creature under the list cursor (inner state 7). */
void LabPCList_FormatGatherPrompt(LabPCListScreen* screen);
/* LAB_PC_LIST_USE_ITEM when an item is to be used, else 0. */
s32 LabPCList_UpdateCrinMenu(LabPCListScreen* screen);
/* Each LAB_PC_LIST_MOVED after a move, else 0. */
s32 LabPCList_UpdateDestinationMenu(LabPCListScreen* screen);
s32 LabPCList_UpdateTobikBoxMenu(LabPCListScreen* screen);
s32 LabPCList_UpdateTarvelBoxMenu(LabPCListScreen* screen);
s32 LabPCList_IsLastPartyCrin(const LabPCEntry* entry);
void LabPCList_OpenDestinationMenu(LabPCListScreen* screen, LabPCEntry* entry);
/* Disable (MENU_ITEM_DISABLED) each box that is unavailable, full or the creature's own; each source none of whose
 * boxes could take the creature. */
void LabPCList_DisableUnavailableBoxes(Menu* menu, const LabPCEntry* entry, const LabPCSource* source);
void LabPCList_DisableUnavailableSources(Menu* menu, const LabPCEntry* entry, const ByteMatrix* sourceMatrix);
/* Flattens and rebuilds the shown list after a move or an item use, the cursor on the same index at the same row of
 * the view. */
void LabPCList_RefreshKeepingCursor(LabPCListScreen* screen);
/* The creature under the list cursor, null for none. */
LabPCEntry* LabPCList_GetCursorEntry(LabPCListScreen* screen);

/* ---- list window, filters and sorts (L2: creature_list_window.cpp, creature_list_columns.cpp,
 * creature_list_filters.cpp) ---- */
void LabPCList_InitListWindow(LabPCListScreen* screen, s32 x, s32 y, LabItemResult* msg);
/* LAB_PC_LIST_* */
s32 LabPCList_UpdateList(LabPCListScreen* screen);
void LabPCList_DrawListScreen(LabPCListScreen* screen);
void LabPCList_ApplyFiltersAndSort(LabPCListScreen* screen);
void LabPCList_ResetFilterState(LabPCListScreen* screen);
s32 LabPCList_ToggleFilterFlag(LabPCListScreen* screen, s32 flag);

/* ---- filter windows and item use (L3: filter_windows.cpp, item_use.cpp) ---- */
void LabPCList_BuildUsableItemList(PointerList* list, LabUsableItem* entries, LabItemDeck* decks, s32 deckCount);
void LabPCList_UpdateItemUsability(PointerList* list, const LabPCEntry* crin);
void LabPCList_InitItemWindow(LabItemWindow* window, s32 x, s32 y, PointerList* list, u16* flags, LabPCEntry* entry);
/* -1 closed, 0 stay, 1 apply the vitamin, 2 Move Boost, 3 teach. */
s32 LabPCList_UpdateItemWindow(LabItemWindow* window);
void LabPCList_DrawItemWindow(LabItemWindow* window);
void LabPCList_ApplyVitaminItem(LabPCEntry* entry, LabUsableItem* item, LabItemResult* result);
void LabPCList_ApplyMoveBoostItem(LabPCEntry* entry, LabUsableItem* item, s32 slot, LabItemResult* result);
void LabPCList_TeachDiscMove(LabPCEntry* entry, LabUsableItem* item, s32 slot);
void LabPCList_InitMessageWindow(LabMessageWindow* window, s32 x, s32 y, LabItemResult* result);
void LabPCList_DrawMessageWindow(LabMessageWindow* window);
/* 1 when A or B closes it. */
s32 LabPCList_UpdateMessageWindow(LabMessageWindow* window);

#ifdef __cplusplus
}

#include "game/modes/tobik_save/summary_compare.h"

#include <array>
#include <cstring>

constexpr s32 kLabPCResultBytes = 64;
constexpr s32 kLabPCSpeciesMax = 151;
// A name of 12 bytes is 6 codes; one more for an odd last byte and the terminator.
constexpr s32 kLabPCNameCodes = 8;

/* The overlay's data, forgotten on every load. */
struct LabPCListOverlayState {
    LabPCList labPCList{};
    s32 labPCListPort = -1;
    TobikSaveSummary labPCListPortSummary{};
    s32 labPCListFadeLevel = 0;
    s32 labPCListFadingOut = 0;

    // The list is a C layout of windows, unions and tables without a comparison; the resets copy a whole fresh one,
    // so it compares byte for byte.
    bool operator==(const LabPCListOverlayState& o) const {
        return std::memcmp(&labPCList, &o.labPCList, sizeof labPCList) == 0 && labPCListPort == o.labPCListPort &&
               labPCListPortSummary == o.labPCListPortSummary && labPCListFadeLevel == o.labPCListFadeLevel &&
               labPCListFadingOut == o.labPCListFadingOut;
    }
};

/* The creature list's run state, forgotten by LabPCListModule::Reset. */
struct LabPCListState {
    LabPCListOverlayState overlay{};
    /* The alpha of the learning animation's row, set by the frame that draws it. */
    s32 itemUseLearnAlpha = 255;
    /* The result texts live until the next item use; the message window shows them meanwhile. */
    char itemUseResultTitle[kLabPCResultBytes] = {};
    /* The sort menu's built entry; the overlay kept it in its own text buffer. */
    char labPCSortMenuCupText[LAB_PC_TEXT_BYTES] = {};
    /* Species names as glyph codes, made once per sort by species name rather than once per comparison. */
    std::array<std::array<u16, kLabPCNameCodes>, kLabPCSpeciesMax + 1> labPCSpeciesNameCodes{};

    bool operator==(const LabPCListState&) const = default;
};
extern LabPCListState gLabPCListState;

namespace LabPCListModule {
// The creature list's run state as at program start.
void Reset();
} // namespace LabPCListModule
#endif

#endif
