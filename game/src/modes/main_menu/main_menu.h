#ifndef GAME_MAIN_MENU_H
#define GAME_MAIN_MENU_H

/* The main menu, the hub of the game: a 3 x 3 grid of picture items (eight shown) leading to the lab terminal, the
 * creature list, the Catalon, free battle and cups, the party screen, the handheld player, the cartridge check and
 * registration; the summary bar of the active cartridge above it, a status window saying why items are unavailable,
 * a confirmation window per item and, after a suspended tournament, a prompt to continue it. The entry of its
 * fragment (014) and the launcher and relay fragments (020-024) that queue it are here too. Game-state thread
 * only. */

#include "game/modes/tobik_save/tobik_save.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAIN_MENU_ITEMS 9
#define MAIN_MENU_ITEM_ROW_BYTES 48

/* Cartridge statuses (MainMenuScreen.mode). */
enum {
    MAIN_MENU_READY = 0, /* loaded, Catalon obtained, saved at a healing centre */
    MAIN_MENU_NOT_AT_CENTER = 1,
    MAIN_MENU_NO_CATALON = 2,
    MAIN_MENU_SAVE_UNUSABLE = 3,
    MAIN_MENU_NO_PORT = 4,
    MAIN_MENU_OTHER_REGION = 5 /* ready, but a stored creature comes from the other region */
};

enum { MAIN_MENU_PROMPT = 1, MAIN_MENU_GRID = 2, MAIN_MENU_CONFIRM = 3, MAIN_MENU_LEAVE = 4 };

typedef struct MainMenuImage {
    s32 x; /* offset inside the item */
    s32 y;
    s32 width;
    s32 height;
    s32 stride;
    u8* pixels; /* 16-bit RGBA */
} MainMenuImage;

typedef struct MainMenuItemList {
    s32 fadeState; /* WINDOW_* */
    s32 fadeTimer;
    GridMenu menu;
    u8 itemBuffer[MAIN_MENU_ITEMS][MAIN_MENU_ITEM_ROW_BYTES];
    ByteMatrix items;
    u16 itemFlags[MAIN_MENU_ITEMS];
} MainMenuItemList;

typedef struct MainMenuMessageWindow {
    Window window;
    Color_RGBA8 color;
    const char* text;
    const char* text2;
    LabeledButton yesButton;
    LabeledButton noButton;
    ChoiceCursor choice;
    MainMenuImage* image;
} MainMenuMessageWindow;

typedef struct MainMenuTextWindow {
    Window window;
    const char* text;
} MainMenuTextWindow;

typedef struct MainMenuPromptWindow {
    Window window;
    WindowFrame textFrame;
    Menu menu;
    ByteMatrix itemList; /* rows point at the three choice texts */
    u16 itemFlags[3];
} MainMenuPromptWindow;

typedef struct MainMenuScreen {
    s32 state;     /* MAIN_MENU_PROMPT, _GRID or _CONFIRM */
    s32 nextState; /* MAIN_MENU_GRID or MAIN_MENU_LEAVE */
    s32 result;    /* the game state to return */
    s32 mode;      /* cartridge status */
    MainMenuItemList itemList;
    MainMenuMessageWindow messageWindow;
    MainMenuTextWindow textWindow;
    MainMenuPromptWindow promptWindow;
} MainMenuScreen;

/* ---- The fragment's data (the game's data, lifted with the fragment) ---- */
typedef struct MainMenuRect {
    s32 x;
    s32 y;
    s32 width;
    s32 height;
} MainMenuRect;
typedef struct MainMenuLabel {
    s32 textX;
    s32 textY;
    s32 variant;
    const char* text; /* null: the item has no label */
} MainMenuLabel;
typedef struct MainMenuColors {
    Color_RGBA8 promptGradient[2];
    Color_RGBA8 promptBody;
    Color_RGBA8 confirm[MAIN_MENU_ITEMS];
    Color_RGBA8 itemBar[MAIN_MENU_ITEMS];
} MainMenuColors;
typedef struct MainMenuStatusWindow {
    Color_RGBA8 color;
    const char* titles[4]; /* statuses 1-4 */
    const char* texts[4];
} MainMenuStatusWindow;
#define MAIN_MENU_TEXT_BYTES 1972
enum {
    MAIN_MENU_TEXT_PROMPT_HEADER = 0,
    MAIN_MENU_TEXT_PROMPT_QUESTION = 32,
    MAIN_MENU_TEXT_YES = 184,
    MAIN_MENU_TEXT_NO = 192,
    MAIN_MENU_TEXT_BAR_SLIDE_IN = 1924,
    MAIN_MENU_TEXT_BAR_FIRST = 1940,
    MAIN_MENU_TEXT_BAR = 1956
};
extern Color_RGBA8 gMainMenuRowHighlight;
extern const char* gMainMenuPromptChoices[3];
extern MainMenuColors gMainMenuColors;
extern MainMenuImage gMainMenuItemImages[MAIN_MENU_ITEMS];
extern MainMenuRect gMainMenuItemRects[MAIN_MENU_ITEMS];
extern MainMenuLabel gMainMenuItemLabels[MAIN_MENU_ITEMS];
extern Color_RGBA8 gMainMenuButtonColor;
extern MainMenuStatusWindow gMainMenuStatusWindow;
extern u32 gMainMenuBackgroundTint; /* 0xRRGGBBxx */
extern const char* gMainMenuConfirmTitles[MAIN_MENU_ITEMS];
extern const char* gMainMenuConfirmTexts[MAIN_MENU_ITEMS];
extern const char* gMainMenuConfirmTexts2[MAIN_MENU_ITEMS];
/* A byte past the block stays 0. */
extern u8 gMainMenuTexts[MAIN_MENU_TEXT_BYTES + 1];
const char* MainMenu_Text(s32 offset);
/* The region texts are the program's own console text. */
extern const char sOtherRegionTitle[27];
extern const char sOtherRegionText[88];

