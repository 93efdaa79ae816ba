/*
 * Checks how the demo's credit pages are laid out, drawn and faded, how a credit is split at a
 * space, and how the closing pictures are drawn. The fixture fills the global credits table, end
 * marker, colours and font with its own data; the tests then choose a page and flags in the demo
 * state. Drawing is judged by capturing the display list and counting commands by opcode, so no
 * picture has to be rendered. A draw call can also move a fade by one step, so the number and
 * order of calls matter.
 */
#include "game/battle/hud/demo_credits.h"

#include "fakes/DisplayListWords.h"
#include "game/battle/battle_faults.h"
#include "game/battle/demo_state.h"
#include "game/battle/hud/status_boxes.h"
#include "game/composition/game_modules.h"
#include "game/text/font.h"
#include "port/gfx/memmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using UiTesting::ListCapture;
using UiTesting::Word;

constexpr uintptr_t kEnvColorOp = 0xFB;
constexpr uintptr_t kTexRectOp = 0xE4;
const char kExit[] = "Exit";

class DemoCredits : public ::testing::Test {
protected:
    // The game is reset before the globals are pointed at the fixture's data, and the demo state
    // is reset too, so a test starts with no page chosen and a text alpha of 0.
    void SetUp() override {
        Game::Reset();
        sDemoCreditsEndMarker = kExit;
        sDemoCreditColors = mColors;
        // Three colours of six bytes fill the 18 bytes of mColors, so 2 is the last valid index
        // and 3 the first one past the table.
        sDemoCreditColorCount = 3;
        DemoBattle_ResetState();
        for (FontGlyphSet8001A3E4& set : mFont.sets) {
            set = {8, 8, 8, mGlyphs.data()};
        }
        mFont.lineHeight = 10;
        gBitmapFont.D_800AD200 = &mFont;
        Memmap_SetSegmentMap(3, reinterpret_cast<uintptr_t>(mBank.data()), mBank.size());
    }
    // The globals hold raw pointers into the fixture's members. They are dropped here, while those
    // members still exist, so that nothing run later can follow them into freed memory.
    void TearDown() override {
        for (DemoCreditLine& line : sDemoCredits) {
            line = {};
        }
        sDemoCreditsEndMarker = nullptr;
        sDemoCreditColors = nullptr;
        sDemoCreditColorCount = 0;
        gBitmapFont.D_800AD200 = nullptr;
        Memmap_ClearSegmentMemmap(3);
        Game::Reset();
    }
    // Pages of `lines` lines each, every page closed by the end marker (its own copy: markers compare by text).
    void Pages(std::initializer_list<int> lines, s32 colour = 0) {
        mTexts.clear();
        // The credits table keeps c_str() pointers, so mTexts must not reallocate while it grows:
        // a short string may hold its characters inside the object and would take them along.
        // Lines and markers together must stay within this reserve.
        mTexts.reserve(DEMO_CREDIT_LINES);
        int at = 0;
        for (int count : lines) {
            for (int i = 0; i < count; i++) {
                mTexts.push_back("Name " + std::to_string(at));
                sDemoCredits[at++] = {mTexts.back().c_str(), colour};
            }
            mTexts.push_back(kExit);
            sDemoCredits[at++] = {mTexts.back().c_str(), 0};
        }
    }
    // One call is one frame: besides recording the commands it advances the page's fade, so two
    // calls in the same state may differ in alpha.
    static std::vector<Word> Draw() {
        ListCapture capture(8192);
        BattleText_DrawTextBox();
        return capture.Words();
    }
    // The opcode is the top byte of a command's first word, which the shift by 24 leaves for the
    // comparison.
    static size_t CountOp(const std::vector<Word>& words, uintptr_t op) {
        return static_cast<size_t>(
            std::count_if(words.begin(), words.end(), [op](const Word& w) { return (w.w0 >> 24) == op; }));
    }

    u8 mColors[18] = {10, 20, 30, 40, 50, 60, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};
    std::vector<std::string> mTexts;
    std::vector<u8> mGlyphs = std::vector<u8>(8 * 8 * 257, 0xFF);
    std::vector<u8> mBank = std::vector<u8>(0xE000, 0);
    FontContext mFont{};
};

