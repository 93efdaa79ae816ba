/*
 * Plays the free battle setup screen through simulated presses and checks the states, windows,
 * teams and session data that follow. In the flow tests a press lasts one screen update, after
 * which Settle runs animations and idle updates until the next window can take input. Cursors are
 * written straight into the menus instead of being moved. The remaining tests call the window
 * initialisers and the fade directly. Titles, colours, rental tables and controllers are globals,
 * so tests that change them put them back.
 */
#include "fakes/ScreenServices.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/free_battle/setup_screen.h"
#include "game/modes/game_state.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr u16 kSetupPressA = 0x8000;
constexpr u16 kSetupPressB = 0x4000;

// The setup screen driven frame by frame: player 1 presses a button with the cursor placed, then the windows
// open and close as their drawing would animate them.
class FreeBattleSetupFlow : public ::testing::Test {
protected:
    // Some tests call this and TearDown themselves to start again on a new screen, so both must
    // work more than once within a test.
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        mSavedPlayer = gPlayer1Controller;
        // Player 1 is read from controller 0, the one whose buttonPressed is written by Press.
        gPlayer1Controller = &gControllers.controllers[0];
        gControllers.controllers[0].buttonPressed = 0;
        for (s32 i = 0; i < FREE_BATTLE_RENTALS_LV50; i++) {
            // Rental i has species i + 1, so a team's species later tell which rentals were
            // picked.
            mRentals[static_cast<size_t>(i)].species.id = static_cast<u8>(1 + i);
            mRentals[static_cast<size_t>(i)].level = 50;
        }
        sRentalsLv50To55 = mRentals.data();
        sRentalsLv1To30 = mRentals.data();
        gFreeBattleRuleTopics[0] = {mTopics.data(), 3, nullptr};
        gFreeBattleSetup.freeBattleNextState = 0;
        mScreen = std::make_unique<FreeBattleScreen>();
        FreeBattle_InitBattleModeScreen(mScreen.get());
        // Lets the first window finish opening before a test presses anything.
        Settle();
    }
    void TearDown() override {
        // The tables and topics point into members of this fixture, so they are cleared before it
        // goes away.
        sRentalsLv50To55 = sRentalsLv1To30 = nullptr;
        gFreeBattleRuleTopics[0] = {};
        gPlayer1Controller = mSavedPlayer;
        Game::Reset();
    }

    // Every window the screen shows steps its animation, then the screen takes a frame without input.
    s32 Settle() {
        // Forty frames are the limit for a window to close and the next to open. A nonzero result
        // from the screen ends the wait early and is handed on, since the setup is then over.
        for (s32 frame = 0; frame < 40; frame++) {
            FreeBattleScreen& s = *mScreen;
            // The windows are looked up anew each frame because an update may switch the view or
            // the state. The entry screen's own window counts only while that state is active.
            for (Window* w : {s.view, s.state == SETUP_STATE_ENTRY ? s.entry.view : nullptr}) {
                if (w != nullptr) {
                    Window_UpdateAnimation(w);
                }
            }
            const s32 done = FreeBattle_UpdateScreen(&s);
            if (done != 0) {
                return done;
            }
        }
        return 0;
    }
    // Returns the first nonzero result of the press itself or of the frames after it, and 0 while
    // the setup goes on.
    s32 Press(u16 button, Menu* menu = nullptr, s32 cursor = 0) {
        if (menu != nullptr) {
            menu->cursor = cursor;
        }
        gControllers.controllers[0].buttonPressed = button;
        const s32 done = FreeBattle_UpdateScreen(mScreen.get());
        // Released before settling, otherwise the next window would take the same press again.
        gControllers.controllers[0].buttonPressed = 0;
        return done != 0 ? done : Settle();
    }
    s32 PressCard(u16 button, s32 card) {
        mScreen->modeWindow.menu.cursor = card;
        return Press(button);
    }
    // One pad, the free battle's first rule set, then A on the COM: the entry screen.
    void EnterFreeRulesAgainstTheCom() {
        mScreen->connectedControllerMask = 0b0001;
        mScreen->connectedControllerCount = 1;
        PressCard(kSetupPressA, 0);
        Press(kSetupPressA, &mScreen->menuWindow.menu, 0);
        Press(kSetupPressA, &mScreen->ruleMenuWindow.menu, 0);
        // No cursor is placed here: with a single controller the opponent window already opens on
        // the COM.
        Press(kSetupPressA);
        ASSERT_EQ(mScreen->state, SETUP_STATE_ENTRY);
    }

    Fakes::ScreenServices mServices;
    std::unique_ptr<FreeBattleScreen> mScreen;
    std::array<BattleCrin, FREE_BATTLE_RENTALS_LV50> mRentals{};
    std::array<const char*, 3> mTopics{"A", "B", "C"};
    Controller* mSavedPlayer = nullptr;
};

