#ifndef GAME_GAME_STATE_H
#define GAME_GAME_STATE_H

/* The game-state loop: one integer, the next game state, picks a state function; each loads overlays one after
 * another, calls their entries with a number and the session record, frees them and sets the next state from what
 * they return. Everything here runs on the game-state thread (id 6). */

#include "game/modes/stage_loader.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/lift/fragment_tables.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    GAME_STATE_BOOT = 0x8001,
    GAME_STATE_TITLE = 0x8010,
    GAME_STATE_CARTRIDGE_CHECK = 0x8020,
    GAME_STATE_MAIN_MENU = 0x8040,
    GAME_STATE_BATTLE = 0x8050,
    GAME_STATE_TOBIK_PLAYER = 0x8060,
    GAME_STATE_RETURN_TO_TITLE = 0x8080,
    GAME_STATE_DURMDRIVE_BOOT = 0xF000
};

/* An overlay entry: (arg, session) -> the next game state for the state overlays. */
typedef s32 (*FragmentEntry)(s32 arg, intptr_t session);

/* The one-slot queue through which a main-menu overlay names the overlay to run next. */
typedef struct FragmentCall {
    s16 pending;
    s16 slot;
    u8* romStart;
    u8* romEnd;
    u32 arg;
    uintptr_t session;
#ifdef __cplusplus
    bool operator==(const FragmentCall&) const = default;
#endif
} FragmentCall;

/* An overlay: its ROM range and slot. */
typedef struct GameOverlay {
    u32 romStart;
    u32 romEnd;
    s16 slot;
} GameOverlay;

/* The overlays this loop calls, by their names in the ROM. */
extern const GameOverlay kOverlayTitleScreen;        /* fragment002 */
extern const GameOverlay kOverlayLogo;               /* fragment003 */
extern const GameOverlay kOverlayPartyIcons;         /* fragment004 */
extern const GameOverlay kOverlayOrderSelect;        /* fragment005 */
extern const GameOverlay kOverlayCartridgeCheck;     /* fragment006 */
extern const GameOverlay kOverlayBonusReward;        /* fragment010 */
extern const GameOverlay kOverlayCupClear;           /* fragment011 */
extern const GameOverlay kOverlayBattle;             /* fragment012 */
extern const GameOverlay kOverlayVsScene;            /* fragment013 */
extern const GameOverlay kOverlayFreeBattle;         /* fragment007: free battle and cups */
extern const GameOverlay kOverlayRegistration;       /* fragment008 */
extern const GameOverlay kOverlayTournamentOpponent; /* fragment009: the round's opponent */
extern const GameOverlay kOverlayMainMenu;           /* fragment014 */
extern const GameOverlay kOverlayLabTerminal;        /* fragment015 */
extern const GameOverlay kOverlayCreatureList;       /* fragment016 */
extern const GameOverlay kOverlayCatalon;            /* fragment018 */
extern const GameOverlay kOverlayPartyScreen;        /* fragment019 */
extern const GameOverlay kOverlayMenuLauncher;       /* fragment020: queues the main menu */
extern const GameOverlay kOverlayRelays[4];          /* fragments 021-024: each queues fragment020 */
extern const GameOverlay kOverlayFatalError;         /* fragment025 */
extern const GameOverlay kOverlayFragment001;        /* the creature screens' shared data; it has no entry */

/* ---- The loop ---- */
void* Game_RunStateLoop(void* arg);
/* Runs the state of gGameLoop.nextGameState once (the loop's body; tests drive it state by state). */
void Game_RunState(void);
void State_Boot(void);
void State_TitleScreen(void);
void State_MainMenu(void);
void State_Battle(void);
void State_TobikPlayer(void);
void State_DurmdriveBootUnused(void);
void State_ReturnToTitle(void);

/* ---- Overlay calls ---- */
s32 Fragment_LoadAndCall(s32 slot, u8* romStart, u8* romEnd, u32 arg, uintptr_t session);
void Fragment_QueueCall(s32 slot, u8* romStart, u8* romEnd, s32 arg, uintptr_t session);

/* ---- Ends and errors ---- */
/* The fatal-error screen's message for a cartridge save that cannot be written. */
#define GAME_FATAL_UNWRITABLE_SAVE 3
/* A cartridge write that keeps failing (a read-only or full save folder) is given up after this many tries. */
#define GAME_CARTRIDGE_WRITE_TRIES 3
/* The shutdown into the fatal-error screen; port 0 to 3, messageId 0 to 3. */
void Game_ShutdownAndLoadFragment(s32 port, s32 messageId);
/* Resets the disk drive (there is none on this system: the storage layer answers at once). */
void Game_ResetStorageDevice(void);
void Game_UnusedStub(void);
void Save_RunTobikReportErrorScreen(s32 port);
void Save_DrawTobikReportErrorScreen(s32 kind);
void Save_DrawReportingScreen(void);

/* Texts and panel colours of the cartridge-report screen: the game's data. */
extern const char* gTobikReportLines[8];
extern u8 gTobikReportPanelColours[4][3];

#ifdef __cplusplus
}

// The game-state loop's state, reset whole with the rest of the game's.
struct GameLoopState {
    // The data lifting puts the ROM's value (the boot state) here.
    s32 nextGameState = GAME_STATE_BOOT;
    s32 prevGameState = 0;
    s32 D_800AF988 = 0;                 /* 1: the next main-menu state opens the main menu on port 0 */
    FragmentCall D_800AF990 = {};       /* the queued overlay call */
    StageContext* D_800AF9A4 = nullptr; /* the main-menu state's 640 x 480 stage */
    // Once-per-run flags of the loop.
    bool languageChosen = false;
    bool cartridgeDataPushed = false;
    s32 unhandledLogged = 0; // the state last reported as having no handler
    bool operator==(const GameLoopState&) const = default;
};
extern GameLoopState gGameLoop;

namespace GameState {
// The loop's globals and its once-per-run flags back to program start.
void Reset();

// The fragment-table row that runs `entry` as `overlay`: its ROM start and its slot's console window.
PortFragmentEntry OverlayEntry(const GameOverlay& overlay, s32 (*entry)(s32, intptr_t), const char* name);
} // namespace GameState
#endif

#endif
