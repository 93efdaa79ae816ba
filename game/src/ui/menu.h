#ifndef GAME_MENU_H
#define GAME_MENU_H

/* The list and grid menus of the game's screens: a cursor over a table of items (a ByteMatrix that the screen owns,
 * holding either one item pointer per row or the item data itself) with one flag word per item slot, moved by the
 * repeated d-pad and drawn through the screen's callback, with a rounded cursor frame. Every move to another item
 * plays the cursor sound. The scrolling kinds (scroll_list.h) share the first nine fields. Game-state thread only. */

#include "game/input/controller.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Item flag bit 0: the item is disabled. The other bits are the screen's own. */
#define MENU_ITEM_DISABLED 0x0001
/* Added to the flags of the cursor's item when it is drawn. */
#define MENU_ITEM_CURSOR 0x0012
/* Draw mask bit: draw the cursor frame (with MENU_OPTION_CURSOR_FRAME). */
#define MENU_DRAW_CURSOR 0x0002
#define MENU_OPTION_CURSOR_FRAME 0x10000
#define MENU_OPTION_SCROLL_ARROWS 0x100000

#define MENU_DPAD_UP 0x0800
#define MENU_DPAD_DOWN 0x0400
#define MENU_DPAD_LEFT 0x0200
#define MENU_DPAD_RIGHT 0x0100

/* item is the row's item pointer (or the row itself for inline items), null for an empty cell; flags are the item's
 * flag word (with MENU_ITEM_CURSOR on the cursor's item) ANDed with the caller's mask. */
typedef void (*MenuDrawItemFunc)(s32 x, s32 y, void* item, s32 index, s32 flags, void* userArg);

typedef struct Menu {
    ByteMatrix* items;
    u16* itemFlags; /* items->capacity words */
    s32 cursor;
    s32 cellWidth;
    s32 cellHeight;
    MenuDrawItemFunc drawItem;
    Controller* controller; /* the game's current controller when the menu was set up */
    s32 unk_1C;
    s32 options; /* MENU_OPTION_* */
} Menu;

typedef struct GridMenu {
    ByteMatrix* items;
    u16* itemFlags;
    s32 cursor;
    s32 cellWidth;
    s32 cellHeight;
    MenuDrawItemFunc drawItem;
    Controller* controller;
    s32 unk_1C;
    s32 options;
    s32 columns; /* item i sits in column i mod columns, row i / columns */
} GridMenu;

/* The cursor frame's colour: the game's data, never written; not run state. */
extern Color_RGBA8 D_80073520;

/* ---- Setting up ---- */
void Menu_Init(Menu* menu, ByteMatrix* items, u16* flags, MenuDrawItemFunc drawItem, s32 cellWidth, s32 cellHeight);
void GridMenu_Init(GridMenu* menu, ByteMatrix* items, u16* flags, MenuDrawItemFunc drawItem, s32 columns, s32 cellWidth,
                   s32 cellHeight);
void Menu_SetItems(Menu* menu, ByteMatrix* items, u16* flags);
void GridMenu_SetItems(GridMenu* menu, ByteMatrix* items, u16* flags);
void Menu_ClearItemFlags(Menu* menu);
void GridMenu_ClearItemFlags(GridMenu* menu);

/* ---- Drawing ---- */
void Menu_DrawItems(Menu* menu, s32 x, s32 y, s32 mask, void* userArg);
void Menu_DrawInlineItems(Menu* menu, s32 x, s32 y, s32 mask, void* userArg);
void GridMenu_DrawItems(GridMenu* menu, s32 x, s32 y, s32 mask, void* userArg);
void GridMenu_DrawInlineItems(GridMenu* menu, s32 x, s32 y, s32 mask, void* userArg);
void Menu_DrawCursor(Menu* menu, s32 x, s32 y);
void GridMenu_DrawCursor(GridMenu* menu, s32 x, s32 y);

/* ---- Input, once a frame ----
 * Each returns the repeated d-pad value it acted on, 0 for an empty menu. The skipping moves search one round at
 * most: with every item disabled the cursor stays. */
s32 Menu_UpdateCursor(Menu* menu);
s32 Menu_UpdateCursorSkipDisabled(Menu* menu);
s32 GridMenu_UpdateCursor(GridMenu* menu);
s32 GridMenu_UpdateCursorSkipDisabled(GridMenu* menu);
/* The first enabled item at or after the cursor, else the nearest before it; the cursor stays when there is none. */
void Menu_SkipDisabledForward(Menu* menu);

/* ---- Shared with the scrolling kinds ---- */
/* The item of row i as the draw callback gets it: the stored pointer, or the row for inline tables. */
void* Menu_ItemAt(const ByteMatrix* items, s32 i, s32 inlineItems);
s32 Menu_IsItemEnabled(const u16* flags, s32 i);
/* The first enabled item at or after `from`, else the nearest before it, else `from`. */
s32 Menu_FindEnabledNear(const u16* flags, s32 count, s32 from);

#ifdef __cplusplus
}
#endif

#endif
