/*
 * Runs the game-state loop, Game_RunState, against small native functions in the overlay table
 * that log their name and argument and return scripted results. A test sets
 * gGameLoop.nextGameState and the session globals, runs states on the game-state thread, then
 * compares the log in sOverlayCalls and the state chosen next. The check, and the menu when told
 * to, queue a further overlay, which the main-menu state picks up. One test starts from Main
 * instead and watches the threads it creates, and the last two end on the fatal-error screen.
 */
#include "fakes/GameFrameFixture.h"
#include "fakes/StderrCapture.h"

#include "game/audio/audio_manager.h"
#include "game/composition/main.h"
#include "game/gfx/display_worker.h"
#include "game/modes/game_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/session_setup.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace FrameTesting;

namespace {

// What the overlays were called with, in order: "<name>(<arg>)".
std::vector<std::string> sOverlayCalls;
// Results the next calls of each overlay return, front first; 0x8040 when none is left.
std::vector<s32> sTitleResults;
std::vector<s32> sMenuResults;
// Counts calls of the text service's languageSelect, which the fixture replaces.
s32 sLanguageSelects = 0;

// Returns the main-menu state so that a plain overlay can pass the value straight on. Overlays
// with a result of their own ignore it.
s32 RecordOverlay(const char* name, s32 arg) {
    sOverlayCalls.push_back(std::string(name) + "(" + std::to_string(arg) + ")");
    return GAME_STATE_MAIN_MENU;
}

// Takes the first result off the list, so each call of an overlay uses up one. An empty list is no
// error: it gives the main-menu state, which ends a menu visit that has nothing queued.
s32 NextResult(std::vector<s32>& results) {
    if (results.empty()) {
        return GAME_STATE_MAIN_MENU;
    }
    const s32 r = results.front();
    results.erase(results.begin());
    return r;
}

s32 Title(s32 arg, intptr_t) {
    RecordOverlay("title", arg);
    return NextResult(sTitleResults);
}
// What the game's own entry had started by the time its game-state thread reached the first overlay.
struct EntryWatch {
    // Off in the other tests, where Logo just logs its call like the rest.
    bool on = false;
    // Set by the game-state thread and polled by the test's thread, hence atomic. The plain fields
    // are written before it, so they can be read once it is seen true.
    std::atomic<bool> reached{false};
    // Stays at -1 when the thread never got as far as the logo.
    OSPri gameStatePriority = -1;
    std::vector<SchedClient*> clients;
};
EntryWatch sEntryWatch;

s32 Logo(s32 arg, intptr_t) {
    if (sEntryWatch.on) {
        sEntryWatch.gameStatePriority = osGetThreadPri(nullptr);
        // Copies the client pointers in list order, so the test can check which clients have
        // registered and in what order they stand.
        for (SchedClient* c = gScheduler.D_800A9710.clients; c != nullptr; c = c->next) {
            sEntryWatch.clients.push_back(c);
        }
        // Set last: the waiting test may read the priority and the clients as soon as this turns
        // true.
        sEntryWatch.reached = true;
        // Nothing more of the game is needed: the thread waits here until the run ends.
        OSMesg slot{};
        OSMesgQueue never{};
        port_osCreateMesgQueue(&never, &slot, 1);
        // No one else knows this queue, so the receive never returns. The logging call below is
        // not reached, and the queue can live on this thread's stack.
        port_osRecvMesg(&never, nullptr, OS_MESG_BLOCK);
    }
    return RecordOverlay("logo", arg);
}
s32 OrderSelect(s32 arg, intptr_t) {
    return RecordOverlay("order", arg);
}
s32 CartridgeCheck(s32 arg, intptr_t session) {
    RecordOverlay("check", arg);
    // The check names the main menu as the overlay to run next.
    Fragment_QueueCall(kOverlayMainMenu.slot, reinterpret_cast<u8*>(kOverlayMainMenu.romStart),
                       reinterpret_cast<u8*>(kOverlayMainMenu.romEnd), 0, static_cast<uintptr_t>(session));
    // The main-menu result keeps the loop in the menu state, which lets the call queued above run.
    return GAME_STATE_MAIN_MENU;
}
s32 Battle(s32 arg, intptr_t session) {
    RecordOverlay("battle", arg);
    // A series battle ends the series at once.
    if (session != 0) {
        // The bit is added to the flags already there, so a cleared cup set before the battle is
        // still seen after it.
        reinterpret_cast<SessionContext*>(session)->transitionFlags |= SESSION_TRANSITION_SERIES_OVER;
    }
    return 0;
}
s32 VsScene(s32 arg, intptr_t) {
    return RecordOverlay("vs", arg);
}
s32 CupClear(s32 arg, intptr_t session) {
    RecordOverlay("cup", arg);
    // Adds the session argument to the entry just logged, which gives forms such as cup(0)/4.
    sOverlayCalls.back() += "/" + std::to_string(session);
    return 0;
}
// When set, the next menu call queues the cartridge check before it returns.
bool sMenuQueuesTheCheck = false;

s32 MainMenu(s32 arg, intptr_t session) {
    RecordOverlay("menu", arg);
    if (sMenuQueuesTheCheck) {
        // Cleared before queueing, so just one menu call does it. The check queues the menu in
        // turn, and with the flag left set the two would call each other without end.
        sMenuQueuesTheCheck = false;
        Fragment_QueueCall(kOverlayCartridgeCheck.slot, reinterpret_cast<u8*>(kOverlayCartridgeCheck.romStart),
                           reinterpret_cast<u8*>(kOverlayCartridgeCheck.romEnd), 0, static_cast<uintptr_t>(session));
    }
    return NextResult(sMenuResults);
}

// Here the second argument is a message number and not a session, so both are logged.
s32 FatalError(s32 port, intptr_t messageId) {
    sOverlayCalls.push_back("fatal(" + std::to_string(port) + "," + std::to_string(messageId) + ")");
    return 0;
}

// The loop looks its overlays up in this table. It is passed on without a length, so the zero
// entry has to stay at the end.
const PortFragmentEntry kStateOverlayEntries[] = {
    GameState::OverlayEntry(kOverlayTitleScreen, Title, "fragment002"),
    GameState::OverlayEntry(kOverlayLogo, Logo, "fragment003"),
    GameState::OverlayEntry(kOverlayOrderSelect, OrderSelect, "fragment005"),
    GameState::OverlayEntry(kOverlayCartridgeCheck, CartridgeCheck, "fragment006"),
    GameState::OverlayEntry(kOverlayCupClear, CupClear, "fragment011"),
    GameState::OverlayEntry(kOverlayBattle, Battle, "fragment012"),
    GameState::OverlayEntry(kOverlayVsScene, VsScene, "fragment013"),
    GameState::OverlayEntry(kOverlayMainMenu, MainMenu, "fragment014"),
    GameState::OverlayEntry(kOverlayFatalError, FatalError, "fragment025"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kStateOverlayTables{kStateOverlayEntries, nullptr, 0, nullptr, 0};

class GameStateLoop : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The overlays' ROM ranges, zero-filled: the loader copies them, the native entries do the work.
        mRom.assign(0x2C0000, 0);
        LoadRom();
        Port::Fragments::SetTables(&kStateOverlayTables);
        // The log, the scripted results and the watch are file-level, so what one test leaves
        // behind has to be cleared for the next.
        sOverlayCalls.clear();
        sTitleResults.clear();
        sMenuResults.clear();
        sLanguageSelects = 0;
        sMenuQueuesTheCheck = false;
        sEntryWatch.on = false;
        sEntryWatch.reached = false;
        sEntryWatch.gameStatePriority = -1;
        sEntryWatch.clients.clear();
        // Each table starts as a copy of the game's own calls, and only the entries that matter
        // are then replaced. What a test does not replace still runs the game's function.
        mSaveCalls = kSaveServiceGameCalls;
        mAudioCalls = kAudioServiceGameCalls;
        mLinkCalls = kLinkServiceGameCalls;
        mTextCalls = kTextServiceGameCalls;
        mTextCalls.languageSelect = [] { sLanguageSelects++; };
        mSaveCalls.loadSram = [] { return 0; };
        mSaveCalls.readContinueData = [](SaveContinueSession*, TobikSavePortSnapshot*, BattleCrin*) -> s8 {
            return -1;
        };
        mLinkCalls.expForLevel = [](s32, s32) { return 0u; };
        mLinkCalls.recalcStats = [](BattleCrin*) {};
        mLinkCalls.copySpeciesName = [](char* out, s32) { out[0] = '\0'; };
        // The services are given the address of the fixture's tables, so a test can still replace
        // an entry after SetUp and have it take effect.
        SaveService_SetCallsForTesting(&mSaveCalls);
        AudioService_SetCallsForTesting(&mAudioCalls);
        LinkService_SetCallsForTesting(&mLinkCalls);
        TextService_SetCallsForTesting(&mTextCalls);
    }
    void TearDown() override {
        // The tables are members of this fixture, so the services must let go of them before it is
        // destroyed.
        SaveService_SetCallsForTesting(nullptr);
        AudioService_SetCallsForTesting(nullptr);
        LinkService_SetCallsForTesting(nullptr);
        TextService_SetCallsForTesting(nullptr);
        FrameTest::TearDown();
    }

    // Runs states from `first` on the game-state thread until `count` states have run.
    void RunStates(s32 first, int count) {
        RunGame([&] {
            // Only the first state is set by hand. Each later pass runs whatever state the one
            // before it chose.
            gGameLoop.nextGameState = first;
            for (int i = 0; i < count; i++) {
                Game_RunState();
            }
        });
    }

    SaveServiceCalls mSaveCalls{};
    AudioServiceCalls mAudioCalls{};
    LinkServiceCalls mLinkCalls{};
    TextServiceCalls mTextCalls{};
};

// The idle thread starts every thread and then gives up its turn: the threads run first in priority order, so those
// that wait on the scheduler (the audio thread, then the display worker) have registered before the game-state
// thread, the lowest of them, runs at all.
TEST_F(GameStateLoop, EntryStartsTheThreadsAndTheGameStateRunsLastAtItsPriority) {
    Env("PORT_NO_AUDIO", "1");
    Env("PORT_SKIP_OPENING", "1");
    // Must be set before Main, because the game-state thread looks at it as soon as it enters the
    // logo.
    sEntryWatch.on = true;
    // No controllers here: the game's set-up is answered at once, and no controller database is touched.
    Port::Os::Devices::RefuseControllerRequests();
    Main();
    // A time limit, so that a game stuck in its start-up fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    PumpUntil([&] { return sEntryWatch.reached.load() || std::chrono::steady_clock::now() > deadline; });
    StopGame();
    // Stops the test here on a timeout, since the watched values below mean nothing if the logo
    // was never entered.
    ASSERT_TRUE(sEntryWatch.reached.load()) << "the game-state loop never reached its first overlay";
    EXPECT_EQ(sEntryWatch.gameStatePriority, 20);
    EXPECT_EQ(sEntryWatch.clients,
              (std::vector<SchedClient*>{&gAudioManager.D_800AAE38, &gDisplayWorker.D_800870D0.client}));
    // Empty although the logo was entered: with the watch on, Logo blocks before it logs.
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{}));
    // The logo is as far as the thread gets, so the language was chosen before the first overlay.
    EXPECT_EQ(sLanguageSelects, 1);
}

