#ifndef GAME_PARTY_SCREEN_H
#define GAME_PARTY_SCREEN_H

/* The party screen (fragment019): the six-creature party of the active cartridge as a list, an action menu per
 * creature (summary, swap, quit), the two summary pages, and, when the order changed, the save prompt that writes
 * the new order back to the cartridge. It fades in and out in 8 frames and hands back to the main menu. Game-state
 * thread only. */

#include "game/modes/party_screen/crin_summary.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/records/battle_crin.h"
#include "game/ui/menu.h"
#include "game/ui/table_view.h"
#include "game/ui/vorp_icon.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PARTY_SCREEN_CRINS 6
#define PARTY_SCREEN_FADE_FRAMES 8

enum {
    PARTY_STATE_LIST = 1,
    PARTY_STATE_ACTION_MENU = 2,
    PARTY_STATE_SWAP = 3,
    PARTY_STATE_SUMMARY_STATS = 4,
    PARTY_STATE_SUMMARY_MOVES = 5,
    PARTY_STATE_SAVE_PROMPT = 6,
    PARTY_STATE_LEAVING = 7
};

/* Row flags beside the menu's own: chosen as the swap source, and the highlighted fill. */
#define PARTY_ROW_SWAP_SOURCE 0x08
#define PARTY_ROW_HIGHLIGHT 0x10

typedef struct PartyListWindow {
    Window window;
    Menu menu;
    u16 itemFlags[PARTY_SCREEN_CRINS];
} PartyListWindow;

typedef struct PartyActionMenuWindow {
    Window window;
    Menu menu;
    ByteMatrix items; /* rows point at the three labels */
    void* labels[3];
    u16 itemFlags[3];
} PartyActionMenuWindow;

typedef struct PartyScreen {
    s32 state; /* PARTY_STATE_* */
    s32 nextState;
    Window* activeWindow;
    Window* nextWindow;
    PartyListWindow listWindow;
    s32 swapIndex;
    PartyActionMenuWindow actionMenu;
    CrinSummaryWindow summaryWindow;
    SavePrompt savePrompt;
    ByteMatrix crinTable; /* over crins */
    ByteMatrix crinList;  /* over crinPointers: the order on screen */
    BattleCrin* crinPointers[PARTY_SCREEN_CRINS];
    BattleCrin crins[PARTY_SCREEN_CRINS]; /* as read; swaps permute only the pointers */
    s32 dirty;
} PartyScreen;

/* The overlay's texts and colours: the game's data. */
typedef struct PartyScreenArt {
    Color_RGBA8 tint;  /* the screen background */
    Color_RGBA8 panel; /* row fills and icon boxes */
    Color_RGBA8 swapFrame;
    Color_RGBA8 separator;
    Color_RGBA8 footerPrim;
    Color_RGBA8 footerEnv;
    const char* browsePrompt;
    const char* swapPrompt;
    const char* actionLabels[3];
    const char* barLabel;
    const char* hpCaption;
    const char* levelFormat;
    uintptr_t assets[2][2]; /* ROM ranges for segments 1 and 4; an empty range is not loaded */
} PartyScreenArt;
extern PartyScreenArt gPartyScreenArt;

/* ---- Entry and frames ---- */
/* fragment019: returns the main-menu state with the main menu queued. */
s32 PartyScreen_Init(s32 mode, intptr_t context);
void PartyScreen_Load(void);
void PartyScreen_SetupList(PartyScreen* screen);
void PartyScreen_ReadParty(ByteMatrix* table);
/* 1 when the cartridge save was written. */
s32 PartyScreen_WriteParty(ByteMatrix* list, PartyScreen* screen);
s32 PartyScreen_RunFrame(u8 fadeMode);
s32 PartyScreen_FadeFrame(u8 fadeMode);
void PartyScreen_Draw(PartyScreen* screen);
/* 1 when the screen is done. */
s32 PartyScreen_Update(PartyScreen* screen);
void PartyScreen_CloseWindow(PartyScreen* screen, s32 nextState, Window* nextWindow);
PartyScreen* PartyScreen_Get(void);
VorpIconRenderer* PartyScreen_IconRenderer(void);
s32 PartyScreen_ActivePort(void);

/* ---- List ---- */
void PartyScreen_InitList(PartyListWindow* window, s32 x, s32 y, ByteMatrix* list);
void PartyScreen_DrawList(PartyListWindow* window, s32 mode);
/* A Menu row callback: item is the row's creature. */
void PartyScreen_DrawListRow(s32 x, s32 y, void* crin, s32 index, s32 flags, void* mode);
void PartyScreen_DrawRowText(s32 x, s32 y, BattleCrin* crin, s32 flags);
void PartyScreen_DrawIcon(s32 x, s32 y, s32 slot);
void PartyScreen_DrawBackground(void);
/* Icon slot `slot` shows `crin` over `fill`. */
void PartyScreen_SetIconSlot(s32 slot, BattleCrin* crin, u16 fill);

/* ---- Action menu ---- */
void PartyScreen_InitActionMenu(PartyActionMenuWindow* window, s32 x, s32 y, BattleCrin* crin);
void PartyScreen_DrawActionMenu(PartyActionMenuWindow* window);
void PartyScreen_DrawActionMenuRow(s32 x, s32 y, void* label, s32 index, s32 flags, void* arg);
/* 0 undecided, -1 cancelled, 1-3 the chosen item. */
s32 PartyScreen_UpdateActionMenu(PartyActionMenuWindow* window);
/* 1 when the creature's summary can open: a species of the tables and at least one move. */
s32 PartyScreen_CanShowSummary(const BattleCrin* crin);

#ifdef __cplusplus
}

namespace PartyScreenFragment {
// The fragment's state as a fresh load leaves it.
void Reset();
} // namespace PartyScreenFragment
#endif

#endif
