#ifndef GAME_CARTRIDGE_CHECK_H
#define GAME_CARTRIDGE_CHECK_H

/* The cartridge check between the title and the main menu: a 3D lab terminal with a slot for a handheld, and over
 * it the four controller ports as panels telling what each accessory holds. The player picks the port whose
 * cartridge the game shall use, opens the options menu with C-right, or backs out to the title. The camera moves
 * through short scripted plays, a handheld can be given after a cup, and the models of the terminal and the gift
 * handhelds call back into the callbacks here while they render. Game-state thread only. */

#include "game/scene/geo_node.h"
#include "game/ui/image_grid.h"
#include "liblumo/libhexos/os_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CHECK_PORTS 4
#define CHECK_NAME_BYTES 13 /* 12 bytes of console text and the terminator */

/* One port's cartridge as the screen shows it. */
typedef struct CartridgeCheckPort {
    u8 state; /* 0 loaded, 1 no cartridge, 2 unrecognised game, 3 unreadable */
    u8 game;  /* 0 none, 1, 2, 3, 7 */
    u16 trainerId;
    char name[CHECK_NAME_BYTES]; /* always terminated */
} CartridgeCheckPort;

/* ---- The fragments' data (the game's data of this fragment, the models fragment 038 and the gift handhelds'
 * fragments 039 and 040, lifted with them) ---- */
typedef struct CartridgeCheckPaths {
    Key80027168* eye;
    Key80027168* target;
} CartridgeCheckPaths;

typedef struct CartridgeCheckData {
    uintptr_t sceneLayout;
    uintptr_t terminalLayout;
    uintptr_t terminalInsertCurve;
    uintptr_t terminalIdleCurve;
    uintptr_t terminalEventTrack;
    uintptr_t handheldLayouts[3]; /* one per handheld-player frame tier */
    uintptr_t handheldCurves[3];
    uintptr_t gift084Layout;
    uintptr_t gift084Curve;
    uintptr_t gift085Layout;
    uintptr_t gift085Curve;
    CartridgeCheckPaths bootPaths;
    CartridgeCheckPaths cupPaths;
    CartridgeCheckPaths exitPaths;
    CartridgeCheckPaths zoomInPaths;
    CartridgeCheckPaths zoomOutPaths;
    Color_RGB8 screenPanel[2];
    Color_RGB8 portPanel[2];
    Color_RGB8 selectedPanel[2];
    u8 portLabels[CHECK_PORTS][32 * 20]; /* 8-bit intensity-alpha */
    u8 buttonImage[16 * 14 * 4];         /* 32-bit RGBA */
    u8 cursorArrow[24 * 14 * 2];         /* 16-bit RGBA, of the models fragment */
    const char* headerText;
    const char* noCartridgeText;
    const char* backText;
    const char* giftMessages[2][2]; /* the Species084 handheld's pair, then the Species085 handheld's */
    const char* outputWords[2];     /* stereo, mono */
    const char* onOffWords[2];      /* on, off */
} CartridgeCheckData;
extern CartridgeCheckData gCartridgeCheckData;

/* The screen's text block, addressed by byte offset; a byte past it stays 0. */
#define CHECK_TEXT_BYTES 416
enum {
    CHECK_TEXT_LABEL0 = 0,
    CHECK_TEXT_LABEL1 = 4,
    CHECK_TEXT_LABEL2 = 8,
    CHECK_TEXT_TRAINER_ID = 20,
    CHECK_TEXT_NOT_LOADED1 = 28,
    CHECK_TEXT_NOT_LOADED2 = 40,
    CHECK_TEXT_UNKNOWN_GAME1 = 52,
    CHECK_TEXT_UNKNOWN_GAME2 = 76,
    CHECK_TEXT_NO_ACCESSORY1 = 96,
    CHECK_TEXT_NO_ACCESSORY2 = 112,
    CHECK_TEXT_NO_CARTRIDGE1 = 132,
    CHECK_TEXT_NO_CARTRIDGE2 = 160,
    CHECK_TEXT_OPTIONS_TITLE = 236,
    CHECK_TEXT_OPTIONS_OUTPUT = 248,
    CHECK_TEXT_OPTIONS_COMMENTARY = 268,
    CHECK_TEXT_OPTIONS_CLEAR = 288,
    CHECK_TEXT_OPTIONS_EXIT = 304,
    CHECK_TEXT_CLEAR_TITLE = 312,
    CHECK_TEXT_CLEAR_QUESTION1 = 348,
    CHECK_TEXT_CLEAR_QUESTION2 = 368,
    CHECK_TEXT_YES = 396,
    CHECK_TEXT_NO = 404
};
extern u8 gCartridgeCheckTexts[CHECK_TEXT_BYTES + 1];
const char* CartridgeCheck_Text(s32 offset);
/* The image set-up and restore lists of the port icons and the cursor arrow. */
extern Gfx gCartridgeCheckImageSetupDL[];
extern Gfx gCartridgeCheckImageRestoreDL[];
/* The gift handhelds' glare set-up and screen lists (fragments 039 and 040). */
extern uintptr_t gSpecies084GlareSetupDL;
extern uintptr_t gSpecies084ScreenDL;
extern uintptr_t gSpecies085GlareSetupDL;
extern uintptr_t gSpecies085ScreenDL;