TEST_F(FreeBattleSetupFlow, WindowsLeadFromStateToState) {
    struct Step {
        s32 menu; // 0 mode cards, 1 menuWindow, 2 ruleMenuWindow, 3 popup, 4 cup, 5 opponent, -1 none
        s32 cursor;
        u16 button;
        // The state expected once the step's press has settled.
        s32 state;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        s32 mode;
        s32 rules;
    };
    // The rows of the free battle menu do not follow the rule numbers: row 1 gives rules 2 and row
    // 2 gives rules 1. Mode and rules are compared after the last step and survive backing out, so
    // the first case ends on the mode cards with rules 2 still set. Leaving the rules popup with B
    // goes back to state 2, past the state 4 menu it was opened from.
    const Case cases[] = {
        {"RuleSetsAndBack",
         {{0, 0, kSetupPressA, 2}, {1, 1, kSetupPressA, 4}, {2, 0, kSetupPressB, 2}, {1, 0, kSetupPressB, 1}},
         0,
         2},
        {"LevelRuleSet", {{0, 0, kSetupPressA, 2}, {1, 2, kSetupPressA, 4}}, 0, 1},
        {"TournamentSide",
         {{0, 1, kSetupPressA, 3},
          {1, 0, kSetupPressA, 8},
          {2, 0, kSetupPressA, 9},
          {4, 0, kSetupPressB, 8},
          {2, 0, kSetupPressB, 3},
          {1, 1, kSetupPressA, 7},
          {2, 0, kSetupPressB, 3},
          {1, 0, kSetupPressB, 1}},
         1,
         1},
        {"RulesPopupTopicsAndGrid",
         {{0, 0, kSetupPressA, 2},
          {1, 0, kSetupPressA, 4},
          {2, 1, kSetupPressA, 12},
          {3, 0, kSetupPressA, 13},
          {-1, 0, kSetupPressB, 12},
          {3, 2, kSetupPressA, 14},
          {-1, 0, kSetupPressA, 12},
          {3, 0, kSetupPressB, 2}},
         0,
         0},
        {"OpponentWindow",
         {{0, 0, kSetupPressA, 2}, {1, 0, kSetupPressA, 4}, {2, 0, kSetupPressA, 5}, {5, 3, kSetupPressB, 4}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new screen, because the mode and rules kept from the case before could
        // hide a choice that was not stored.
        SetUp();
        for (size_t i = 0; i < c.steps.size(); i++) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            FreeBattleScreen& s = *mScreen;
            // Indexed by Step::menu. Entry 0 stays null because the mode cards go through
            // PressCard.
            Menu* menus[] = {nullptr,           &s.menuWindow.menu, &s.ruleMenuWindow.menu,
                             &s.popupMenu.menu, &s.cupWindow.menu,  &s.opponentWindow.menu};
            if (step.menu == 0) {
                PressCard(step.button, step.cursor);
            } else {
                Press(step.button, step.menu > 0 ? menus[step.menu] : nullptr, step.cursor);
            }
            EXPECT_EQ(s.state, step.state);
            // A value other than 0 would mean that the change of state was still waiting when the
            // settling ended.
            EXPECT_EQ(s.pendingState, 0);
        }
        EXPECT_EQ(mScreen->setupMode, c.mode);
        EXPECT_EQ(mScreen->setupRules, c.rules);
        TearDown();
    }
}

// Each window opens under its own title: the free battle menu's by rule set, the tournament and cup menus', the
// opponent and cup windows' and the usable-creature grid's from its rule set's configuration.
TEST_F(FreeBattleSetupFlow, EachWindowOpensUnderItsTitle) {
    // Resetting in a destructor restores the titles even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() {
            gFreeBattleMenuTexts = {};
            gFreeBattleCrinGridConfigs[0].title = gFreeBattleCrinGridConfigs[1].title = nullptr;
        }
    } restore;
    FreeBattleMenuTexts& t = gFreeBattleMenuTexts;
    t.ruleMenuTitles[0] = "FREE";
    t.ruleMenuTitles[1] = "LV50";
    t.ruleMenuTitles[2] = "YOUNG";
    t.lv50Title = "TOURNEY";
    t.cupsTitle = "CUPS";
    t.opponentTitle = "FOES";
    t.cupWindowTitle = "CUPLIST";
    gFreeBattleCrinGridConfigs[0].title = "RENT50";
    gFreeBattleCrinGridConfigs[1].title = "RENT30";
    struct Case {
        s32 state;
        s32 rules;
        const char* title;
    };
    // Rule sets 0 and 1 share the first grid configuration, so both show RENT50; only rule set 2
    // uses the second.
    const Case cases[] = {{SETUP_STATE_FREE_BATTLE, 0, "FREE"},  {SETUP_STATE_FREE_BATTLE, 1, "LV50"},
                          {SETUP_STATE_FREE_BATTLE, 2, "YOUNG"}, {SETUP_STATE_LV50_ENTRY, 0, "TOURNEY"},
                          {SETUP_STATE_CUPS, 0, "CUPS"},         {SETUP_STATE_OPPONENT, 0, "FOES"},
                          {SETUP_STATE_CUP, 0, "CUPLIST"},       {SETUP_STATE_CRIN_GRID, 0, "RENT50"},
                          {SETUP_STATE_CRIN_GRID, 1, "RENT50"},  {SETUP_STATE_CRIN_GRID, 2, "RENT30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.rules);
        // Set before the state change, since the window picks its title while it is being opened.
        mScreen->setupRules = c.rules;
        FreeBattle_SetScreenState(mScreen.get(), c.state, 0);
        ASSERT_EQ(mScreen->state, c.state);
        ASSERT_NE(mScreen->view, nullptr);
        EXPECT_STREQ(mScreen->view->title, c.title);
        EXPECT_EQ(mScreen->view->frame.style & UI_STYLE_TITLE_TAB, UI_STYLE_TITLE_TAB);
    }
}

