/*
 * Drives the game as a chain of states. Each pass of the loop runs the function for
 * gGameLoop.nextGameState, which calls overlays from ROM and leaves the next state behind.
 * Overlays mostly report back through the shared gSessionContext, whose transition flags steer
 * what follows a series or a menu visit; menu overlays instead name their successor through a
 * one-slot queue. Memory taken on the way is held in tagged MainPool states, so a push and its pop
 * must stay paired and nested. The rest handles cartridges that need their first set-up, the
 * report screen for failed writes and the shutdown into the fatal-error overlay.
 */
#include "game/modes/game_state.h"

#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/battle_boot/battle_boot.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/scene_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/session_setup.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/disk/durm.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/app/host_routines.h"
#include "port/lift/addrmap.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstdio>
#include <cstring>

GameLoopState gGameLoop;
// The flag exists only so that registration runs during static initialisation. It must stay below
// gGameLoop in this file, because variables of one file are initialised in the order they are
// written.
[[maybe_unused]] const bool kGameLoopRegistered = Lumo::StateRecords::Register("game-state loop", gGameLoop);

// Each row is ROM start, ROM end and slot. The end is exclusive: this overlay takes 0x15F390 -
// 0x15E220 = 0x1170 bytes, and the logo begins where it stops.
const GameOverlay kOverlayTitleScreen = {0x15E220, 0x15F390, 2};
const GameOverlay kOverlayLogo = {0x15F390, 0x15F8F0, 5};
const GameOverlay kOverlayPartyIcons = {0x15F8F0, 0x15FCE0, 3};
const GameOverlay kOverlayOrderSelect = {0x15FCE0, 0x162BE0, 19};
const GameOverlay kOverlayCartridgeCheck = {0x162BE0, 0x166580, 116};
const GameOverlay kOverlayBonusReward = {0x17BE70, 0x17E340, 7};
const GameOverlay kOverlayCupClear = {0x17E340, 0x17ED00, 8};
const GameOverlay kOverlayBattle = {0x17ED00, 0x232510, 17};
const GameOverlay kOverlayVsScene = {0x232510, 0x235D70, 18};
const GameOverlay kOverlayFreeBattle = {0x166580, 0x1720F0, 113};
const GameOverlay kOverlayRegistration = {0x1720F0, 0x175570, 114};
// Between the registration and the reward overlays: the opponent code and its 47 templates of 512 bytes.
const GameOverlay kOverlayTournamentOpponent = {0x175570, 0x17BE70, 9};
const GameOverlay kOverlayMainMenu = {0x235D70, 0x238BD0, 112};
const GameOverlay kOverlayLabTerminal = {0x238BD0, 0x252E10, 115};
const GameOverlay kOverlayCreatureList = {0x252E10, 0x261F00, 117};
const GameOverlay kOverlayCatalon = {0x262620, 0x293410, 118};
const GameOverlay kOverlayPartyScreen = {0x293410, 0x2B1360, 119};
const GameOverlay kOverlayMenuLauncher = {0x2B1360, 0x2B13F0, 120};
// The four relays share one ROM block; how it divides between them is an assumption (nothing in the game queues
// them, so only their entries' place in the fragment table matters).
const GameOverlay kOverlayRelays[4] = {
    {0x2B13F0, 0x2B1490, 121}, {0x2B1490, 0x2B1530, 122}, {0x2B1530, 0x2B15D0, 123}, {0x2B15D0, 0x2B16A0, 124}};
const GameOverlay kOverlayFatalError = {0x2B16A0, 0x2B2170, 6};
const GameOverlay kOverlayFragment001 = {0x15B1A0, 0x15E220, 1};

// Entries 0 to 3 are the body of the error screen, 4 its highlighted text, 5 and 6 the lines for
// kind 3, and 7 serves both kind 2 and the reporting screen. A null entry is skipped when drawing.
const char* gTobikReportLines[8] = {};
// Rows 0 and 1 are the top and bottom colours of the error panel, rows 2 and 3 those of the
// reporting panel.
u8 gTobikReportPanelColours[4][3] = {};

