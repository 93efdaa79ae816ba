/*
 * Drives the main menu directly, without the screen loop, and checks its item flags, cursor, state
 * changes, sounds and queued fragments. A test scripts the cartridge link and the session globals,
 * builds a screen with MainMenu_LoadTobikSaveSummary or MainMenu_InitScreen, and then sends
 * presses through Update. A choice shows first in the screen's nextState and result, and in
 * gGameLoop.D_800AF990 when a fragment is queued; the result is returned only by a later update,
 * once the windows and items are gone. The globals are shared by all tests, so the fixture resets
 * them on both sides of each one.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/ScreenServices.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/modes/game_state.h"
#include "game/modes/main_menu/main_menu.h"
#include "game/modes/main_menu/main_menu_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// These are single bits of the pad word, so two can be pressed in one update by joining them with
// a bitwise or.
constexpr u16 kButtonA = 0x8000;
constexpr u16 kButtonB = 0x4000;
constexpr u16 kDpadRight = 0x0100;

// The main menu's set-up and state machine with the cartridge link and the sounds scripted; player 1's pad set by
// hand for each update.
class MainMenuLogic : public ::testing::Test {
protected:
    // The menu reads player 1 through a global pointer, which is aimed at the fixture's own pad.
    // TearDown puts the saved pointer back, so the global does not go on pointing at a pad that
    // was destroyed with the fixture.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        mSavedPlayer = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        gPlayer1Controller = mSavedPlayer;
        Game::Reset();
    }

    // Looks at the disabled bit alone, so other flags on an item do not matter. The result is a
    // set, which lets a test compare it with the item numbers it expects.
    std::set<s32> Disabled(const MainMenuScreen& screen) const {
        std::set<s32> items;
        for (s32 i = 0; i < MAIN_MENU_ITEMS; i++) {
            if ((screen.itemList.itemFlags[i] & MENU_ITEM_DISABLED) != 0) {
                items.insert(i);
            }
        }
        return items;
    }
    // One update with these buttons newly pressed.
    s32 Update(MainMenuScreen* screen, u16 pressed) {
        // The press is taken back after the call, so it lasts for exactly one update and a later
        // direct read of the pad finds nothing pressed.
        mPad.buttonPressed = pressed;
        const s32 result = MainMenu_UpdateScreen(screen);
        mPad.buttonPressed = 0;
        return result;
    }
    // Moves the opening animation on by hand and takes one step of it, so that a test can send its
    // choice in the next update instead of running the frames in between.
    static void Open(Window& window) {
        window.animTimer = 6;
        Window_UpdateAnimation(&window);
    }

    Fakes::ScreenServices mServices;
    Controller mPad{};
    Controller* mSavedPlayer = nullptr;
};

TEST_F(MainMenuLogic, CartridgeStatusDecidesWhichItemsCanBeChosen) {
    struct Case {
        const char* name;
        s32 port;
        Fakes::LinkServices::Port cartridge;
        s32 status;
        std::set<s32> disabled;
    };
    using P = Fakes::LinkServices::Port;
    // The expected status falls from 4 to 0 as the cartridge becomes more usable, and fewer items
    // stay closed. Item 1 is closed in each row, items 4 and 7 in none. Under statuses 2 and 1 the
    // party decides item 5: with status 2 it is closed for a party of 0 and open for a party of 2.
    const Case cases[] = {
        {"NoPort", -1, P{}, 4, {0, 1, 2, 3, 5, 6, 8}},
        {"SaveUnusable", 1, P{.saveState = 3, .game = 1}, 3, {0, 1, 2, 3, 5, 8}},
        {"NoCatalonEmptyParty", 1, P{.saveState = 0, .game = 1, .partyCount = 0}, 2, {0, 1, 2, 3, 5}},
        {"NoCatalonWithParty", 1, P{.saveState = 0, .game = 1, .partyCount = 2}, 2, {0, 1, 2, 3}},
        {"NotAtCenterEmptyParty", 1, P{.saveState = 0, .game = 1, .catalon = true}, 1, {0, 1, 2, 5}},
        {"NotAtCenter", 1, P{.saveState = 0, .game = 1, .catalon = true, .partyCount = 6}, 1, {0, 1, 2}},
        {"Ready", 1, P{.saveState = 0, .game = 1, .catalon = true, .savedAtCenter = true}, 0, {1}},
    };
    for (const Case& c : cases) {
        // Each row starts from reset globals, fresh pools and empty ports, so its outcome does not
        // depend on the row before it. The session's port is set after the reset for the same
        // reason.
        Game::Reset();
        Memory_InitPools();
        mServices.link.ports = {};
        mServices.link.ports[1] = c.cartridge;
        gSessionSetup.activeTobikPort = static_cast<s16>(c.port);
        MainMenuScreen* screen = MainMenu_LoadTobikSaveSummary();
        ASSERT_NE(screen, nullptr) << c.name;
        EXPECT_EQ(screen->mode, c.status) << c.name;
        EXPECT_EQ(Disabled(*screen), c.disabled) << c.name;
        EXPECT_EQ(screen->state, MAIN_MENU_GRID) << c.name;
        // The screen belongs to the caller once it is returned, so each test that loads one also
        // frees it.
        Util_Free(screen);
    }
}

TEST_F(MainMenuLogic, StoredCreatureOfTheOtherRegionClosesTheLabOnly) {
    mServices.link.ports[2] = {.saveState = 0, .game = 1, .catalon = true, .savedAtCenter = true, .western = false};
    // The last value of a stored creature is compared with the cartridge's western flag. Here that
    // flag is false, so the second creature differs, and one such creature is enough to close the
    // lab.
    mServices.link.consoleBoxes[3] = {{100, 7, false}, {101, 8, true}};
    gSessionSetup.activeTobikPort = 2;
    MainMenuScreen* screen = MainMenu_LoadTobikSaveSummary();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mode, MAIN_MENU_OTHER_REGION);
    EXPECT_EQ(Disabled(*screen), (std::set<s32>{0, 1}));
    EXPECT_EQ(screen->textWindow.window.title, sOtherRegionTitle);
    EXPECT_EQ(screen->textWindow.text, sOtherRegionText);
    Util_Free(screen);

    // Only the box changes between the two loads: the differing creature is gone while the port
    // and the cartridge stay the same. The return to ready can therefore come from nothing else.
    mServices.link.consoleBoxes[3] = {{100, 7, false}};
    screen = MainMenu_LoadTobikSaveSummary();
    EXPECT_EQ(screen->mode, MAIN_MENU_READY) << "creatures of the cartridge's own region change nothing";
    Util_Free(screen);
}

// The region check closes the lab terminal after the remembered cursor was placed: the cursor still leaves it.
TEST_F(MainMenuLogic, CursorLeftOnTheLabMovesOffWhenTheRegionCheckClosesIt) {
    mServices.link.ports[2] = {.saveState = 0, .game = 1, .catalon = true, .savedAtCenter = true, .western = true};
    mServices.link.consoleBoxes[0] = {{100, 7, false}};
    gSessionSetup.activeTobikPort = 2;
    // The remembered cursor is stored one higher than the item number, so 1 means item 0, the lab
    // terminal. The region check closes item 0, item 1 is closed as well, and the cursor comes to
    // rest on item 2.
    gMainMenu.lastCursor = 1;
    MainMenuScreen* screen = MainMenu_LoadTobikSaveSummary();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->mode, MAIN_MENU_OTHER_REGION);
    EXPECT_EQ(screen->itemList.menu.cursor, 2) << "the nearest open item after the lab terminal";
    Util_Free(screen);
}

// However the cursor came to rest on a closed item, A there only beeps and opens nothing.
TEST_F(MainMenuLogic, AOnAClosedItemOnlyBeeps) {
    MainMenuScreen screen{};
    MainMenu_InitScreen(&screen, MAIN_MENU_NO_PORT, 4);
    // Item 0 is closed when no port is active. Writing the cursor after the set-up puts it there
    // without going through the placement that keeps it on open items.
    screen.itemList.menu.cursor = 0;
    EXPECT_EQ(Update(&screen, kButtonA), 0);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    EXPECT_EQ(screen.state, MAIN_MENU_GRID);
    EXPECT_EQ(screen.messageWindow.window.title, nullptr) << "no confirmation was set up";
}

TEST_F(MainMenuLogic, CursorStartsOnTheLastVisitsItemOrOnFreeBattle) {
    struct Case {
        s32 last;
        s32 port;
        s32 cursor;
    };
    mServices.link.ports[0] = {.saveState = 0, .game = 1, .catalon = true, .savedAtCenter = true};
    // Without a port only items 4 and 7 are open: a remembered lab terminal gives way to the nearest open item.
    const Case cases[] = {{0, 0, 4}, {3, 0, 2}, {9, 0, 8}, {1, -1, 4}, {8, -1, 7}, {9, -1, 7}};
    for (const Case& c : cases) {
        gMainMenu.lastCursor = c.last;
        gSessionSetup.activeTobikPort = static_cast<s16>(c.port);
        MainMenuScreen* screen = MainMenu_LoadTobikSaveSummary();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->itemList.menu.cursor, c.cursor) << c.last << "/" << c.port;
        Util_Free(screen);
    }
}

TEST_F(MainMenuLogic, EachItemQueuesItsFragment) {
    struct Case {
        s32 item;
        s32 result;
        u32 romStart;
        u32 arg;
    };
    // Items 1, 6 and 9 return 0x8060 and queue nothing; the others return 0x8040 with a ROM start.
    // Item 7 is the only one that passes an argument other than 0.
    const Case cases[] = {{0, 0x8040, 0x238BD0, 0}, {1, 0x8060, 0, 0},        {2, 0x8040, 0x252E10, 0},
                          {3, 0x8040, 0x262620, 0}, {4, 0x8040, 0x166580, 0}, {5, 0x8040, 0x293410, 0},
                          {6, 0x8060, 0, 0},        {7, 0x8040, 0x162BE0, 1}, {8, 0x8040, 0x1720F0, 0},
                          {9, 0x8060, 0, 0}};
    for (const Case& c : cases) {
        // Cleared for each item, since an item that queues nothing would otherwise still show the
        // fragment of the item before it.
        gGameLoop.D_800AF990 = {};
        EXPECT_EQ(MainMenu_LoadSelectedFragment(c.item), c.result) << c.item;
        EXPECT_EQ(gGameLoop.D_800AF990.pending, c.romStart != 0 ? 1 : 0) << c.item;
        EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), c.romStart) << c.item;
        EXPECT_EQ(gGameLoop.D_800AF990.arg, c.arg) << c.item;
    }
}

TEST_F(MainMenuLogic, ContinuedTournamentGoesBackToTheFreeBattleWithoutTheMenu) {
    // With this flag MainMenu_Enter queues the free battle at once. The empty service log shows
    // that it returned before any of the menu's set-up.
    gSessionContext.transitionFlags = SESSION_TRANSITION_MENU_DIRECT;
    EXPECT_EQ(MainMenu_Enter(1, 0), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)),
              kOverlayFreeBattle.romStart);
    EXPECT_EQ(gGameLoop.D_800AF990.arg, 0u);
    EXPECT_TRUE(mServices.Calls().empty()) << "nothing loaded or drawn";
}

TEST_F(MainMenuLogic, LauncherQueuesTheMenuAndEachRelayTheLauncher) {
    EXPECT_EQ(MainMenuLauncher_QueueMainMenu(0, 0), GAME_STATE_MAIN_MENU);
    EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)), kOverlayMainMenu.romStart);
    for (auto relay : {UnusedRelay021_QueueMainMenuLauncher, UnusedRelay022_QueueMainMenuLauncher,
                       UnusedRelay023_QueueMainMenuLauncher, UnusedRelay024_QueueMainMenuLauncher}) {
        // All the relays queue the same launcher, so without clearing the queue a relay that did
        // nothing would pass on the result of the one before. The returned state is the same as
        // the launcher's; only the queued ROM start tells the two steps apart.
        gGameLoop.D_800AF990 = {};
        EXPECT_EQ(relay(0, 0), GAME_STATE_MAIN_MENU);
        EXPECT_EQ(static_cast<u32>(reinterpret_cast<uintptr_t>(gGameLoop.D_800AF990.romStart)),
                  kOverlayMenuLauncher.romStart);
        EXPECT_EQ(gGameLoop.D_800AF990.arg, 0u);
    }
}

TEST_F(MainMenuLogic, ContinuePromptChoices) {
    struct Case {
        s32 choice;
        s32 sound;
        u8 sessionFlags;
        s32 nextState;
        bool resetContinue;
    };
    // Choice 0 leaves for the battle with the session flags at 0x03. Choices 1 and 2 both clear
    // the flags and go back to the grid, but only choice 2 also resets the stored continue data.
    const Case cases[] = {{0, 30, 0x03, MAIN_MENU_LEAVE, false},
                          {1, 3, 0x00, MAIN_MENU_GRID, false},
                          {2, 31, 0x00, MAIN_MENU_GRID, true}};
    for (const Case& c : cases) {
        mServices.Clear();
        // The flag has to be set before MainMenu_InitScreen, which reads it to decide whether the
        // screen starts in the prompt or in the grid.
        gSessionContext.sessionFlags = SESSION_FLAG_CONTINUE_LOADED;
        MainMenuScreen screen{};
        MainMenu_InitScreen(&screen, MAIN_MENU_NO_PORT, 4);
        ASSERT_EQ(screen.state, MAIN_MENU_PROMPT);
        Open(screen.promptWindow.window);
        screen.promptWindow.menu.cursor = c.choice;
        // The update returns 0 even for the choice that leaves: it only starts closing the window
        // and notes where to go next.
        EXPECT_EQ(Update(&screen, kButtonA), 0) << c.choice;
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{c.sound}) << c.choice;
        EXPECT_EQ(gSessionContext.sessionFlags, c.sessionFlags) << c.choice;
        EXPECT_EQ(screen.nextState, c.nextState) << c.choice;
        EXPECT_EQ(screen.promptWindow.window.animTimer, WINDOW_CLOSE_TIMER) << c.choice;
        EXPECT_EQ(mServices.Has("reset 21,0"), c.resetContinue) << c.choice;
        if (c.choice == 0) {
            EXPECT_EQ(screen.result, GAME_STATE_BATTLE);
            EXPECT_EQ(screen.itemList.fadeTimer, 13) << "the items fade out";
        }
    }
}

TEST_F(MainMenuLogic, LeavingWaitsForTheWindowAndTheItemsToGo) {
    MainMenuScreen screen{};
    MainMenu_InitScreen(&screen, MAIN_MENU_NO_PORT, 4);
    screen.state = MAIN_MENU_PROMPT;
    screen.nextState = MAIN_MENU_GRID;
    // The window is marked closed by hand, so the next update moves on to nextState at once with
    // no frames of closing animation.
    screen.promptWindow.window.state = WINDOW_CLOSED;
    EXPECT_EQ(Update(&screen, 0), 0);
    EXPECT_EQ(screen.state, MAIN_MENU_GRID);

    screen.state = MAIN_MENU_CONFIRM;
    screen.nextState = MAIN_MENU_LEAVE;
    screen.result = 0x8040;
    // While the items are still closing, the update must hold back the result and return 0. It
    // hands over 0x8040 only after their fade state is closed too.
    screen.itemList.fadeState = WINDOW_CLOSING;
    EXPECT_EQ(Update(&screen, 0), 0);
    screen.itemList.fadeState = WINDOW_CLOSED;
    EXPECT_EQ(Update(&screen, 0), 0x8040);
}

TEST_F(MainMenuLogic, GridOpensTheConfirmationOnAAndOnlyBeepsOnB) {
    MainMenuScreen screen{};
    MainMenu_InitScreen(&screen, MAIN_MENU_NO_PORT, 7);
    EXPECT_EQ(Update(&screen, kButtonB), 0);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{8});
    EXPECT_EQ(screen.state, MAIN_MENU_GRID);
    mServices.Clear();
    EXPECT_EQ(Update(&screen, kButtonA), 0);
    EXPECT_EQ(mServices.Sounds(), std::vector<int>{2});
    EXPECT_EQ(screen.state, MAIN_MENU_CONFIRM);
    // The buttons are placed relative to the window's left edge at 54, so yes lands at 411 and no
    // at 496. Moving the window has to move both.
    EXPECT_EQ(screen.messageWindow.window.frame.x, 54);
    EXPECT_EQ(screen.messageWindow.yesButton.x, 54 + 357);
    EXPECT_EQ(screen.messageWindow.noButton.x, 54 + 442);
    EXPECT_EQ(screen.messageWindow.image, &gMainMenuItemImages[7]);
}

TEST_F(MainMenuLogic, ConfirmationYesQueuesTheItemAndNoGoesBack) {
    struct Case {
        s32 item;
        s32 choice;
        u16 pressed;
        s32 sound;
        s32 nextState;
        s32 result;
    };
    // Yes on item 4 has a sound of its own, 28 instead of 2. The last row leaves the cursor on yes
    // and presses B, which must still count as no and queue nothing.
    const Case cases[] = {{7, 0, kButtonA, 2, MAIN_MENU_LEAVE, 0x8040},
                          {4, 0, kButtonA, 28, MAIN_MENU_LEAVE, 0x8040},
                          {4, 1, kButtonA, 3, MAIN_MENU_GRID, 0},
                          {4, 0, kButtonB, 3, MAIN_MENU_GRID, 0}};
    for (const Case& c : cases) {
        mServices.Clear();
        gGameLoop.D_800AF990 = {};
        MainMenuScreen screen{};
        MainMenu_InitScreen(&screen, MAIN_MENU_NO_PORT, c.item);
        Update(&screen, kButtonA);
        Open(screen.messageWindow.window);
        screen.messageWindow.choice.index = c.choice;
        // Drops the sound made by opening the confirmation, so that the list compared below holds
        // the sound of the choice alone.
        mServices.Clear();
        EXPECT_EQ(Update(&screen, c.pressed), 0);
        EXPECT_EQ(mServices.Sounds(), std::vector<int>{c.sound}) << c.item << "/" << c.choice;
        EXPECT_EQ(screen.nextState, c.nextState);
        EXPECT_EQ(screen.result, c.result);
        EXPECT_EQ(gGameLoop.D_800AF990.pending, c.result != 0 ? 1 : 0);
    }
}

TEST_F(MainMenuLogic, ConfirmationCursorMoveWinsOverA) {
    MainMenuScreen screen{};
    MainMenu_InitScreen(&screen, MAIN_MENU_NO_PORT, 4);
    Update(&screen, kButtonA);
    Open(screen.messageWindow.window);
    mServices.Clear();
    // Both buttons arrive in the same update: the cursor goes from yes to no, and A is dropped. If
    // A were taken as well, nextState would no longer be 0.
    EXPECT_EQ(Update(&screen, kButtonA | kDpadRight), 0);
    EXPECT_EQ(screen.messageWindow.choice.index, 1);
    EXPECT_EQ(screen.nextState, 0);
}

TEST_F(MainMenuLogic, ItemListFadesInRestsAndFadesOut) {
    MainMenuItemList list{};
    std::vector<s32> states;
    // From a zeroed list the state is 0 for ten steps, 1 for two and then stays at 2. Setting the
    // timer to 13 starts the way out: ten steps of 3, then 4 on the eleventh.
    for (int i = 0; i < 14; i++) {
        MainMenu_StepItemFade(&list);
        states.push_back(list.fadeState);
    }
    EXPECT_EQ(states, (std::vector<s32>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2}));
    list.fadeTimer = 13;
    states.clear();
    for (int i = 0; i < 11; i++) {
        MainMenu_StepItemFade(&list);
        states.push_back(list.fadeState);
    }
    EXPECT_EQ(states, (std::vector<s32>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4}));
}

TEST_F(MainMenuLogic, DisabledItemsAreDrawnFaint) {
    gMainMenuItemRects[2] = {100, 100, 120, 90};
    gMainMenuItemLabels[2] = {10, 60, 0, "LIST"};
    UiTesting::ListCapture list;
    const f32 full = 1.0f;
    MainMenu_DrawItem(0, 0, nullptr, 2, MENU_ITEM_DISABLED, const_cast<f32*>(&full));
    std::set<uintptr_t> alphas;
    // These words set the primitive colour, with the alpha in the lowest byte. Collecting them in
    // a set shows that one alpha is used throughout: 76 of 255 for a disabled item while the fade
    // factor is at its full 1.0.
    for (const UiTesting::Word& w : UiTesting::OfOpcode(list.Words(), 0xFA)) {
        alphas.insert(w.w1 & 0xFF);
    }
    EXPECT_EQ(alphas, (std::set<uintptr_t>{76}));
    // The label's position is added to that of the item's rectangle: 100 + 10 across and 100 + 60
    // down.
    EXPECT_TRUE(mServices.Has("print 110,160 LIST"));
    list.Clear();
    MainMenu_DrawItem(0, 0, nullptr, 1, 0, const_cast<f32*>(&full));
    EXPECT_TRUE(list.Words().empty()) << "item 1 is never drawn";
    // The rectangle and label tables are globals, so the entries filled in above are emptied again
    // for the tests that follow.
    gMainMenuItemRects[2] = {};
    gMainMenuItemLabels[2] = {};
}

} // namespace