/* ---- The screen (fragment 006) ---- */
/* (from_main_menu, session): 0x8040 after queueing the main menu, or 0x8010 (the title). */
s32 CartridgeCheck_Main(s32 fromMainMenu, intptr_t session);
/* 1: a port chosen with A; 2: B. */
s32 CartridgeCheck_RunScreen(void);
s32 CartridgeCheck_DrawFrame(u8 fadeMode);
s32 CartridgeCheck_ReadInputs(void);
void CartridgeCheck_DrawScreen(void);
void CartridgeCheck_DrawPortPanel(s32 port, s32 x, s32 y);
void CartridgeCheck_DrawTobikIcon(s32 x, s32 y, s32 port, s32 game);
/* The cursor after this frame's d-pad presses. */
s32 CartridgeCheck_MoveCursor(s32 cursor);
void CartridgeCheck_ReadPortSummaries(void);
void CartridgeCheck_InitCursor(void);
void CartridgeCheck_InitModels(s32 fromMainMenu);
void CartridgeCheck_InitRenderTargets(void);

/* ---- Plays, message windows and the gift ---- */
s32 CartridgeCheck_EnterFromBoot(void);
s32 CartridgeCheck_EnterFromMainMenu(void);
void CartridgeCheck_EnterAfterCupWin(void);
void CartridgeCheck_PlayBootIntro(void);
void CartridgeCheck_PlayCupWinIntro(void);
void CartridgeCheck_PlayExitToTitle(void);
void CartridgeCheck_PlaySetCartridgeAnimation(void);
void CartridgeCheck_PlayLowerMonitor(void);
void CartridgeCheck_PlayZoomIntoMonitor(void);
void CartridgeCheck_PlayZoomOutOfMonitor(void);
void CartridgeCheck_TransitionToMainMenu(void);
void CartridgeCheck_OpenMessageWindow(void);
void CartridgeCheck_CloseMessageWindow(void);
void CartridgeCheck_ShowMessageUntilA(const char* text);
void CartridgeCheck_ScrollToNextMessage(const char* text);
void CartridgeCheck_DrawNextArrow(s32 x, s32 y);
void CartridgeCheck_DrawMessageWindow(s32 x, s32 y, s32 w, s32 h);
void CartridgeCheck_RunTobikGiftEvent(void);
/* The next-page mark's alpha of a pulse phase. */
s32 CartridgeCheck_NextArrowAlpha(s32 phase);

/* ---- Options ---- */
void Options_RunMenu(void);
void Options_DrawMenu(s32 row, s32 flags);
s32 Options_RunClearSavePrompt(s32 secondAsk, s32 row, s32 flags);
void Options_DrawClearSavePrompt(s32 secondAsk, s32 choice);
void Save_ResetAll(void);

/* ---- Model callbacks (event 2 only) ---- */
s32 CartridgeCheck_VorpBallVisibilityCallback(s32 event, GraphNode* node);
s32 CartridgeCheck_LightAngleCallback(s32 event, GraphNode* light);
s32 CartridgeCheckModels_GeoSwitchTerminal(s32 event, GraphNode* node);
s32 Species085Tobik_ScrollScreenGlare(s32 event, GraphNode* node);
s32 Species084Tobik_ScrollScreenGlare(s32 event, GraphNode* node);

#ifdef __cplusplus
}

namespace CheckScreen {
// The screen's statics back to their load values.
void Reset();
} // namespace CheckScreen
#endif

#endif