TEST_F(GameStateLoop, BootPlaysLogoAndDemoBattleOnceThenTheTitle) {
    Env("PORT_SKIP_OPENING", std::nullopt);
    RunGame([] {
        for (int run = 0; run < 2; run++) {
            // Set again on each pass, because a finished boot has already moved the next state on.
            gGameLoop.nextGameState = GAME_STATE_BOOT;
            Game_RunState();
        }
    });
    // Each boot plays one logo and one demo battle; the title belongs to the next state and is not
    // run here.
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"logo(0)", "battle(0)", "logo(0)", "battle(0)"}));
    EXPECT_EQ(gSessionContext.mode, SESSION_MODE_OPENING_DEMO);
    EXPECT_EQ(sLanguageSelects, 1) << "the language is chosen on the first boot of a run only";
    EXPECT_EQ(gGameLoop.prevGameState, GAME_STATE_BOOT);
}

TEST_F(GameStateLoop, SkippingTheOpeningStillPreparesTheDemoSession) {
    Env("PORT_SKIP_OPENING", "1");
    RunStates(GAME_STATE_BOOT, 1);
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"logo(0)"}));
    // The battle is left out but the session mode is the same as after a played opening, so later
    // states find the same set-up.
    EXPECT_EQ(gSessionContext.mode, SESSION_MODE_OPENING_DEMO);
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_TITLE);
}