struct CreditsYCase {
    s32 lines;
    s32 textY;
    s32 firstY;
};

// Pages of up to six lines centre on the anchor; longer ones are placed by their own rule.
TEST_F(DemoCredits, APagesFirstLineFollowsItsLengthAndAnchor) {
    // The anchor is no plain offset: moving it from 180 to 100 lifts a three-line page by 60 (155
    // to 95) but an eight-line page by only 38 (99 to 61).
    const CreditsYCase cases[] = {{3, 180, 155}, {8, 180, 99}, {1, 180, 170}, {6, 180, 125},
                                  {7, 180, 125}, {3, 100, 95}, {8, 100, 61},  {7, 100, 65}};
    for (const CreditsYCase& c : cases) {
        EXPECT_EQ(BattleText_CreditsFirstLineY(c.lines, c.textY), c.firstY) << c.lines << " lines at " << c.textY;
    }
}

// Page n is the lines between the n-th end marker and the next.
TEST_F(DemoCredits, APageIsTheLinesBetweenItsMarkers) {
    // The table becomes names 0 to 2, marker 3, names 4 to 11, marker 12, names 13 and 14, marker
    // 15. Page 1 therefore starts at index 4, just after the first marker.
    Pages({3, 8, 2});
    const DemoCreditsLayout first = BattleText_LayoutCreditsPage(0, 180);
    EXPECT_EQ(first.first, 0);
    EXPECT_EQ(first.count, 3);
    EXPECT_EQ(first.firstY, 155);
    const DemoCreditsLayout second = BattleText_LayoutCreditsPage(1, 180);
    EXPECT_EQ(second.first, 4);
    EXPECT_EQ(second.count, 8);
    EXPECT_EQ(second.firstY, 99);
    EXPECT_EQ(BattleText_LayoutCreditsPage(2, 180).count, 2);
}

// Past the last end marker there is no page: nothing is drawn (logged), not the memory after the credits.
TEST_F(DemoCredits, APagePastTheLastEndMarkerDrawsNothing) {
    Pages({3, 2});
    // Two pages exist, 0 and 1, so 2 is the first page past the end.
    for (u8 page : {2, 3, 200}) {
        gDemoModes.demoBattleState.creditsPage = page;
        gDemoModes.demoBattleState.flags = DEMO_FLAG_CREDITS_SHOWN;
        EXPECT_EQ(BattleText_LayoutCreditsPage(page, 180).count, 0) << int(page);
        EXPECT_TRUE(Draw().empty()) << int(page);
    }
    // The fault can be claimed once; false here means the calls above have already claimed it.
    EXPECT_FALSE(BattleFaults::Claim(BattleFault::DemoCredits)) << "logged";
    gDemoModes.demoBattleState.creditsPage = 1;
    EXPECT_FALSE(Draw().empty());
}

// Without a page nothing is drawn, and the page's alpha does not move.
TEST_F(DemoCredits, NoPageDrawsNothing) {
    Pages({3});
    // The shown flag is set on purpose, so that only the missing page can keep the list empty.
    gDemoModes.demoBattleState.flags = DEMO_FLAG_CREDITS_SHOWN;
    EXPECT_TRUE(Draw().empty());
    EXPECT_EQ(gDemoModes.demoBattleState.textAlpha, 0);
}

// The page fades in by 10 a frame while shown and out while not.
TEST_F(DemoCredits, ThePageFadesByTen) {
    Pages({3});
    gDemoModes.demoBattleState.creditsPage = 0;
    gDemoModes.demoBattleState.flags = DEMO_FLAG_CREDITS_SHOWN;
    // Twenty-five frames bring the alpha to 250; the twenty-sixth would make 260 and is held at
    // 255.
    for (int i = 0; i < 26; i++) {
        Draw();
    }
    EXPECT_EQ(gDemoModes.demoBattleState.textAlpha, 255);
    gDemoModes.demoBattleState.flags = 0;
    Draw();
    EXPECT_EQ(gDemoModes.demoBattleState.textAlpha, 245);
}