namespace {

constexpr u32 kGameStateFpcsr = 0x01000F00;
constexpr u32 kTagGame = 0x47414D45;          // "GAME"
constexpr u32 kTagOverlay = 0x4F564C59;       // "OVLY"
constexpr u32 kTagCartridgeData = 0x42554454; // "BUDT"
constexpr u32 kTagHandheld = 0x454D5530;      // "EMU0"
constexpr u32 kTagReportScreen = 0x544B4552;  // "TKER"
constexpr u32 kMenuArenaUnits = 0x10000;
constexpr u32 kIconBufferBytes = 19200;
constexpr s32 kPorts = 4;
constexpr s32 kFatalMessages = 4;
// A first box set-up that keeps failing (a read-only save) ends in the fatal-error screen instead of asking for
// the cartridge forever.
constexpr s32 kBoxSetupTries = GAME_CARTRIDGE_WRITE_TRIES;
constexpr s32 kUnwritableSaveMessage = GAME_FATAL_UNWRITABLE_SAVE;
constexpr u16 kBlankLineWhite = 0xFFFF;
constexpr u16 kBlankLineBlack = 0x0001;

// Goes from the logo straight to the title, without the opening demo battle.
constinit Lumo::EnvSwitch sSkipOpening("PORT_SKIP_OPENING");

// Carries a ROM offset in a pointer type to suit the overlay calls. The result is not a readable
// address; Fragment_LoadAndCall turns it back into a number.
u8* Rom(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

// Runs the overlay to its end before returning. Many callers drop the result and look at the
// session's transition flags instead.
s32 Call(const GameOverlay& overlay, u32 arg, uintptr_t session) {
    return Fragment_LoadAndCall(overlay.slot, Rom(overlay.romStart), Rom(overlay.romEnd), arg, session);
}

// The entry's second argument is a plain integer. It usually holds this address, but the cup-clear
// and fatal-error overlays get a small number there and the party icons get launch parameters.
uintptr_t Session() {
    return reinterpret_cast<uintptr_t>(&gSessionContext);
}

// Only records the call. The overlay runs when the loop in State_MainMenu takes it from the queue.
void QueueGameOverlay(const GameOverlay& overlay, uintptr_t session) {
    Fragment_QueueCall(overlay.slot, Rom(overlay.romStart), Rom(overlay.romEnd), 0, session);
}

// The active port can be -1, which State_TitleScreen stores when no port is chosen yet, so it is
// tested before it is used as a port.
bool IsPort(s32 port) {
    return port >= 0 && port < kPorts;
}

// The active cartridge's first box set-up, with the report screen between failed writes.
void SetUpCartridgeBoxes(s32 port) {
    LinkService_Calls()->tobikValidateBeforeWrite(port);
    // With a limit of 3, failures one and two each show the report screen and try again, and the
    // third goes to the fatal-error screen: three writes, two report screens.
    for (s32 tries = 1; LinkService_Calls()->tobikInitializeBoxesAndWrite(port) == 0; tries++) {
        if (tries >= kBoxSetupTries) {
            std::fprintf(stderr, "[game] the cartridge on port %d refuses its box set-up; giving up\n",
                         static_cast<int>(port));
            Game_ShutdownAndLoadFragment(port, kUnwritableSaveMessage);
            return;
        }
        Save_RunTobikReportErrorScreen(port);
    }
    LinkService_Calls()->tobikRequireBrelPresent(port);
}

// Leaves the data already loaded untouched when the port is out of range or its save state is not
// 0. Otherwise the new cartridge replaces the previous one.
void LoadActiveCartridge() {
    const s32 port = gSessionSetup.activeTobikPort;
    if (!IsPort(port) || LinkService_Calls()->tobikGetSaveState(port) != 0) {
        return;
    }
    // At most one cartridge state is kept pushed per menu visit. The flag stops the first load
    // from popping a state that was not pushed and stops later loads from stacking up.
    if (gGameLoop.cartridgeDataPushed) {
        MainPool_PopState(kTagCartridgeData);
    }
    MainPool_PushState(kTagCartridgeData);
    gGameLoop.cartridgeDataPushed = true;
    LinkService_Calls()->tobikLoadPort(port);
    // A box count of zero is taken as a save whose boxes have not been set up yet.
    if (LinkService_Calls()->tobikGetBoxCount(port) == 0) {
        SetUpCartridgeBoxes(port);
    }
}

// Argument 0 opens the VS scene and 2 returns to it after each battle. The loop ends only when
// SERIES_OVER appears in the session flags, and the flag is tested before the first battle too, so
// one already set means no battle at all.
void RunSeries() {
    SessionContext& s = gSessionContext;
    Call(kOverlayVsScene, 0, Session());
    while ((s.transitionFlags & SESSION_TRANSITION_SERIES_OVER) == 0) {
        Call(kOverlayOrderSelect, 0, Session());
        Call(kOverlayBattle, 0, Session());
        Call(kOverlayVsScene, 2, Session());
    }
}

// Puts the picks stored in rosterInfo back into the first trainer of side 0, so the cup-clear
// battle that follows uses them. Without a trainer or a rosterInfo nothing changes. The copy
// length is that of the destination, so battleCrin must be at least as large as vorplinPicked.
void ReturnRoster() {
    TeamRoster* trainer = gSessionContext.battleSides[0].teamMember[0];
    if (trainer == nullptr || trainer->rosterInfo == nullptr) {
        return;
    }
    trainer->numberOfVorplinBrought = trainer->rosterInfo->numberOfVorplinCanBePicked;
    std::memcpy(trainer->vorplinPicked, trainer->rosterInfo->battleCrin, sizeof trainer->vorplinPicked);
}

// The index is not checked and must be 0 to 7.
void DrawReportText(s32 index, s32 x, s32 y) {
    const char* text = gTobikReportLines[index];
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

// Starts a frame for both report screens. Each of them finishes it with BgStage_AdvanceFrame, so
// one draw call is one frame.
void ReportBackground() {
    BgStage_DrawFrame();
    StageContext_SetClearColor(kBlankLineBlack);
}

} // namespace

extern "C" {

s32 Fragment_LoadAndCall(s32 slot, u8* romStart, u8* romEnd, u32 arg, uintptr_t session) {
    auto entry = reinterpret_cast<FragmentEntry>(
        Fragment_Load(slot, reinterpret_cast<uintptr_t>(romStart), reinterpret_cast<uintptr_t>(romEnd)));
    if (entry == nullptr) {
        std::fprintf(stderr, "[game] no overlay at ROM 0x%X\n",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(romStart)));
        Port_FragmentFree(romStart);
        // Handing back the current state keeps callers that store the result where they are. In
        // the menu loop, for example, the state stays at the main menu while the queue is already
        // empty, so the loop ends and the menu state is entered afresh.
        return gGameLoop.nextGameState;
    }
    const s32 result = entry(static_cast<s32>(arg), static_cast<intptr_t>(session));
    Port_FragmentFree(romStart);
    return result;
}

// There is room for one call, so queuing again before the loop has taken the first replaces it. A
// negative arg survives the trip through the unsigned field: -1 is stored as 0xFFFFFFFF and is
// cast back to -1 for the entry.
void Fragment_QueueCall(s32 slot, u8* romStart, u8* romEnd, s32 arg, uintptr_t session) {
    gGameLoop.D_800AF990.pending = 1;
    gGameLoop.D_800AF990.slot = static_cast<s16>(slot);
    gGameLoop.D_800AF990.romStart = romStart;
    gGameLoop.D_800AF990.romEnd = romEnd;
    gGameLoop.D_800AF990.arg = static_cast<u32>(arg);
    gGameLoop.D_800AF990.session = session;
}

void State_Boot(void) {
    // A battle booted from a case file skips every screen; the harness ends the run when the battle is over.
    if (BattleBoot_IsActive() != 0) {
        BattleBoot_Run();
        gGameLoop.nextGameState = GAME_STATE_TITLE;
        return;
    }
    // The flag lasts until GameState::Reset, so entering the boot state again does not ask a
    // second time.
    if (!gGameLoop.languageChosen) {
        gGameLoop.languageChosen = true;
        TextService_Calls()->languageSelect();
    }
    Call(kOverlayLogo, 0, 0);
    // The session is prepared even when the demo is skipped, since State_TitleScreen can run the
    // battle overlay next and does not prepare one itself.
    Session_InitTwoTrainers(SESSION_MODE_OPENING_DEMO, 3, 3);
    if (!sSkipOpening.IsSet()) {
        Call(kOverlayBattle, 0, Session());
    }
    gGameLoop.nextGameState = GAME_STATE_TITLE;
}

// Translates the title overlay's answer. CARTRIDGE_CHECK has no handler in Game_RunState, so it
// becomes the main-menu state with no port and D_800AF988 at 0, which makes that state open the
// cartridge check. TITLE plays a battle and then shows the title again. Other answers are kept as
// the next state, with port 0 active and the direct route to the menu requested.
void State_TitleScreen(void) {
    gGameLoop.nextGameState = Call(kOverlayTitleScreen, 0, 0);
    gSessionContext.modeSelection = 0;
    // State_Battle can come back to the title with SERIES_OVER still set. Left in place, it could
    // make State_MainMenu skip the cartridge check.
    gSessionContext.transitionFlags = 0;
    if (gGameLoop.nextGameState == GAME_STATE_CARTRIDGE_CHECK) {
        gSessionSetup.activeTobikPort = -1;
        gGameLoop.D_800AF988 = 0;
        gGameLoop.nextGameState = GAME_STATE_MAIN_MENU;
    } else if (gGameLoop.nextGameState == GAME_STATE_TITLE) {
        Call(kOverlayBattle, 0, Session());
    } else {
        gSessionSetup.activeTobikPort = 0;
        gGameLoop.D_800AF988 = 1;
    }
}

// Everything this visit allocates sits inside one pool state. The first overlay is queued here;
// after that each overlay may queue the next, and the visit ends when one returns another state or
// queues nothing.
void State_MainMenu(void) {
    SessionContext& s = gSessionContext;
    MainPool_PushState(kTagOverlay);
    gGameLoop.cartridgeDataPushed = false;
    SaveService_Calls()->loadSram();
    Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
    gGameLoop.D_800AF9A4 = StageContext_Allocate(1, 1, 2, 0, 2, 1);
    StageContext_Activate(gGameLoop.D_800AF9A4);
    // Both low bits are compared together, so SERIES_OVER accompanied by another of them does not
    // earn the direct route.
    if ((s.transitionFlags & 3) == SESSION_TRANSITION_SERIES_OVER) {
        s.transitionFlags |= SESSION_TRANSITION_MENU_DIRECT;
    }
    gSessionSetup.activeTobikPortChanged = 0;
    // The direct route uses up D_800AF988 and marks a valid port as changed, so the loop loads
    // that cartridge before the menu opens. On the other route the mark stays 0 and no cartridge
    // is loaded before the check overlay runs.
    if (gGameLoop.D_800AF988 != 0 || (s.transitionFlags & SESSION_TRANSITION_MENU_DIRECT) != 0) {
        gGameLoop.D_800AF988 = 0;
        QueueGameOverlay(kOverlayMainMenu, Session());
        if (IsPort(gSessionSetup.activeTobikPort)) {
            gSessionSetup.activeTobikPortChanged = 1;
        }
    } else {
        QueueGameOverlay(kOverlayCartridgeCheck, Session());
    }
    Tournament_LoadContinueData();
    if (gGameLoop.nextGameState == GAME_STATE_MAIN_MENU) {
        do {
            // A port change made by one overlay takes effect here, before the next one starts. The
            // continue data is read again because the cartridge may now be a different one.
            if (gSessionSetup.activeTobikPortChanged != 0) {
                gSessionSetup.activeTobikPortChanged = 0;
                LoadActiveCartridge();
                Tournament_LoadContinueData();
            }
            // The entry is copied and marked as taken before the call, because the running overlay
            // queues its successor in the same slot. Clearing pending afterwards would lose that
            // successor.
            const FragmentCall call = gGameLoop.D_800AF990;
            gGameLoop.D_800AF990.pending = 0;
            gGameLoop.nextGameState =
                Fragment_LoadAndCall(call.slot, call.romStart, call.romEnd, call.arg, call.session);
        } while (gGameLoop.nextGameState == GAME_STATE_MAIN_MENU && gGameLoop.D_800AF990.pending != 0);
    }
    s.transitionFlags = 0;
    // The stage and the display-list buffers are given up before the pool state that was pushed
    // ahead of them.
    StageContext_Deactivate();
    Gfx_FreeDisplayListBuffers();
    MainPool_PopState(kTagOverlay);
    // A cartridge state may still lie above the overlay state, and only the outer tag is popped.
    // Clearing the flag keeps a later load from popping that cartridge state again.
    gGameLoop.cartridgeDataPushed = false;
}

void State_Battle(void) {
    SessionContext& s = gSessionContext;
    Display_ClearFramebufferLine(kBlankLineWhite);
    // The round survives only when the session is marked as continuing and the restore succeeds.
    // Restore is not even tried without the mark, and either miss starts at round 1.
    if ((s.sessionFlags & SESSION_FLAG_CONTINUING) == 0 || Session_RestoreContinueSession() == 0) {
        s.roundOrDemoId = 1;
    }
    // Read after the restore, so a continued session's mode counts. It is kept in a local because
    // s.mode is overwritten for the cup-clear battle while the original value is still needed.
    const s8 mode = s.mode;
    if (mode == SESSION_MODE_FREE_BATTLE) {
        // A free battle is a single round, whatever round was restored, and closes with VS scene
        // argument 1 instead of the 2 used in a series.
        s.roundOrDemoId = 1;
        Call(kOverlayVsScene, 0, Session());
        Call(kOverlayOrderSelect, 0, Session());
        Call(kOverlayBattle, 0, Session());
        Call(kOverlayVsScene, 1, Session());
        gGameLoop.nextGameState = GAME_STATE_MAIN_MENU;
        return;
    }
    RunSeries();
    if ((s.transitionFlags & SESSION_TRANSITION_TO_TITLE) != 0) {
        gGameLoop.nextGameState = GAME_STATE_TITLE;
        return;
    }
    // From here the checks are not exclusive: one series can lead to the cup-clear battle, the
    // bonus battle and the reward in turn. The flags are read anew each time, so an overlay that
    // has just run can still enable a later step.
    if ((s.transitionFlags & SESSION_TRANSITION_CUP_CLEARED) != 0) {
        ReturnRoster();
        const s8 selection = s.modeSelection;
        s.mode = SESSION_MODE_CUP_CLEAR;
        Call(kOverlayBattle, 0, Session());
        // This overlay receives a number in place of the session: mode 1 gives 4, while another
        // mode with selection 2 gives 2. The selection was saved before the battle overlay could
        // alter it.
        Call(kOverlayCupClear, 0, static_cast<uintptr_t>(mode == 1 ? 4 : selection));
    }
    if ((s.transitionFlags & SESSION_TRANSITION_BONUS_BATTLE) != 0) {
        Session_InitTwoTrainers(SESSION_MODE_BONUS_BATTLE, 10, 13);
        // Set after the initialiser, which would otherwise have the last word on this field.
        s.roundOrDemoId = 8;
        Call(kOverlayBattle, 0, Session());
    }
    if ((s.transitionFlags & SESSION_TRANSITION_BONUS_REWARD) != 0) {
        Call(kOverlayBonusReward, 0, Session());
    }
    gGameLoop.nextGameState = GAME_STATE_MAIN_MENU;
}

// Hands the machine over to the handheld player and takes it back. Sound is drained and switched
// off first and returns only after the player has stopped; raw mode covers just the time from
// start to exit.
void State_TobikPlayer(void) {
    MainPool_PushState(kTagHandheld);
    AudioService_Calls()->audioWaitForIdle(1);
    Display_WaitForFrames(2);
    AudioService_Calls()->audioDisable();
    TobikPlayerLaunchParams params{};
    // The buffer belongs to the pool state pushed above and goes with its pop. The parameters live
    // on this stack frame, so the player must be stopped before the function returns.
    params.partyIcons = static_cast<u16*>(MainPool_Alloc(kIconBufferBytes, MAIN_POOL_SIDE_LEFT));
    Call(kOverlayPartyIcons, static_cast<u32>(gSessionSetup.activeTobikPort), reinterpret_cast<uintptr_t>(&params));
    LinkService_Calls()->dovelSetRawMode(1);
    LinkService_Calls()->tobikPlayerStart(&params);
    const s32 code = LinkService_Calls()->tobikPlayerWaitForExit();
    LinkService_Calls()->dovelSetRawMode(0);
    LinkService_Calls()->tobikPlayerStop(&params);
    Display_WaitForFrames(2);
    AudioService_Calls()->audioEnable();
    // The exit code doubles as the message number. Codes 1 to 3 pass unchanged, while a code such
    // as 7 is out of range and becomes message 0.
    if (code != 0) {
        Game_ShutdownAndLoadFragment(gSessionSetup.activeTobikPort, code);
    }
    LinkService_Calls()->tobikForceReloadPort(gSessionSetup.activeTobikPort);
    // Loading comes before the button setting is stored, since a load in between could replace the
    // new setting before it is committed.
    SaveService_Calls()->loadSram();
    SaveService_Calls()->setTobikPlayerButtonConfig(params.buttonConfig);
    SaveService_Calls()->commitTypedRecord(SAVE_KIND_OPTIONS, 0);
    // prevGameState is updated only after a state function returns, so here it still names the
    // state that led to the player.
    gGameLoop.nextGameState = gGameLoop.prevGameState;
    gGameLoop.D_800AF988 = 1;
    MainPool_PopState(kTagHandheld);
}

void State_DurmdriveBootUnused(void) {
    AudioService_Calls()->audioWaitForIdle(1);
    Display_WaitForFrames(2);
    DurmBootGame(&gDurmBoot.durmAcceptedDescriptor);
}

void State_ReturnToTitle(void) {
    gGameLoop.nextGameState = GAME_STATE_TITLE;
}

void Game_RunState(void) {
    // The state functions overwrite nextGameState, so the one being run is remembered here. After
    // the title chooses the main menu, prevGameState is 0x8010 and nextGameState 0x8040.
    const s32 state = gGameLoop.nextGameState;
    switch (state) {
    case GAME_STATE_BOOT:
        State_Boot();
        break;
    case GAME_STATE_TITLE:
        State_TitleScreen();
        break;
    case GAME_STATE_MAIN_MENU:
        State_MainMenu();
        break;
    case GAME_STATE_BATTLE:
        State_Battle();
        break;
    case GAME_STATE_TOBIK_PLAYER:
        State_TobikPlayer();
        break;
    case GAME_STATE_RETURN_TO_TITLE:
        State_ReturnToTitle();
        break;
    case GAME_STATE_DURMDRIVE_BOOT:
        State_DurmdriveBootUnused();
        break;
    default:
        // Nothing would ever change the state again: say so once and let the other threads run meanwhile.
        if (gGameLoop.unhandledLogged != state) {
            gGameLoop.unhandledLogged = state;
            std::fprintf(stderr, "[game] no handler for game state 0x%X\n", static_cast<unsigned>(state));
        }
        Port_SpinWait();
        break;
    }
    gGameLoop.prevGameState = state;
}

// Does the one-time set-up and then never returns. The GAME pool state has to be pushed before the
// first state runs, because Game_ShutdownAndLoadFragment pops it.
void* Game_RunStateLoop(void* /*arg*/) {
    __osSetFpcCsr(kGameStateFpcsr);
    Sched_AddResetHook(Game_ResetStorageDevice);
    Cont_SetupControllers(0);
    Durm_InitializeBootState();
    SceneService_Calls()->startIconLoader();
    MainPool_PushState(kTagGame);
    gSessionContext.mode = SESSION_MODE_START;
    for (;;) {
        Game_RunState();
    }
}

void Game_ShutdownAndLoadFragment(s32 port, s32 messageId) {
    // The screen indexes its port positions and messages with these; callers outside the game pass other values.
    if (!IsPort(port) || messageId < 0 || messageId >= kFatalMessages) {
        std::fprintf(stderr, "[game] fatal error with port %d and message %d out of range; showing port 0, message 0\n",
                     static_cast<int>(port), static_cast<int>(messageId));
        // Each value is corrected on its own: port 2 with message 9 becomes port 2 with message 0.
        port = IsPort(port) ? port : 0;
        messageId = messageId >= 0 && messageId < kFatalMessages ? messageId : 0;
    }
    // The picture is blanked first, so the power-off, the fade and the video mode change happen
    // out of sight.
    port_osViBlack(1);
    LinkService_Calls()->powerOffAllBrels();
    AudioService_Calls()->audioFadeOutForShutdown();
    Storage_ResetDisk();
    Display_ClearFramebufferLine(kBlankLineBlack);
    Display_ApplyPendingVideoMode();
    Display_WaitForFrames(10);
    // Drops the game's pool memory before the fatal-error overlay is loaded. The message number
    // then travels in the session argument.
    MainPool_PopState(kTagGame);
    Call(kOverlayFatalError, static_cast<u32>(port), static_cast<uintptr_t>(messageId));
}

void Game_ResetStorageDevice(void) {
    Storage_ResetDisk();
}

void Game_UnusedStub(void) {}

// Draws one frame. Kind 3 adds two small lines above the body and kind 2 one large line; another
// value, such as 1, shows only the common text.
void Save_DrawTobikReportErrorScreen(s32 kind) {
    ReportBackground();
    Color_RGB8 top{gTobikReportPanelColours[0][0], gTobikReportPanelColours[0][1], gTobikReportPanelColours[0][2]};
    Color_RGB8 bottom{gTobikReportPanelColours[1][0], gTobikReportPanelColours[1][1], gTobikReportPanelColours[1][2]};
    UiService_Calls()->gradientPanel(144, 100, 352, 200, &top, &bottom);
    TextService_Calls()->beginText();
    TextService_Calls()->fontSetActive(8, -2);
    for (s32 i = 0; i < 4; i++) {
        // The rows land at y = 180, 208, 236 and 264, inside the panel that ends at 300.
        DrawReportText(i, 176, 180 + 28 * i);
    }
    // The yellow set here also applies to the kind-specific lines below, so they must be drawn
    // after it.
    UiService_Calls()->setEnvColor(255, 255, 0, 255);
    DrawReportText(4, 302, 180);
    if (kind == 3) {
        DrawReportText(5, 176, 116);
        DrawReportText(6, 176, 144);
    } else if (kind == 2) {
        TextService_Calls()->fontSetActive(16, -2);
        DrawReportText(7, 188, 132);
    }
    TextService_Calls()->endText();
    BgStage_AdvanceFrame();
}

void Save_DrawReportingScreen(void) {
    ReportBackground();
    Color_RGB8 top{gTobikReportPanelColours[2][0], gTobikReportPanelColours[2][1], gTobikReportPanelColours[2][2]};
    Color_RGB8 bottom{gTobikReportPanelColours[3][0], gTobikReportPanelColours[3][1], gTobikReportPanelColours[3][2]};
    UiService_Calls()->gradientPanel(144, 150, 352, 56, &top, &bottom);
    TextService_Calls()->beginText();
    TextService_Calls()->fontSetActive(16, -2);
    DrawReportText(7, 221, 166);
    TextService_Calls()->endText();
    BgStage_AdvanceFrame();
}

// Holds the player on the error screen until polling the port returns 2, then shows the reporting
// screen and gives back the font and the assets loaded for it.
void Save_RunTobikReportErrorScreen(s32 port) {
    MainPool_PushState(kTagReportScreen);
    TextService_Calls()->fontInit(24, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    StageLoader_UpdateSegments();
    s32 kind = 2;
    for (;;) {
        const s32 watch = LinkService_Calls()->tobikPollCartRemoval(port);
        // The kind is remembered between polls: after a 3, frames keep showing kind 3 until a 1
        // arrives. A 2 ends the loop but is not stored, so the last frame still shows the earlier
        // kind.
        if (watch == 1 || watch == 3) {
            kind = watch;
        }
        Save_DrawTobikReportErrorScreen(kind);
        if (watch == 2) {
            break;
        }
    }
    Save_DrawReportingScreen();
    Save_DrawReportingScreen();
    // Waiting for the retrace comes before the font and the pool state are released, because the
    // frames just drawn use them.
    StageLoader_WaitForRetrace();
    TextService_Calls()->fontFree();
    MainPool_PopState(kTagReportScreen);
}

} // extern "C"

namespace GameState {

// Restores the defaults of the struct: the boot state, an empty queue and cleared flags. The
// report texts and colours are not part of it and stay as they are.
void Reset() {
    gGameLoop = {};
}

// Slots map to windows of 1 MB: slot 2 gives the base plus 0x200000, slot 112 the base plus
// 0x7000000.
PortFragmentEntry OverlayEntry(const GameOverlay& overlay, s32 (*entry)(s32, intptr_t), const char* name) {
    return {overlay.romStart, FRAGMENT_WINDOW_BASE + (static_cast<u32>(overlay.slot) << 20),
            reinterpret_cast<void*>(entry), name};
}

} // namespace GameState
