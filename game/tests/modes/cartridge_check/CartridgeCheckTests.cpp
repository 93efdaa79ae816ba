/*
 * Exercises the port reading, cursor and drawing of the cartridge check without running the whole
 * screen. A test fills the faked link ports, or writes the check's own port records directly,
 * calls one or a few CartridgeCheck functions, and compares the cursor, the records or the strings
 * the fake services put in one shared log. Ports have to be read before the cursor is placed, and
 * both come before a draw that should show them. The code under test works on globals, so the
 * fixture swaps in its own pad and clears up after each test.
 */
#include "fakes/AudioServices.h"
#include "fakes/DisplayListWords.h"
#include "fakes/LinkServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/session_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// One bit per direction, so a case can press two in the same frame by joining them with |.
constexpr u16 kPadUp = 0x0800;
constexpr u16 kPadDown = 0x0400;
constexpr u16 kPadLeft = 0x0200;
constexpr u16 kPadRight = 0x0100;

// The check screen's overlay and cursor with the ports scripted.
class CheckOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        // Opened after the reset and closed before the one in TearDown, so neither reset runs with
        // a capture open.
        mList.emplace();
        mSavedPlayer = gPlayer1Controller;
        gPlayer1Controller = &mPad;
    }
    void TearDown() override {
        // The pad is a member of the fixture, so the global pointer must let go of it before the
        // fixture is destroyed.
        gPlayer1Controller = mSavedPlayer;
        std::memset(gCartridgeCheckTexts, 0, sizeof gCartridgeCheckTexts);
        gCartridgeCheckData = {};
        mList.reset();
        Game::Reset();
    }
    // Writes straight into the check's records from port 0 up, bypassing
    // CartridgeCheck_ReadPortSummaries. Ports beyond the list keep their old game, so a case
    // passes all four.
    static void Games(std::initializer_list<u8> games) {
        s32 port = 0;
        for (const u8 g : games) {
            CheckScreen::sCheck.cartridgeCheckPorts[port++].game = g;
        }
    }
    static void Text(s32 offset, const char* text) {
        std::strcpy(reinterpret_cast<char*>(gCartridgeCheckTexts + offset), text);
    }

    // Declared first because the fakes below are built from it; members are constructed in this
    // order and destroyed in reverse.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    Controller mPad{};
    Controller* mSavedPlayer = nullptr;
    std::optional<UiTesting::ListCapture> mList;
};

TEST_F(CheckOverlayTest, CursorStartsOnTheActivePortWithAGameElseTheFirstOne) {
    struct Case {
        std::vector<u8> games;
        s16 active;
        s32 cursor;
    };
    // In turn: no game anywhere gives -1; no active port gives the first game, at port 2; active
    // port 2 wins over the earlier port 0; active port 1 is empty, so port 0 is taken; active port
    // 3 wins over port 1.
    const Case cases[] = {
        {{0, 0, 0, 0}, 2, -1}, {{0, 0, 1, 0}, -1, 2}, {{3, 0, 1, 0}, 2, 2}, {{3, 0, 1, 0}, 1, 0}, {{0, 7, 0, 2}, 3, 3}};
    for (const Case& c : cases) {
        for (s32 port = 0; port < 4; port++) {
            mLink.ports[static_cast<size_t>(port)].game = c.games[static_cast<size_t>(port)];
        }
        gSessionSetup.activeTobikPort = c.active;
        CartridgeCheck_ReadPortSummaries();
        CartridgeCheck_InitCursor();
        EXPECT_EQ(CheckScreen::sCheck.cartridgeCheckCursor, c.cursor) << c.active;
    }
}

TEST_F(CheckOverlayTest, CursorMovesOnlyToPortsWithAGame) {
    struct Case {
        const char* name;
        std::vector<u8> games;
        s32 from;
        u16 pressed;
        s32 to;
        size_t sounds;
    };
    // Ports form a two by two grid, 0 and 1 above 2 and 3. A press tries the neighbour in its
    // direction, then the diagonal: left from 3 finds 2 empty and lands on 0. Up is handled before
    // right, so the last case goes from 2 to 0 to 1.
    const Case cases[] = {
        {"OnlyPortTwoStays", {0, 0, 1, 0}, 2, kPadUp, 2, 0},
        {"OnlyPortTwoStaysRight", {0, 0, 1, 0}, 2, kPadRight, 2, 0},
        {"DownTakesTheDiagonalWhenBelowIsEmpty", {1, 0, 0, 2}, 0, kPadDown, 3, 1},
        {"RightTakesTheDiagonalToo", {1, 0, 0, 2}, 0, kPadRight, 3, 1},
        {"DownToThePortBelow", {1, 0, 3, 2}, 0, kPadDown, 2, 1},
        {"UpFromTheLowerRow", {1, 1, 0, 2}, 3, kPadUp, 1, 1},
        {"LeftFromTheRightColumn", {1, 1, 0, 2}, 3, kPadLeft, 0, 1},
        {"DownFromTheLowerRowDoesNothing", {1, 1, 1, 1}, 2, kPadDown, 2, 0},
        {"UpWithNowhereToGoSkipsDown", {0, 0, 1, 0}, 2, kPadUp | kPadDown, 2, 0},
        {"UpThenRightInOneFrame", {1, 1, 1, 1}, 2, kPadUp | kPadRight, 1, 2},
    };
    for (const Case& c : cases) {
        mServices.Clear();
        Games({c.games[0], c.games[1], c.games[2], c.games[3]});
        mPad.buttonPressed = c.pressed;
        EXPECT_EQ(CartridgeCheck_MoveCursor(c.from), c.to) << c.name;
        // Sound 37 plays once per step taken and not at all when the cursor stays.
        EXPECT_EQ(mServices.Sounds(), std::vector<int>(c.sounds, 37)) << c.name;
    }
}

