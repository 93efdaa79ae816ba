#ifndef GAME_LAB_TERMINAL_H
#define GAME_LAB_TERMINAL_H

/* The lab terminal (fragment015): a three-row menu with a description panel over the lab background and the
 * summary bar of the active cartridge, hosting the creature sort, item storage and box storage screens. It fades in
 * and out in 8 frames and hands back to the main menu. Game-state thread only. */

#include "game/modes/lab_terminal/item_storage.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LAB_TERMINAL_ROWS 3
#define LAB_TERMINAL_FADE_FRAMES 8

enum { LAB_TERMINAL_MENU = 1, LAB_TERMINAL_SORT = 2, LAB_TERMINAL_ITEMS = 3, LAB_TERMINAL_BOXES = 4 };

typedef struct LabTerminalMenuWindow {
    Window window;
    Menu menu;
    ByteMatrix names; /* rows point at the row texts */
    void* nameItems[16];
    u16 itemFlags[16];
    const char* const* descriptions; /* one per row */
    s32 descriptionLines;
} LabTerminalMenuWindow;

/* An image button's picture (48 texels a row, 16-bit intensity-alpha) and the colour it takes under the cursor. */
typedef struct LabButtonArt {
    u8* image;
    Color_RGBA8 selected;
} LabButtonArt;

/* The terminal's image buttons, each screen's in the order of its operation cursor. */
#define LAB_ITEM_BUTTONS 4      /* move, reorder, exchange, back */
#define LAB_SAVE_DATA_BUTTONS 3 /* discard, view items, back */
#define LAB_BOX_BUTTONS 6       /* move to the console, move to the cartridge, reorder, exchange, view, back */
#define LAB_SORT_BUTTONS 6      /* move, back, exchange, reorder, view, release */

/* The fragment's texts, colours, pictures and asset ranges: the game's data. A picture left empty draws nothing. */
typedef struct LabTerminalData {
    const char* rowNames[LAB_TERMINAL_ROWS];
    const char* descriptions[LAB_TERMINAL_ROWS];
    const char* title;
    const char* menuLabel; /* summary bar while the menu shows */
    const char* fadeLabel; /* summary bar while fading */
    const char* sortTitle;
    Color_RGBA8 background; /* the lab background's tint */
    Color_RGBA8 fade;
    Color_RGBA8 fill;
    Color_RGBA8 panelPrim;
    Color_RGBA8 panelEnv;
    Color_RGBA8 selection;
    Color_RGBA8 cursor;
    /* Colour pairs drawn by a row's flags: the first under the cursor, the second elsewhere. */
    Color_RGBA8 quantitylessText[2]; /* names of items that carry no quantity */
    Color_RGBA8 emptyListText[2];    /* list-choice rows of an empty list */
    Color_RGBA8 emptyBoxText[2];     /* box rows without creatures */
    Color_RGBA8 refusedRowText[2];   /* sort menu rows refused as a source (empty, or the party's last creature) */
    Color_RGBA8 fullRowText[2];      /* sort menu rows of a full list */
    UiImage trainerImage;            /* a console item box's owner row */
    UiImage consoleImage;            /* 46 x 26: the item lists' tab and the save-data owner panel */
    UiImage consoleIcon;             /* 40 x 26: the box storage label and the sort screen's tabs */
    UiImage cartridgeIcons[TOBIK_CATEGORIES]; /* 24 x 26, by the port's game category */
    UiImage heldBoxImage;                     /* a box row whose box holds creatures */
    UiImage levelGlyph;                       /* 8 x 10, before a creature's level in a box cell */
    LabButtonArt itemButtons[LAB_ITEM_BUTTONS];
    LabButtonArt saveDataButtons[LAB_SAVE_DATA_BUTTONS];
    LabButtonArt boxButtons[LAB_BOX_BUTTONS];
    LabButtonArt sortButtons[LAB_SORT_BUTTONS];
    uintptr_t assets[2][2]; /* ROM ranges for segments 1 and 4; an empty range is not loaded */
} LabTerminalData;
extern LabTerminalData gLabTerminalData;

/* fragment015: returns the main-menu state with the main menu queued. */
s32 LabTerminal_Init(s32 mode, intptr_t context);
/* 0 to go on, 1 to leave. */
s32 LabTerminal_RunFrame(u8 fadeMode);
s32 LabTerminal_UpdateFade(u8 fadeMode);
void LabTerminal_InitScreen(void);
s32 LabTerminal_ActivePort(void);
s32 LabTerminal_State(void);
const TobikSaveSummary* LabTerminal_PortSummary(void);

void LabTerminal_InitMenuWindow(LabTerminalMenuWindow* win, s32 x, s32 y, s32 width, s32 height, const char** names,
                                s32 count, const char* const* descriptions, s32 descriptionLines, const char* title);
void LabTerminal_DrawMenuWindow(LabTerminalMenuWindow* win);
/* Cursor + 1 on confirm, -1 on cancel, else 0. */
s32 LabTerminal_UpdateMenuWindow(LabTerminalMenuWindow* win);
void LabTerminal_DrawMenuRow(s32 x, s32 y, void* text, s32 index, s32 flags, void* width);
void LabTerminal_InitMainMenu(void);
void LabTerminal_DrawMainScreen(void);
s32 LabTerminal_UpdateMainMenu(void);
/* The tinted screen background every screen of the terminal draws first. */
void LabItem_DrawBackground(void);
/* A 54 x 42 image button with its picture and selected colour, tinted in the fill colour elsewhere. */
void LabTerminal_InitImageButton(ImageButton* button, s32 x, s32 y, const LabButtonArt* art);
/* The 24 x 26 cartridge icon of the port's game category at (x, y). */
void LabTerminal_DrawCartridgeIcon(s32 x, s32 y);

#ifdef __cplusplus
}

namespace LabTerminalFragment {
// The fragment's state as a fresh load leaves it.
void Reset();
} // namespace LabTerminalFragment
#endif

#endif