// The result 1 reports that the setup is finished. The screen leaves its destination in
// freeBattleNextState for whoever runs it.
TEST_F(FreeBattleSetupFlow, BackingOutOfTheFirstWindowEndsWithTheMainMenu) {
    EXPECT_EQ(PressCard(kSetupPressB, 0), 1);
    EXPECT_EQ(mScreen->state, SETUP_STATE_END);
    EXPECT_EQ(gFreeBattleSetup.freeBattleNextState, GAME_STATE_MAIN_MENU);
}

TEST_F(FreeBattleSetupFlow, OneControllerOffersOnlyTheComAndItTakesSideOne) {
    mScreen->connectedControllerMask = 0b0001;
    mScreen->connectedControllerCount = 1;
    PressCard(kSetupPressA, 0);
    Press(kSetupPressA, &mScreen->menuWindow.menu, 0);
    Press(kSetupPressA, &mScreen->ruleMenuWindow.menu, 0);
    ASSERT_EQ(mScreen->state, SETUP_STATE_OPPONENT);
    const FreeBattleOpponentWindow& w = mScreen->opponentWindow;
    // Rows 0 to 2 stand for the other players, who have no controller here, so the cursor starts
    // on the COM in row 3.
    EXPECT_EQ(w.menu.cursor, 3);
    for (s32 i = 0; i < 3; i++) {
        EXPECT_NE(w.itemFlags[i] & UI_ITEM_DISABLED, 0) << i;
    }
    Press(kSetupPressA);
    EXPECT_EQ(mScreen->state, SETUP_STATE_ENTRY);
    EXPECT_EQ(mScreen->side1Players[0], FREE_BATTLE_PLAYER_COM);
    // Indexed by player number minus one: player 1 and, at index 4, the COM.
    EXPECT_EQ(std::vector<s32>(mScreen->playerActive, mScreen->playerActive + 5), (std::vector<s32>{1, 0, 0, 0, 1}));
}