TEST_F(GameStateLoop, TitleRoutesByItsResult) {
    // The first result makes the title state play the demo battle and come back to the title. The
    // second leads to the main-menu state with no port chosen, which is the route through the
    // cartridge check.
    sTitleResults = {GAME_STATE_TITLE, GAME_STATE_CARTRIDGE_CHECK};
    RunStates(GAME_STATE_TITLE, 2);
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"title(0)", "battle(0)", "title(0)"}));
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gSessionSetup.activeTobikPort, -1);
    EXPECT_EQ(gGameLoop.D_800AF988, 0);
}

// Follows the route through the check: the title's result leads to the menu state, which runs the
// check first, then the menu the check queued. The menu queues nothing, so pending ends at 0.
TEST_F(GameStateLoop, MainMenuRunsQueuedCallsUntilNoneIsQueued) {
    sTitleResults = {GAME_STATE_CARTRIDGE_CHECK};
    sMenuResults = {GAME_STATE_MAIN_MENU};
    RunStates(GAME_STATE_TITLE, 2);
    // The check queues the menu; the menu returns 0x8040 without queueing: the state ends.
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"title(0)", "check(0)", "menu(0)"}));
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 0);
}

TEST_F(GameStateLoop, AMenuCallThatLeavesTheMenuStateEndsItWithItsQueuedCallKept) {
    sTitleResults = {GAME_STATE_MAIN_MENU};
    // The menu asks for another state while a call is waiting. The result wins: the check is not
    // run, and pending still reads 1 afterwards.
    sMenuResults = {GAME_STATE_BATTLE};
    sMenuQueuesTheCheck = true;
    RunStates(GAME_STATE_TITLE, 2);
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"title(0)", "menu(0)"}));
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_BATTLE);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
}