TEST_F(CheckOverlayTest, WithoutACartridgeOnlyTheLargePanelAndTheBackButtonShow) {
    gCartridgeCheckData.noCartridgeText = "NONE";
    gCartridgeCheckData.backText = "BACK";
    CheckScreen::sCheck.cartridgeCheckCursor = -1;
    CartridgeCheck_DrawScreen();
    // The full list of panels is compared, so a port panel drawn without a cartridge would fail
    // here.
    EXPECT_EQ(mServices.Starting("panel "),
              (std::vector<std::string>{"panel 30,30,260,74 0,0,0 0,0,0", "panel 190,202,100,24 0,0,0 0,0,0"}));
    EXPECT_TRUE(mServices.Has("print 50,35 NONE"));
    EXPECT_TRUE(mServices.Has("print 220,208 BACK"));
}

TEST_F(CheckOverlayTest, PortPanelsSayWhatEachPortHolds) {
    gCartridgeCheckData.portPanel[0] = {1, 1, 1};
    gCartridgeCheckData.selectedPanel[0] = {9, 9, 9};
    Text(CHECK_TEXT_TRAINER_ID, "ID%05d");
    Text(CHECK_TEXT_NOT_LOADED1, "NOTLOADED");
    Text(CHECK_TEXT_UNKNOWN_GAME1, "UNKNOWN");
    Text(CHECK_TEXT_NO_ACCESSORY1, "NOACCESSORY");
    Text(CHECK_TEXT_NO_CARTRIDGE1, "NOCARTRIDGE");
    // With a game present, save state 0 shows the trainer and 3 shows the not-loaded text. With no
    // game, state 2 shows the unknown-game text, and for state 1 the availability picks between no
    // cartridge (2) and no accessory (1).
    mLink.ports[0] = {.saveState = 0, .game = 1, .trainerId = 42, .handheldName = "RED"};
    mLink.ports[1] = {.saveState = 3, .game = 2};
    mLink.ports[2] = {.saveState = 2, .game = 0};
    mLink.ports[3] = {.saveState = 1, .game = 0, .availability = 2};
    CartridgeCheck_ReadPortSummaries();
    CartridgeCheck_InitCursor();
    CartridgeCheck_DrawScreen();
    EXPECT_EQ(mServices.Starting("panel 30,56"), std::vector<std::string>{"panel 30,56,128,70 9,9,9 0,0,0"})
        << "the port under the cursor";
    EXPECT_EQ(mServices.Starting("panel 162,56"), std::vector<std::string>{"panel 162,56,128,70 1,1,1 0,0,0"});
    EXPECT_TRUE(mServices.Has("print 92,74 ID00042"));
    EXPECT_TRUE(mServices.Has("print 92,104 RED"));
    EXPECT_TRUE(mServices.Has("print 224,74 NOTLOADED"));
    EXPECT_TRUE(mServices.Has("print 44,148 UNKNOWN"));
    EXPECT_TRUE(mServices.Has("print 166,148 NOCARTRIDGE"));
    EXPECT_FALSE(mServices.Has("print 187,148 NOACCESSORY"));

    mServices.Clear();
    // The ports are not read again before this draw, so the availability must be taken from the
    // link service while drawing, not from the stored summary.
    mLink.ports[3].availability = 1;
    CartridgeCheck_DrawScreen();
    EXPECT_TRUE(mServices.Has("print 187,148 NOACCESSORY"));
}

// The handheld's name is six codes at most; a name that fills all six has no end mark of its own, and the text it
// becomes stays within the record.
TEST_F(CheckOverlayTest, PortNamesAreCutToTheRecordAndTerminated) {
    mLink.ports[0] = {.saveState = 0, .game = 1, .handheldName = "ABCDEF"};
    // Returns 20 letters and an end mark, more than the record keeps, so the cut to 12 is what
    // gets tested.
    mLink.Table().untranscodeName = [](u8* out, const u8*) {
        std::memset(out, 'W', 20);
        out[20] = 0;
        return out;
    };
    // Filled with nonzero bytes so that a missing terminator would show up as extra characters.
    std::memset(CheckScreen::sCheck.cartridgeCheckPorts[0].name, 0x55,
                sizeof CheckScreen::sCheck.cartridgeCheckPorts[0].name);
    CartridgeCheck_ReadPortSummaries();
    EXPECT_EQ(std::string(CheckScreen::sCheck.cartridgeCheckPorts[0].name), std::string(12, 'W'));
    EXPECT_EQ(CheckScreen::sCheck.cartridgeCheckPorts[0].trainerId, 0);
}

TEST_F(CheckOverlayTest, NextPageMarkPulses) {
    // Alpha rises by 16 a phase, is held at 255, then falls as 16 times (50 - phase): phase 35
    // gives 240 and 49 gives 16. Phases 16 and 34 would reach 256 and are capped; from 50 on it
    // stays 0.
    const std::pair<s32, s32> cases[] = {{0, 0},    {15, 240}, {16, 255}, {34, 255},
                                         {35, 240}, {49, 16},  {50, 0},   {60, 0}};
    for (const auto& [phase, alpha] : cases) {
        EXPECT_EQ(CartridgeCheck_NextArrowAlpha(phase), alpha) << phase;
    }
}

} // namespace
