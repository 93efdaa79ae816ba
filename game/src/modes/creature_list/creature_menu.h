#ifndef GAME_CREATURE_MENU_H
#define GAME_CREATURE_MENU_H

/* The creature list's popup menu (sort menu, column menus, creature menu, destination and box menus, the item
 * window's confirm popup) and its placement against an anchor inside the list frame. Game-state thread only. */

#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_POPUP_MAX_ENTRIES 16
/* Window style bit: place the popup beside its anchor rather than below it. */
#define LAB_POPUP_PLACE_BESIDE 0x8000

typedef struct LabPopupMenu {
    Window window; /* its style carries LAB_POPUP_PLACE_BESIDE */
    s32 anchorX;
    s32 anchorY;
    s32 anchorW;
    s32 anchorH;
    Menu menu;
    PointerList itemList; /* the entry texts */
    ByteMatrix itemRows;  /* the same texts as the menu reads them */
    void* labels[LAB_POPUP_MAX_ENTRIES];
    const char* title;
    s32 limitX; /* right edge */
    s32 limitY; /* bottom edge */
} LabPopupMenu;

extern Color_RGBA8 gLabPCListPopupColor;

/* Sets up the entries, cells and window size; the caller then sets the anchor and limits and places it. At most
 * LAB_POPUP_MAX_ENTRIES entries are taken. */
void LabPCList_InitPopupMenu(LabPopupMenu* popup, const char* const* labels, u16* itemFlags, s32 count,
                             const char* title);
void LabPCList_SetPopupAnchor(LabPopupMenu* popup, s32 x, s32 y, s32 w, s32 h, s32 limitX, s32 limitY);
/* Places the popup against its anchor inside its limits and restarts its opening animation. */
void LabPCList_PlacePopup(LabPopupMenu* popup);
/* flags: 2 when the popup has the input, 16 when it is a parent. */
void LabPCList_DrawPopupMenu(LabPopupMenu* popup, s32 flags);
void LabPCList_DrawPopupRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);
/* The menu cursor's movement this frame. */
s32 LabPCList_UpdatePopupMenu(LabPopupMenu* popup);

/* A plain text menu window for the lab's screens (the creature list itself uses the popups above). */
typedef struct LabTextMenu {
    Window window;
    Menu menu;
    ByteMatrix itemRows; /* the texts as the menu reads them */
    void* labels[LAB_POPUP_MAX_ENTRIES];
} LabTextMenu;

/* Rows whose flag word has this bit are lit (set after LabTextMenu_Init, which clears the words). */
#define LAB_TEXT_MENU_ROW_LIT 0x08

/* The window at (x, y), as wide as the longest text needs and 132 high; flags: one word per text (count at most
 * LAB_POPUP_MAX_ENTRIES). Starts the window's opening; player 1's D-pad moves the cursor. */
void LabTextMenu_Init(LabTextMenu* menu, s32 x, s32 y, const char* const* texts, u16* flags, s32 count);
void LabTextMenu_Draw(LabTextMenu* menu);
/* The menu cursor's movement this frame. */
s32 LabTextMenu_Update(LabTextMenu* menu);
void LabTextMenu_DrawRow(s32 x, s32 y, void* item, s32 index, s32 flags, void* arg);

#ifdef __cplusplus
}
#endif

#endif