// After a battle series the menu state opens the menu itself only when the series ended without a cleared cup.
TEST_F(GameStateLoop, ASeriesEndedWithoutACupOpensTheMenuDirectly) {
    // Three settings of the flags: the series over alone opens the menu, while the series over
    // with a cleared cup, or no flag at all, goes through the check first.
    const struct {
        u16 flags;
        const char* first;
    } cases[] = {{SESSION_TRANSITION_SERIES_OVER, "menu(0)"},
                 {SESSION_TRANSITION_SERIES_OVER | SESSION_TRANSITION_CUP_CLEARED, "check(0)"},
                 {0, "check(0)"}};
    for (const auto& c : cases) {
        // SetUp runs once for the whole test, so the log has to be emptied for each case.
        sOverlayCalls.clear();
        sMenuResults = {GAME_STATE_TITLE};
        RunGame([&] {
            // Cleared because a set flag, or a port already chosen, could open the menu directly
            // and hide the effect of the transition flags.
            gGameLoop.D_800AF988 = 0;
            gSessionSetup.activeTobikPort = -1;
            gSessionContext.transitionFlags = c.flags;
            gGameLoop.nextGameState = GAME_STATE_MAIN_MENU;
            Game_RunState();
        });
        // The first entry is read below, so an empty log has to stop the test here.
        ASSERT_FALSE(sOverlayCalls.empty());
        EXPECT_EQ(sOverlayCalls[0], c.first) << "transition flags " << c.flags;
        // The flags are used up by the visit, so the next menu state does not take the same series
        // end for a new one.
        EXPECT_EQ(gSessionContext.transitionFlags, 0);
    }
}