// Each line sets its colours from its index; an index past the table draws the line with none (logged).
TEST_F(DemoCredits, AColourIndexPastItsTableDrawsWithNone) {
    Pages({2}, 2);
    gDemoModes.demoBattleState.creditsPage = 0;
    gDemoModes.demoBattleState.flags = DEMO_FLAG_CREDITS_SHOWN;
    const std::vector<Word> good = Draw();
    std::vector<Word> envs;
    for (const Word& w : good) {
        if ((w.w0 >> 24) == kEnvColorOp) {
            envs.push_back(w);
        }
    }
    ASSERT_GE(envs.size(), 2u);
    // The shift drops the alpha byte and leaves red, green and blue, here the first three bytes of
    // colour 2.
    EXPECT_EQ(envs.back().w1 >> 8, 0x070809u) << "colour 2's environment colour";
    // The alpha has moved on by the second draw, so counts are compared rather than whole words.
    // Each of the two lines loses one environment colour command, hence the difference of 2.
    Pages({2}, 3);
    const std::vector<Word> bad = Draw();
    EXPECT_EQ(CountOp(bad, kEnvColorOp), CountOp(good, kEnvColorOp) - 2);
    EXPECT_EQ(CountOp(bad, kTexRectOp), CountOp(good, kTexRectOp)) << "the lines are still drawn";
    EXPECT_FALSE(BattleFaults::Claim(BattleFault::DemoCredits)) << "logged";
}

struct SplitCase {
    const char* text;
    const char* first;
    const char* rest;
};

TEST_F(DemoCredits, SplittingAtTheFirstSpace) {
    // Only the first space splits; later ones stay in the rest. The long word is cut to 39
    // characters and a 0, and its lost letters do not spill into the rest, which still begins
    // after the space.
    const SplitCase cases[] = {
        {"Director Jane Roe", "Director", "Jane Roe"},
        {"Alone", "Alone", ""},
        {" Lead", "", "Lead"},
        {"AVeryLongWordThatRunsPastTheFortyBytesOfItsBuffer x", "AVeryLongWordThatRunsPastTheFortyBytesO", "x"}};
    for (const SplitCase& c : cases) {
        char first[DEMO_CREDIT_WORD_BYTES];
        char rest[DEMO_CREDIT_WORD_BYTES];
        BattleText_SplitAtFirstSpace(c.text, first, rest);
        EXPECT_STREQ(first, c.first);
        EXPECT_STREQ(rest, c.rest);
    }
}

// The closing pictures fade by 5: picture one (144 wide, 42 rows) or, with flag 0x40, picture two (152 wide, 16).
TEST_F(DemoCredits, TheClosingPictureIsDrawnRowByRow) {
    gDemoModes.demoBattleState.flags = DEMO_FLAG_PICTURE_ONE | DEMO_FLAG_PICTURE_SHOWN;
    gBattleHudBoxes.battleHudNicknameAlpha = 0;
    ListCapture capture(16384);
    BattleText_DrawTextBoxFrame();
    EXPECT_EQ(gBattleHudBoxes.battleHudNicknameAlpha, 5);
    EXPECT_EQ(CountOp(capture.Words(), kTexRectOp), static_cast<size_t>(DEMO_PICTURE_ONE_HEIGHT));
    capture.Clear();
    gDemoModes.demoBattleState.flags = DEMO_FLAG_PICTURE_TWO | DEMO_FLAG_PICTURE_SHOWN;
    BattleText_DrawTextBoxFrame();
    EXPECT_EQ(CountOp(capture.Words(), kTexRectOp), static_cast<size_t>(DEMO_PICTURE_TWO_HEIGHT));
    capture.Clear();
    gDemoModes.demoBattleState.flags = DEMO_FLAG_PICTURE_TWO;
    // One step of 5 takes the alpha to 0, and the frame that reaches 0 already draws nothing.
    gBattleHudBoxes.battleHudNicknameAlpha = 5;
    BattleText_DrawTextBoxFrame();
    EXPECT_EQ(gBattleHudBoxes.battleHudNicknameAlpha, 0);
    EXPECT_TRUE(capture.Words().empty()) << "faded out: nothing drawn";
}

} // namespace