TEST(FreeBattleSetupWindows, OpponentOptionsFollowTheConnectedPorts) {
    Fakes::ScreenServices services;
    FreeBattleOpponentWindow w{};
    // The mask 0b0101 means ports 0 and 2 are connected. Row i stands for port i + 1, so only row
    // 1 is open among the players, and the cursor starts there rather than on the COM.
    FreeBattle_InitOpponentSelect(&w, 0, 0, 0b0101, 2, 0);
    EXPECT_EQ(w.itemFlags[0] & UI_ITEM_DISABLED, UI_ITEM_DISABLED);
    EXPECT_EQ(w.itemFlags[1] & UI_ITEM_DISABLED, 0);
    EXPECT_EQ(w.itemFlags[2] & UI_ITEM_DISABLED, UI_ITEM_DISABLED);
    EXPECT_EQ(w.itemFlags[3], 0);
    EXPECT_EQ(w.menu.cursor, 1);
}

TEST(FreeBattleSetupWindows, ClearedCupsUnlockTheNextOne) {
    Fakes::ScreenServices services;
    struct Case {
        s32 cleared;
        s32 cursor;
        std::array<u16, 4> flags;
    };
    constexpr u16 kC = CUP_ITEM_CLEARED;
    constexpr u16 kD = UI_ITEM_DISABLED;
    // With two cups cleared, the first two are marked, the third is open under the cursor and the
    // last is disabled. With all four cleared there is no next cup, so the cursor stays on the
    // last, and a count of 9 gives the same result as 4.
    const Case cases[] = {
        {0, 0, {0, kD, kD, kD}}, {2, 2, {kC, kC, 0, kD}}, {4, 3, {kC, kC, kC, kC}}, {9, 3, {kC, kC, kC, kC}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cleared);
        FreeBattleCupWindow w{};
        FreeBattle_InitCupSelect(&w, 0, 0, c.cleared);
        EXPECT_EQ(w.menu.cursor, c.cursor);
        EXPECT_EQ(std::vector<u16>(w.itemFlags, w.itemFlags + 4), std::vector<u16>(c.flags.begin(), c.flags.end()));
    }
}

TEST(FreeBattleSetupWindows, CupWindowIsFilledInTheMenuFill) {
    Fakes::ScreenServices services;
    gFreeBattleArt.menuFill = {40, 80, 120, 255};
    FreeBattleCupWindow w{};
    FreeBattle_InitCupSelect(&w, 96, 164, 1);
    // Copied before the shared art is reset, so the global is back to its default before anything
    // is compared.
    const Color_RGBA8 fill = w.window.frame.color;
    gFreeBattleArt = FreeBattleArt{};
    EXPECT_EQ((std::array<u8, 4>{fill.r, fill.g, fill.b, fill.a}), (std::array<u8, 4>{40, 80, 120, 255}));
    EXPECT_EQ(w.window.frame.style & UI_STYLE_NO_FILL, 0);
}