// The player goes back to the state that started it, and the next main-menu state opens the menu itself.
TEST_F(GameStateLoop, LeavingTheHandheldPlayerGoesBackToTheStateBeforeIt) {
    mAudioCalls.audioWaitForIdle = [](s32) { return 1; };
    mAudioCalls.audioDisable = [] { return 1; };
    mAudioCalls.audioEnable = [] {};
    mLinkCalls.dovelSetRawMode = [](int) {};
    mLinkCalls.tobikPlayerStart = [](TobikPlayerLaunchParams*) {};
    mLinkCalls.tobikPlayerWaitForExit = [] { return 0; };
    mLinkCalls.tobikPlayerStop = [](TobikPlayerLaunchParams*) {};
    mLinkCalls.tobikForceReloadPort = [](s32) {};
    mSaveCalls.setTobikPlayerButtonConfig = [](s32) { return 1; };
    mSaveCalls.commitTypedRecord = [](s32, s32) {};
    Fakes::StderrCapture err; // the party icons' overlay is not in the table
    RunGame([] {
        gSessionSetup.activeTobikPort = 0;
        gGameLoop.D_800AF988 = 0;
        // The player state takes its next state from this value. The loop replaces it with the
        // player's own state only afterwards, which is why the title appears as the next state and
        // the player as the previous one below.
        gGameLoop.prevGameState = GAME_STATE_TITLE;
        gGameLoop.nextGameState = GAME_STATE_TOBIK_PLAYER;
        Game_RunState();
    });
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_TITLE);
    // With this flag set, the next main-menu state opens the menu without the check.
    EXPECT_EQ(gGameLoop.D_800AF988, 1);
    EXPECT_EQ(gGameLoop.prevGameState, GAME_STATE_TOBIK_PLAYER);
}

TEST_F(GameStateLoop, TitleOtherResultOpensTheMenuDirectlyOnPortZero) {
    // A result other than the title or the check chooses port 0, and the menu state then skips the
    // check: the log goes from the title straight to the menu.
    sTitleResults = {GAME_STATE_MAIN_MENU};
    sMenuResults = {GAME_STATE_BATTLE};
    RunStates(GAME_STATE_TITLE, 2);
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"title(0)", "menu(0)"}));
    EXPECT_EQ(gSessionSetup.activeTobikPort, 0);
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_BATTLE);
}

TEST_F(GameStateLoop, FreeBattleRunsItsFourScenesAndReturnsToTheMenu) {
    gSessionContext.mode = SESSION_MODE_FREE_BATTLE;
    RunStates(GAME_STATE_BATTLE, 1);
    // The versus scene frames the battle, with argument 0 before it and 1 after it. The single
    // battle is enough because Battle marks the series as over.
    EXPECT_EQ(sOverlayCalls, (std::vector<std::string>{"vs(0)", "order(0)", "battle(0)", "vs(1)"}));
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_MAIN_MENU);
}

TEST_F(GameStateLoop, ClearedCupPlaysTheCupBattleAndItsScene) {
    gSessionContext.mode = 1;
    gSessionContext.modeSelection = 2;
    // Set before the series begins. Battle adds its own flag to it, so the state sees both bits
    // and goes on from the first battle to vs(2), the cup battle and the cup scene.
    gSessionContext.transitionFlags = SESSION_TRANSITION_CUP_CLEARED;
    RunStates(GAME_STATE_BATTLE, 1);
    EXPECT_EQ(sOverlayCalls,
              (std::vector<std::string>{"vs(0)", "order(0)", "battle(0)", "vs(2)", "battle(0)", "cup(0)/4"}));
    // The session mode is changed on the way, from 1 to the cup-clear mode.
    EXPECT_EQ(gSessionContext.mode, SESSION_MODE_CUP_CLEAR);
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_MAIN_MENU);
}

TEST_F(GameStateLoop, ReturnToTitleBecomesTheTitle) {
    RunStates(GAME_STATE_RETURN_TO_TITLE, 1);
    // This state runs no overlay; all it does is name the title as the next state.
    EXPECT_TRUE(sOverlayCalls.empty());
    EXPECT_EQ(gGameLoop.nextGameState, GAME_STATE_TITLE);
    EXPECT_EQ(gGameLoop.prevGameState, GAME_STATE_RETURN_TO_TITLE);
}

