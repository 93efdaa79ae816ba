#ifndef GAME_LAB_LISTS_H
#define GAME_LAB_LISTS_H

/* The small helpers of the lab's list screens: inserting and removing rows at a scrolling list's cursor, and the
 * rules by which handheld items move between lists: two-byte rows (item id, quantity), stacks of at most 99, the
 * 26 quantityless items that move whole, how much of an item a target list can take, merging an item's stacks at
 * the insertion point, the quantity selector and the item descriptions; and what the screens' lists and list menus
 * share. Game-state thread only. */

#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/scroll_list.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_ITEM_ROW_BYTES 2
#define LAB_ITEM_STACK_MAX 99
#define LAB_ITEM_DESCRIPTIONS 256
#define LAB_ITEM_QUANTITYLESS_COUNT 26

/* An item row as the tables hold it. */
typedef struct LabItemRow {
    u8 item;
    u8 quantity;
} LabItemRow;

typedef struct LabItemCountSelector {
    s32 state; /* 0 choosing, 1 showing the too-many message */
    Window window;
    s32 limit; /* the most the target can take */
    UiNumberInput count;
    TextBox textBox;
} LabItemCountSelector;

/* Two-line descriptions by item id: the program's data, the console addresses of texts in the ROM image (0: none),
 * which the data lifting resolves when a description is read. */
extern u32 gLabItemDescriptions[LAB_ITEM_DESCRIPTIONS];
/* The selector's label and its too-many message: the game's data. */
extern const char* gLabCountSelectorLabel;
extern const char* gLabCountSelectorTooMany;
/* Up, up pressed, down, down pressed (14 x 8); a picture without pixels draws nothing. */
extern UiImage gLabCountSelectorArrows[4];
/* The slash between a list's row count and its capacity (8 x 10); none without its pixels. */
extern UiImage gLabListSlash;

/* ---- Rows at a list's cursor (item lists and creature lists alike) ---- */
/* Inserts a copy of row at the cursor; 1 when the table is full (nothing inserted), else 0. */
s32 LabList_InsertRowAtCursor(ScrollList* list, const void* row);
/* Removes the cursor row; the cursor stays, or goes to the new last row (-1 for an empty list), keeping its
 * on-screen offset. */
void LabList_RemoveSelectedEntry(ScrollList* list);

/* ---- The lists and list menus of the lab screens ---- */
/* Returns accepted on A, -1 on B (with the cancel sound), else 0. */
s32 LabList_AnswerPressed(s32 accepted);
/* A list over table showing visibleRows rows, its cursor framed; flags are the caller's, already cleared. */
void LabList_InitScrollList(ScrollList* list, ByteMatrix* table, u16* flags, s32 visibleRows, MenuDrawItemFunc drawRow,
                            s32 rowWidth, s32 rowHeight);
/* Shows table from its first row with all flagCount flags cleared. */
void LabList_SetScrollList(ScrollList* list, ByteMatrix* table, u16* flags, size_t flagCount);
/* 1 on A, -1 on B; with insertGap the cursor may stop after the last row. */
s32 LabList_UpdateScrollList(ScrollList* list, s32 insertGap);
/* The rows from 16 below y; with insertGap as the smooth scroll draws them. */
void LabList_DrawScrollList(ScrollList* list, s32 x, s32 y, s32 mask, s32 insertGap);
/* The list's row count, the slash and its capacity, digits wide, on footerY. */
void LabList_DrawRowCount(const ScrollList* list, s32 countX, s32 slashX, s32 capacityX, s32 footerY, s32 digits);
/* A menu over the first count (at most capacity) of texts, their row pointers in nameItems, the cursor on row cursor
 * kept inside; returns the rows it holds. */
s32 LabList_InitNameMenu(Menu* menu, ByteMatrix* names, void** nameItems, u16* flags, s32 capacity,
                         const char* const* texts, s32 count, s32 cursor, MenuDrawItemFunc drawRow, s32 rowWidth,
                         s32 rowHeight);
/* The menu row's choice plus one on A, -1 on B, else 0. */
s32 LabList_UpdateMenuCursor(Menu* menu);
/* Marks with flag each of the count menu rows whose table is empty. */
void LabList_FlagEmptyTables(u16* flags, s32 count, const ByteMatrix* tables, u16 flag);

/* ---- Item rules ---- */
s32 LabItem_IsQuantitylessItem(s32 item);
s32 LabItem_IsQuantitylessItemForOperation(s32 item);
/* The room left in the table's stacks of the item. */
s32 LabItem_ComputeRemainingCapacity(s32 item, const ByteMatrix* table);
/* The most of the item that target takes in one move. */
s32 LabItem_ComputeMaxTransferQuantity(s32 item, const ByteMatrix* target);
/* Merges every stack of the item with quantity into consecutive stacks at the cursor (99s first); returns what did
 * not fit (0 within the maximum transfer). */
s32 LabItem_InsertItemStacks(ScrollList* list, s32 item, s32 quantity);
/* Takes count from the cursor row, removing the row when it held no more. */
void LabItem_DecreaseSelectedCount(ScrollList* list, s32 count);
/* Copies the item's description (empty for id 0, ids past the table, items without one and texts the lifting does
 * not resolve) into buffer, cut to size bytes with the terminator; returns buffer. */
char* LabItem_GetItemDescription(s32 item, char* buffer, size_t size);

/* ---- Quantity selector ---- */
void LabItem_InitCountSelector(LabItemCountSelector* selector, s32 x, s32 y, s32 max, s32 limit);
/* 1 accepted, -1 cancelled, 0 not yet. */
s32 LabItem_UpdateCountSelector(LabItemCountSelector* selector);
void LabItem_DrawCountSelector(LabItemCountSelector* selector);

#ifdef __cplusplus
}
#endif

#endif
