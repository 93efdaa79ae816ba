#ifndef GAME_SCROLL_LIST_H
#define GAME_SCROLL_LIST_H

/* The scrolling menus: a list or grid that shows visibleRows rows of a longer table. The cursor glides a few pixels a
 * frame while a direction is held and on to a whole cell when it is let go, the view follows it, left and right page
 * a list by whole views, and arrows above and below tell whether more lies beyond. Positions are in pixels of the
 * whole table; the update acts on input, the draw glides, so a screen calls each once a frame. The first nine fields
 * are those of Menu (menu.h). Game-state thread only. */

#include "game/ui/menu.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* scrollFlags: the movement in progress, at most one. */
#define SCROLL_MOVE_UP 0x0800
#define SCROLL_MOVE_DOWN 0x0400
#define SCROLL_MOVE_PAGE_UP 0x0200
#define SCROLL_MOVE_PAGE_DOWN 0x0100
/* Frames before a held direction acts again after its press. */
#define SCROLL_REPEAT_DELAY 8

typedef struct ScrollList {
    ByteMatrix* items;
    u16* itemFlags;
    s32 cursor;
    s32 cellWidth;
    s32 cellHeight;
    MenuDrawItemFunc drawItem;
    Controller* controller;
    s32 unk_1C;
    s32 options;
    s32 visibleRows;
    u16 inputDirection; /* the d-pad bits acted on this frame; cleared by every glide */
    u16 scrollFlags;    /* SCROLL_MOVE_* */
    s32 scrollY;        /* the view's top */
    s32 pageTargetY;    /* the view top a page move heads for */
    s32 cursorY;        /* the cursor cell's top at rest, its bottom edge during a down move */
    s32 cursorStep;     /* pixels a frame: 2/5 of a cell */
    s32 pageStep;       /* pixels a frame of a page move: a fifth of the view */
    s32 repeatTimer;    /* frames left before a held direction acts */
} ScrollList;

typedef struct ScrollGrid {
    ByteMatrix* items;
    u16* itemFlags;
    s32 cursor;
    s32 cellWidth;
    s32 cellHeight;
    MenuDrawItemFunc drawItem;
    Controller* controller;
    s32 unk_1C;
    s32 options;
    s32 visibleRows;
    u16 inputDirection;
    u16 scrollFlags; /* up, down, or SCROLL_MOVE_PAGE_UP / _PAGE_DOWN for left and right */
    s32 scrollY;
    s32 pageTargetY;
    s32 cursorY;
    s32 cursorStep;
    s32 pageStep;
    s32 repeatTimer;
    s32 cursorX; /* in the row; the cell's right edge during a right move */
    s32 columns;
    s32 cursorStepX;
} ScrollGrid;

/* ---- Setting up ---- */
void ScrollList_Init(ScrollList* list, ByteMatrix* items, u16* flags, s32 visibleRows, MenuDrawItemFunc drawItem,
                     s32 cellWidth, s32 cellHeight);
void ScrollGrid_Init(ScrollGrid* grid, ByteMatrix* items, u16* flags, s32 columns, s32 visibleRows,
                     MenuDrawItemFunc drawItem, s32 cellWidth, s32 cellHeight);
void ScrollList_SetItems(ScrollList* list, ByteMatrix* items, u16* flags);
/* Keeps the positions: callers place the cursor afterwards. */
void ScrollGrid_SetItems(ScrollGrid* grid, ByteMatrix* items, u16* flags);

/* ---- Input, once a frame: each returns scrollFlags, 0 for an empty table ---- */
s32 ScrollList_UpdateCursor(ScrollList* list);
/* As ScrollList_UpdateCursor, but the cursor may go down to the row after the last item (an insertion point). */
s32 ScrollList_UpdateSmoothScroll(ScrollList* list);
s32 ScrollGrid_UpdateCursor(ScrollGrid* grid);

/* ---- Gliding, once a frame (the draws call these) ---- */
void ScrollList_AnimateScroll(ScrollList* list);
void ScrollGrid_AnimateScroll(ScrollGrid* grid);

/* ---- Drawing ---- */
void ScrollList_DrawItems(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg);
void ScrollList_DrawInlineItems(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg);
/* Inline items with an empty insertion row at the cursor. */
void ScrollList_DrawSmoothScroll(ScrollList* list, s32 x, s32 y, s32 mask, void* userArg);
void ScrollGrid_DrawItems(ScrollGrid* grid, s32 x, s32 y, s32 mask, void* userArg);
void ScrollList_DrawCursor(ScrollList* list, s32 x, s32 y);
void ScrollGrid_DrawCursor(ScrollGrid* grid, s32 x, s32 y);
/* The arrow bands above and below the view with up and down arrows (and, for a list, page signs), lit where more
 * lies beyond the view; between the game's lists D_80073408 and D_80073438. */
void ScrollList_DrawScrollArrows(ScrollList* list, s32 x, s32 topY, s32 bottomY, s32 width);
void ScrollGrid_DrawScrollArrows(ScrollGrid* grid, s32 x, s32 y);
extern Gfx D_80073408[]; /* the arrows' set-up: copy mode, alpha compare */
extern Gfx D_80073438[]; /* the state after the arrows: one cycle, perspective on */

/* ---- Positioning ---- */
void ScrollList_SetCursor(ScrollList* list, s32 i);
void ScrollList_SetCursorKeepOffset(ScrollList* list, s32 i);
/* Puts the cursor on item i (at most the last), rowsFromTop rows below the view's top where the table allows;
 * returns the item count (0 for an empty table, which is left alone). */
s32 WidgetTree_SetPagedGridSelectionWithOffset(ScrollList* list, s32 i, s32 rowsFromTop);
void ScrollList_ScrollUpToCursor(ScrollList* list);
void ScrollList_ScrollDownToCursor(ScrollList* list);
void ScrollGrid_ScrollUpToCursor(ScrollGrid* grid);
void ScrollGrid_ScrollDownToCursor(ScrollGrid* grid);
void ScrollGrid_SetCursor(ScrollGrid* grid, s32 i);
/* Moves the cursor onto an enabled item (the first at or after it, else the nearest before) and places it. */
void ScrollGrid_SyncCursor(ScrollGrid* grid);
s32 ScrollGrid_GetRowLength(ScrollGrid* grid);

#ifdef __cplusplus
}
#endif

#endif