TEST_F(GameStateLoop, AStateWithoutHandlerIsReportedOnceAndGivesTheOthersTheirTurn) {
    Fakes::StderrCapture err;
    uint64_t waited = 0;
    RunGame([&] {
        // Ticks are counted around the three passes alone, so the time the thread took to start is
        // not included.
        const uint64_t before = Port::Os::gTick.load();
        gGameLoop.nextGameState = 0x1234;
        for (int i = 0; i < 3; i++) {
            Game_RunState();
        }
        waited = Port::Os::gTick.load() - before;
    });
    EXPECT_EQ(err.Count("no handler for game state 0x1234"), 1u);
    // Each read waits for the next retrace; the first may already be due.
    EXPECT_GE(waited, 2u);
}

TEST_F(GameStateLoop, ShutdownShowsTheFatalErrorScreenOnlyWithAPortAndMessageItHas) {
    mAudioCalls.audioFadeOutForShutdown = [] {};
    struct Case {
        s32 port, message;
        const char* shown;
    };
    // Ports and messages from 0 to 3 are kept and anything else becomes 0, each on its own: (4, 1)
    // is shown as (0, 1) and (2, 4) as (2, 0).
    const Case cases[] = {
        {3, 2, "fatal(3,2)"},  {0, 0, "fatal(0,0)"}, {4, 1, "fatal(0,1)"},
        {-1, 3, "fatal(0,3)"}, {2, 4, "fatal(2,0)"}, {1, -7, "fatal(1,0)"},
    };
    Fakes::StderrCapture err;
    RunGame([&] {
        // All cases share one run, since the fatal-error function here returns and the shutdown
        // call comes back to the loop. Each shutdown drops a pool state, so each case pushes its
        // own.
        for (const Case& c : cases) {
            MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
            Game_ShutdownAndLoadFragment(c.port, c.message);
        }
    });
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        expected.push_back(c.shown);
    }
    EXPECT_EQ(sOverlayCalls, expected);
    // Four of the six cases have one value out of range, and each of them is reported once.
    EXPECT_EQ(err.Count("out of range"), 4u);
}

// A cartridge whose first box set-up is never written (a read-only save) gets the report screen between tries, then
// the fatal-error screen, instead of being asked for forever.
TEST_F(GameStateLoop, BoxSetUpThatKeepsFailingEndsOnTheFatalErrorScreen) {
    // The replaced calls are lambdas without captures, so they can count only in statics. These
    // outlive the test, so they are set to 0 before use.
    static int sWrites;
    static int sReportPolls;
    sWrites = 0;
    sReportPolls = 0;
    mLinkCalls.tobikGetSaveState = [](s32) -> u8 { return 0; };
    mLinkCalls.tobikLoadPort = [](s32) { return 1; };
    // No boxes on the cartridge is what makes the menu state try to set them up.
    mLinkCalls.tobikGetBoxCount = [](s32) { return 0; };
    mLinkCalls.tobikValidateBeforeWrite = [](s32) {};
    mLinkCalls.tobikInitializeBoxesAndWrite = [](s32) {
        sWrites++;
        // A result of 0 means the write failed, so every try ends the same way.
        return 0;
    };
    mLinkCalls.tobikPollCartRemoval = [](s32) {
        sReportPolls++;
        return 2; // the same cartridge is back at once
    };
    mLinkCalls.tobikRequireBrelPresent = [](s32) {};
    mTextCalls.fontInit = [](s32, s32) { return 0; };
    mTextCalls.fontFree = [] {};
    mAudioCalls.audioFadeOutForShutdown = [] {};
    Fakes::StderrCapture err;
    RunGame([] {
        MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
        // The flag and the chosen port lead straight to the cartridge's set-up, so no check is
        // logged before the fatal-error screen.
        gGameLoop.D_800AF988 = 1;
        gSessionSetup.activeTobikPort = 0;
        gGameLoop.nextGameState = GAME_STATE_MAIN_MENU;
        Game_RunState();
    });
    EXPECT_EQ(sWrites, 3);
    // Three tries have two gaps between them: write, report, write, report, write, and then the
    // fatal-error screen instead of a third report.
    EXPECT_EQ(sReportPolls, 2) << "the report screen runs between tries only";
    ASSERT_FALSE(sOverlayCalls.empty());
    // Port 0, as chosen above, with message 3; both are in range and so are shown unchanged.
    EXPECT_EQ(sOverlayCalls.front(), "fatal(0,3)");
    EXPECT_EQ(err.Count("refuses its box set-up"), 1u);
}

} // namespace