// The grid shows its rule set's configured rentals (never more than there are), and each icon is drawn on its
// cell's colour: the two cell colours by turns, as 5-5-5-1 words.
TEST(FreeBattleSetupWindows, UsableCrinGridTakesItsConfigurationAndTheCellColours) {
    Fakes::ScreenServices services;
    struct Restore {
        ~Restore() {
            gFreeBattleArt = FreeBattleArt{};
            // The counts go back to the full table sizes, not to 0, because later grids take their
            // length from them.
            gFreeBattleCrinGridConfigs[0] = {nullptr, nullptr, FREE_BATTLE_RENTALS_LV50};
            gFreeBattleCrinGridConfigs[1] = {nullptr, nullptr, FREE_BATTLE_RENTALS_LV1_30};
        }
    } restore;
    gFreeBattleArt.gridCellColors[0] = {248, 0, 0, 255};
    gFreeBattleArt.gridCellColors[1] = {0, 0, 248, 255};
    std::array<BattleCrin, FREE_BATTLE_RENTALS_LV50> lv50{};
    std::array<BattleCrin, FREE_BATTLE_RENTALS_LV1_30> lv1To30{};
    for (size_t i = 0; i < lv1To30.size(); i++) {
        lv1To30[i].species.id = static_cast<u8>(1 + i);
    }
    // Two slots more than the largest rental table, so that slots beyond the last icon can be
    // checked too.
    std::array<VorpIconSlot, 42> slots{};
    VorpIconRenderer icons{};
    icons.slotCount = static_cast<u8>(slots.size());
    icons.slots = slots.data();
    struct Case {
        s32 rules;
        s32 configured;
        BattleCrin* rows;
        s32 count;
    };
    // The configured count is limited to the table: 12 is kept, 200 becomes the number of Lv 1-30
    // rentals, and -3 becomes 0.
    const Case cases[] = {{0, FREE_BATTLE_RENTALS_LV50, lv50.data(), FREE_BATTLE_RENTALS_LV50},
                          {2, FREE_BATTLE_RENTALS_LV1_30, lv1To30.data(), FREE_BATTLE_RENTALS_LV1_30},
                          {2, 12, lv1To30.data(), 12},
                          {2, 200, lv1To30.data(), FREE_BATTLE_RENTALS_LV1_30},
                          {1, -3, lv50.data(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules * 1000 + c.configured);
        gFreeBattleCrinGridConfigs[c.rules == 2 ? 1 : 0].count = c.configured;
        // Emptied for each case, otherwise colours from a longer grid would remain behind a
        // shorter one.
        slots.fill(VorpIconSlot{});
        FreeBattleCrinGridWindow w{};
        FreeBattle_InitUsableCrinGrid(&w, 37, 80, c.rules, lv50.data(), lv1To30.data(), &icons);
        // Both configurations receive their table on each call, whichever rule set is shown.
        EXPECT_EQ(gFreeBattleCrinGridConfigs[0].crins, lv50.data());
        EXPECT_EQ(gFreeBattleCrinGridConfigs[1].crins, lv1To30.data());
        EXPECT_EQ(reinterpret_cast<BattleCrin*>(w.crins.rows), c.rows);
        EXPECT_EQ(w.crins.count, c.count);
        for (s32 i = 0; i < static_cast<s32>(slots.size()); i++) {
            // Red 248 becomes 31 in five bits and 31 << 11 is 0xF800; blue becomes 31 << 1 =
            // 0x003E. The lowest bit stays 0 although the colours have alpha 255. Slots past the
            // count keep 0.
            const u16 fill = i >= c.count ? 0 : i % 2 == 0 ? 0xF800 : 0x003E;
            EXPECT_EQ(slots[static_cast<size_t>(i)].fillColor, fill) << i;
        }
    }
}

TEST(FreeBattleSetupWindows, PopupIsSizedByItsLongestText) {
    Fakes::ScreenServices services;
    const char* items[] = {"ABCD", "ABCDEFGHIJ", "AB"};
    const FreeBattlePopupItems popup{items, 3, "T"};
    u16 flags[10] = {};
    FreeBattlePopupMenu w{};
    FreeBattle_InitPopupMenu(&w, 38, 90, &popup, flags, Color_RGBA8{1, 2, 3, 4});
    EXPECT_EQ(w.menu.cellWidth, 144);
    // The window is 12 wider than its cells, 144 + 12, and 24 taller than its three rows of 36.
    EXPECT_EQ(w.window.frame.width, 156);
    EXPECT_EQ(w.window.frame.height, 36 * 3 + 24);
}

// One function serves both directions and remembers which comes next. After eight rising steps it
// turns round without being told, so a caller that skips the fade-in must expect the exit to rise.
TEST(FreeBattleSetupFade, EntryFadesInThenExitFadesOut) {
    FreeBattle_ResetFade();
    std::vector<s32> in;
    std::vector<s32> out;
    for (s32 i = 0; i < 8; i++) {
        in.push_back(FreeBattle_StepFade());
    }
    for (s32 i = 0; i < 8; i++) {
        out.push_back(FreeBattle_StepFade());
    }
    EXPECT_EQ(in, (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(out, (std::vector<s32>{7, 6, 5, 4, 3, 2, 1, 0}));
    // After the reopening entry there was no fade-in: the exit runs upward.
    FreeBattle_ResetFade();
    std::vector<s32> restored;
    for (s32 i = 0; i < 8; i++) {
        restored.push_back(FreeBattle_StepFade());
    }
    EXPECT_EQ(restored, (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A session left mid-fade with a cartridge on port 1: the next session's setup starts dark and without it.
TEST(FreeBattleSetupFade, TheGamesResetForgetsAFadeAndAPortLeftHalfWay) {
    FreeBattle_ResetFade();
    // Five steps stop the fade part of the way up, where the next step would return 5. Getting 0
    // after the reset shows that the progress was dropped.
    for (s32 i = 0; i < 5; i++) {
        FreeBattle_StepFade();
    }
    gFreeBattleSetup.fbRunActivePort = 1;

    Game::Reset();
    EXPECT_EQ(FreeBattle_StepFade(), 0);
    EXPECT_EQ(gFreeBattleSetup.fbRunActivePort, -1);
    Game::Reset();
}

TEST_F(FreeBattleSetupFlow, ReopeningAfterABattleComesBackToTheLastMenu) {
    struct Case {
        s8 mode;
        s8 rules;
        s32 state;
        s32 modeCursor;
        s32 menuCursor;
    };
    // Modes 1 and 2 both belong to the second card and return to state 3. The menu cursor is
    // worked back from the rules: in the free battle menu rules 2 are row 1 and rules 1 are row 2,
    // while in the tournament menu rules 2 are row 0 and rules 1 are row 1.
    const Case cases[] = {{0, 0, 2, 0, 0}, {0, 2, 2, 0, 1}, {0, 1, 2, 0, 2}, {2, 2, 3, 1, 0}, {1, 1, 3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.rules);
        gSessionContext.mode = c.mode;
        gSessionContext.ruleCategory = c.rules;
        FreeBattle_RestoreMenuState(mScreen.get());
        EXPECT_EQ(mScreen->state, c.state);
        EXPECT_EQ(mScreen->view, &mScreen->menuWindow.window);
        EXPECT_EQ(mScreen->modeWindow.menu.cursor, c.modeCursor);
        EXPECT_EQ(mScreen->menuWindow.menu.cursor, c.menuCursor);
    }
    // B in the reopened menu sets the battle mode window up anew, on the free battle card.
    Settle();
    Press(kSetupPressB);
    EXPECT_EQ(mScreen->state, SETUP_STATE_MODE);
    // The last case left the card cursor on 1, so a 0 can only come from setting the window up
    // again.
    EXPECT_EQ(mScreen->modeWindow.menu.cursor, 0);
}

// The Lv 50-55 tournament with no cartridge: player 1 builds a team of six rentals and the battle is set up.
TEST_F(FreeBattleSetupFlow, RentalTeamIsBuiltConfirmedAndCommitted) {
    PressCard(kSetupPressA, 1);
    Press(kSetupPressA, &mScreen->menuWindow.menu, 1);
    ASSERT_EQ(mScreen->state, SETUP_STATE_LV50_ENTRY);
    // A tournament has no opponent to choose, so this press leads directly to the entry screen.
    Press(kSetupPressA, &mScreen->ruleMenuWindow.menu, 0);
    ASSERT_EQ(mScreen->state, SETUP_STATE_ENTRY);
    FreeBattleEntryScreen& entry = mScreen->entry;
    ASSERT_EQ(mScreen->teamList.count, 1); // the rental entry only

    Press(kSetupPressA); // the rental entry: an empty team goes straight to the rentals
    EXPECT_EQ(entry.state, ENTRY_STATE_RENTALS);
    EXPECT_EQ(entry.replacing, 1);
    for (s32 k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        // The slot cursor moves to the next empty slot by itself after each rental; the test never
        // places it.
        ASSERT_EQ(entry.slotMenu.cursor, k);
        // Row 2 * k holds species 1 + 2 * k, so the picks are 1, 3, 5, 7, 9 and 11, with no
        // duplicate to stop the entry.
        entry.rentalGrid.cursor = 2 * k; // within the rows shown
        // Two presses per creature: the first opens the question for the rental under the cursor,
        // the second accepts it.
        Press(kSetupPressA);
        ASSERT_EQ(entry.state, ENTRY_STATE_RENT);
        Press(kSetupPressA);
    }
    // Three creatures at level 50 add up to 150, below the limit of 155, so the full team gets its
    // confirmation without a level warning.
    ASSERT_EQ(entry.state, ENTRY_STATE_CONFIRM);
    EXPECT_EQ(entry.entryConfirm.hasThirdButton, 1);
    Press(kSetupPressA);
    EXPECT_EQ(mScreen->state, SETUP_STATE_READY);
    EXPECT_TRUE(mServices.Has("command 83,0,0"));
    // The built team joined the list in front of the rental entry, and is player 1's.
    ASSERT_EQ(mScreen->teamList.count, 2);
    EXPECT_EQ(mScreen->playerTeams[0], mScreen->teamList.items[0]);
    EXPECT_EQ(mScreen->playerTeams[0]->flags & TEAM_BUILT, TEAM_BUILT);

    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.teamTobikPort, SESSION_NO_PORT);
    ASSERT_EQ(s.trainerSlots[0].numberOfVorplinBrought, 6);
    for (s32 k = 0; k < 6; k++) {
        EXPECT_EQ(s.trainerSlots[0].vorplinPicked[k].species.id, 1 + 2 * k);
    }

    // The ready screen holds for a moment before the setup ends: at 24 the update still returns 0,
    // at 25 it returns 1 and stops the blinking.
    mScreen->textBox.blinkTimer = 24;
    EXPECT_EQ(FreeBattle_UpdateScreen(mScreen.get()), 0);
    mScreen->textBox.blinkTimer = 25;
    EXPECT_EQ(FreeBattle_UpdateScreen(mScreen.get()), 1);
    EXPECT_EQ(mScreen->textBox.noBlink, 1);
    EXPECT_EQ(gFreeBattleSetup.freeBattleNextState, GAME_STATE_BATTLE);
}

// B on the team list goes back to the menu of the card the mode window is on: the free battle's rule sets or the
// tournaments.
TEST_F(FreeBattleSetupFlow, BOnTheTeamListGoesBackToTheMenuOfItsCard) {
    // An ASSERT inside the helper only leaves the helper. The wrapper stops this test as well,
    // instead of pressing on in the wrong state.
    ASSERT_NO_FATAL_FAILURE(EnterFreeRulesAgainstTheCom());
    Press(kSetupPressB);
    EXPECT_EQ(mScreen->state, SETUP_STATE_RULE_SETS);

    // The second half needs a new screen, since the first one has already moved to the free battle
    // card.
    TearDown();
    SetUp();
    PressCard(kSetupPressA, 1);
    Press(kSetupPressA, &mScreen->menuWindow.menu, 1);
    Press(kSetupPressA, &mScreen->ruleMenuWindow.menu, 0);
    ASSERT_EQ(mScreen->state, SETUP_STATE_ENTRY);
    Press(kSetupPressB);
    EXPECT_EQ(mScreen->state, SETUP_STATE_TOURNAMENTS);
}

// Free battle without level rule against the COM: a preset with no creature the rules allow is refused with a
// message; one with an allowed creature goes straight to the two-button confirmation.
TEST_F(FreeBattleSetupFlow, FreeRulesRefuseATeamWithNothingUsable) {
    std::array<FreeBattlePresetTeam, 8> presets{};
    for (size_t t = 0; t < presets.size(); t++) {
        for (BattleCrin& c : presets[t].crins) {
            // All six creatures of a preset share one species, so a single eligibility flag
            // decides about the whole team.
            c.species.id = static_cast<u8>(100 + t);
            c.level = 50;
        }
    }
    // The table is indexed by species id minus one: entry 100 describes species 101, which
    // presets[1] holds. The preset at index 0, with species 100, stays without an allowed
    // creature.
    gSpeciesInfoTable[100].cupEligibilityFlags = SPECIES_ELIGIBLE_LV50; // only preset 1's species
    sPresetTeams = presets.data();
    ASSERT_NO_FATAL_FAILURE(EnterFreeRulesAgainstTheCom());
    FreeBattleEntryScreen& entry = mScreen->entry;
    ASSERT_EQ(mScreen->teamList.count, 8);

    // Empties the log so that the first sound found below belongs to this press and not to the way
    // here.
    mServices.Clear();
    entry.teamList.cursor = 0;
    Press(kSetupPressA);
    EXPECT_EQ(entry.state, ENTRY_STATE_MESSAGE);
    ASSERT_FALSE(mServices.Sounds().empty());
    EXPECT_EQ(mServices.Sounds().front(), 8); // then the message box opens
    // Closing the message returns to the team list, so another team can be chosen without leaving
    // the entry screen.
    Press(kSetupPressB);
    EXPECT_EQ(entry.state, ENTRY_STATE_TEAM_LIST);

    entry.teamList.cursor = 1;
    Press(kSetupPressA);
    // Six creatures of one species pass without a duplicate warning, because the free rules do not
    // look for duplicates.
    EXPECT_EQ(entry.state, ENTRY_STATE_CONFIRM);
    EXPECT_EQ(entry.entryConfirm.hasThirdButton, 0);
    EXPECT_EQ(entry.entryConfirm.choice.count, 2);
    // The presets live in this test's scope and TearDown leaves this pointer alone, so it is
    // cleared here.
    sPresetTeams = nullptr;
}

} // namespace