/* ---- Entry and dispatch ---- */
/* fragment014: with a tournament being continued, queues the free battle and returns 0x8040; else the menu. */
s32 MainMenu_Enter(s32 isFirstEntry, intptr_t unused);
/* Runs the whole screen; is_first_entry 1 plays the opening sequence. */
s32 MainMenu_Init(s32 isFirstEntry);
/* Queues an item's fragment: 0x8040, or 0x8060 (the handheld player) for items without one. */
s32 MainMenu_LoadSelectedFragment(s32 item);
/* fragment020: queues the main menu. */
s32 MainMenuLauncher_QueueMainMenu(s32 arg, intptr_t unused);
/* fragments 021-024: each queues fragment020. */
s32 UnusedRelay021_QueueMainMenuLauncher(s32 arg, intptr_t unused);
s32 UnusedRelay022_QueueMainMenuLauncher(s32 arg, intptr_t unused);
s32 UnusedRelay023_QueueMainMenuLauncher(s32 arg, intptr_t unused);
s32 UnusedRelay024_QueueMainMenuLauncher(s32 arg, intptr_t unused);

/* ---- Set-up ---- */
/* Decides the status, fills the summary and sets the screen record up; null when no record could be had. */
MainMenuScreen* MainMenu_LoadTobikSaveSummary(void);
void MainMenu_InitScreen(MainMenuScreen* screen, s32 status, s32 cursor);
void MainMenu_InitItemList(MainMenuItemList* list, s32 cursor, s32 status);
void MainMenu_InitPromptWindow(MainMenuPromptWindow* prompt);
void MainMenu_InitMessageWindow(MainMenuMessageWindow* window, s32 item);
void MainMenu_InitTextWindow(MainMenuTextWindow* window, const char* title, const char* text);
/* 1 when the item is unavailable under the status. */
s32 MainMenu_ItemDisabled(s32 item, s32 status);
/* Reads up to max creatures of a console deck into out; the count read. */
s32 PcBox_ReadDeck(s32 type, s32 deck, BattleCrin* out, s32 max);

/* ---- Frames ---- */
s32 MainMenu_RunFrame(u8 fadeMode);
s32 MainMenu_UpdateScreen(MainMenuScreen* screen);
void MainMenu_DrawScreen(MainMenuScreen* screen);
s32 MainMenu_DrawFadeInBackground(u8 fadeMode);
s32 MainMenu_DrawBackground(u8 fadeMode);
s32 MainMenu_DrawSummaryBarSlideIn(u8 fadeMode);
s32 MainMenu_DrawSummaryBar(u8 fadeMode);
s32 MainMenu_DrawSummaryBarAndBackground(u8 fadeMode);
s32 MainMenu_DrawFrame(u8 fadeMode);

/* ---- Drawing ---- */
void MainMenu_DrawItem(s32 x, s32 y, void* item, s32 index, s32 flags, void* alpha);
void MainMenu_DrawMenuRow(s32 x, s32 y, void* text, s32 index, s32 flags, void* arg);
void MainMenu_StepItemFade(MainMenuItemList* list);
void MainMenu_DrawItemList(MainMenuItemList* list, s32 cursorFlags);
void MainMenu_DrawContinueTournamentPrompt(MainMenuPromptWindow* prompt);
void MainMenu_DrawMessageWindow(MainMenuMessageWindow* window);
void MainMenu_DrawTextWindow(MainMenuTextWindow* window);
void MainMenu_DrawImageWithAlpha(const MainMenuImage* image, s32 x, s32 y, s32 alpha);
void MainMenu_DrawTexturedFrameWithAlpha(s32 x, s32 y, s32 w, s32 h, s32 alpha);
Color_RGBA8 MainMenu_ScaleColor(Color_RGBA8 colour, f32 factor);
/* The tinted background rows [first, end) in the menu's tint scaled by factor. */
void MainMenu_DrawTintedRows(s32 first, s32 end, f32 factor);

#ifdef __cplusplus
}

namespace MainMenuFragment {
// The fragment's statics and the remembered cursor back to program start.
void Reset();
} // namespace MainMenuFragment
#endif

#endif
