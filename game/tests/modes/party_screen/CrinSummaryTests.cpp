/*
 * Tests the creature summary's number rules and drawing by calling its functions directly, with no
 * game loop running. The number tests compare return values with tables of cases. The drawing
 * tests fill the shared global tables with small known data, let fake services record the text and
 * sound calls, and then look for the expected strings or sound numbers in that log. Both fixtures
 * save the globals they overwrite and put them back in TearDown, because other tests in the same
 * program read the same tables.
 */
#include "../../ui/UiChromeFixture.h"
#include "fakes/AudioServices.h"
#include "fakes/LinkServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/input/controller.h"
#include "game/modes/party_screen/crin_summary.h"
#include "game/modes/party_screen/party_screen.h"
#include "game/records/battle_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CrinSummaryTesting {

// Species 1 of the chosen growth group; the formula is the creature records' own.
class SummaryExperience : public ::testing::Test {
protected:
    // Exp writes the growth group into the shared species table, so the whole record is kept here
    // and restored after each test.
    void SetUp() override { mSaved = gSpeciesData[0]; }
    void TearDown() override { gSpeciesData[0] = mSaved; }
    // Species numbers start at 1 and the table at 0, so species 1 reads the record changed here.
    // Each call sets the group again, so no case depends on the one before it.
    static s32 Exp(s32 group, s32 level) {
        gSpeciesData[0].growthRate = static_cast<u8>(group);
        return CrinSummary_GetExpForLevel(1, level);
    }
    SpeciesData mSaved{};
};

TEST_F(SummaryExperience, EachGrowthGroupGivesItsTotalInSigned32Bits) {
    struct Case {
        s32 group, level, exp;
    };
    // Groups 3 and 1 go below zero at level 1. The results must stay signed: -54 read as an
    // unsigned 32-bit value would be 4294967242.
    const Case cases[] = {
        {3, 1, -54},       {3, 100, 1059860}, {1, 100, 849970},  {2, 100, 949970},
        {0, 100, 1000000}, {4, 100, 800000},  {5, 100, 1250000}, {1, 1, -20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exp(c.group, c.level), c.exp) << "group " << c.group << " level " << c.level;
    }
}

TEST_F(SummaryExperience, TheCountToTheNextLevelStopsAtZero) {
    gSpeciesData[0].growthRate = 0;
    EXPECT_EQ(CrinSummary_TargetLevel(5), 6);
    EXPECT_EQ(CrinSummary_TargetLevel(100), 100);
    // Level 5 counts towards level 6, whose total in group 0 is 6 * 6 * 6 = 216. With 130 already
    // earned, 86 remain.
    EXPECT_EQ(CrinSummary_ExpToNext(1, 5, 130), 216 - 130);
    // Level 100 counts towards 100 itself: nothing more to gain.
    EXPECT_EQ(CrinSummary_ExpToNext(1, 100, 1000000), 0);
    // A save's experience past the total would wrap to four billion as an unsigned difference.
    EXPECT_EQ(CrinSummary_ExpToNext(1, 100, 1200000), 0);
}

TEST(SummaryNumbers, MaximumMpGrowsWithMoveBoosts) {
    struct Case {
        s32 base;
        u8 mpByte;
        s32 maximum;
    };
    // The top two bits of the byte count the boosts, and each adds a fifth of the base, rounded
    // down, but at most 7. Base 40 with three boosts gives 40 + 3 * 7 = 61 rather than 64, and
    // base 34 gives 34 + 3 * 6 = 52. The last case has only low bits set, which are no boosts, so
    // it stays at 10.
    const Case cases[] = {{40, 3 << 6, 61}, {35, 3 << 6, 56}, {10, 1 << 6, 12}, {34, 3 << 6, 52}, {10, 5, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(CrinSummary_MaxMp(c.base, c.mpByte), c.maximum) << "base " << c.base;
    }
}

TEST(SummaryNumbers, AccuracyShowsAsAMultipleOfFivePercent) {
    // Accuracy is a share of 255, taken to a multiple of five: 229 is about 89.8 percent and shows
    // as 90, while 1 is about 0.4 percent and shows as 0.
    const std::pair<s32, s32> cases[] = {{255, 100}, {229, 90}, {0, 0}, {178, 70}, {1, 0}};
    for (const auto& [accuracy, percent] : cases) {
        EXPECT_EQ(CrinSummary_AccuracyPercent(accuracy), percent) << accuracy;
    }
}

TEST(SummaryNumbers, OnlyAKnownSpeciesWithAMoveOpensTheSummary) {
    struct Case {
        u8 species;
        u8 move;
        s32 can;
    };
    // Both ends of the species range are covered: 151 is the last accepted, and 0 and 152 are
    // refused. A known species is still refused when its first move is 0.
    const Case cases[] = {{25, 33, 1}, {0, 33, 0}, {151, 33, 1}, {152, 33, 0}, {255, 33, 0}, {25, 0, 0}};
    for (const Case& c : cases) {
        BattleCrin crin{};
        crin.species.id = c.species;
        crin.moves[0] = c.move;
        EXPECT_EQ(PartyScreen_CanShowSummary(&crin), c.can) << int(c.species) << "/" << int(c.move);
    }
}

const FreeBattleTypeRecord kTypes[3] = {
    {"NORMAL", {1, 1, 1, 255}, {}}, {"FIRE", {200, 0, 0, 255}, {}}, {"WATER", {0, 0, 200, 255}, {}}};
// The second value is an index into kTypes, so EMBER shows FIRE. Move n uses entry n - 1.
const FreeBattleMoveRecord kMoves[4] = {{0, 0, {}, "POUND", "HITS"},
                                        {0, 1, {}, "EMBER", "BURNS"},
                                        {0, 2, {}, "GUN", "SPLASHES"},
                                        {0, 0, {}, "GROWL", "LOWERS"}};

// The pages' pieces drawn into a list of their own with the text calls recorded; moves 1-4 with names, species 1
// with one type.
class SummaryDrawing : public ChromeTesting::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        // Everything overwritten below is saved first; the art table will point at this file's
        // arrays and the controller pointer at this fixture's own pad.
        mSavedArt = gCrinSummaryArt;
        std::copy(gMoveData, gMoveData + 4, mSavedMoves);
        mSavedSpecies = gSpeciesData[0];
        gCrinSummaryArt.moves = kMoves;
        gCrinSummaryArt.moveCount = 4;
        gCrinSummaryArt.types = kTypes;
        gCrinSummaryArt.typeCount = 3;
        gCrinSummaryArt.noPowerText = "NOPOWER";
        gCrinSummaryArt.powerFormat = "P%d";
        gCrinSummaryArt.accuracyFormat = "A%d";
        gCrinSummaryArt.unknownSpeciesName = "UNKNOWN";
        gSpeciesData[0].type1 = gSpeciesData[0].type2 = 0;
        for (s32 i = 0; i < 4; i++) {
            // The four moves start out with equal values, so a test changes only the value it is
            // about. Type names therefore come from kMoves, not from here.
            gMoveData[i] = {static_cast<u8>(i + 1), 0, 40, 0, 255, 35};
        }
        mSavedPlayer = gPlayer1Controller;
        gPlayer1Controller = &mPad;
        mCrin.species.id = 1;
        mCrin.level = 12;
        mCrin.hp = mCrin.maxHp = 30;
        mCrin.moves[0] = 1;
        mCrin.moves[1] = 2;
    }
    void TearDown() override {
        gCrinSummaryArt = mSavedArt;
        std::copy(mSavedMoves, mSavedMoves + 4, gMoveData);
        gSpeciesData[0] = mSavedSpecies;
        // mPad is destroyed with the fixture, so the global pointer must not be left on it.
        gPlayer1Controller = mSavedPlayer;
        ChromeTest::TearDown();
    }
    std::vector<std::string> Printed() const {
        std::vector<std::string> texts;
        // An entry is "print ", one more word, a space and then the text. The search starts at 6,
        // just past the prefix, so the cut falls after that word and spaces inside the text are
        // kept.
        for (const std::string& c : mServices.Starting("print ")) {
            texts.push_back(c.substr(c.find(' ', 6) + 1));
        }
        return texts;
    }
    bool WasPrinted(const std::string& text) const {
        const auto texts = Printed();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Must be declared before the fakes: members are built in declaration order, and each fake
    // takes a reference to this log.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
    Controller mPad{};
    Controller* mSavedPlayer = nullptr;
    CrinSummaryArt mSavedArt{};
    MoveData mSavedMoves[4]{};
    SpeciesData mSavedSpecies{};
    BattleCrin mCrin{};
};

TEST_F(SummaryDrawing, PowerBelowTwoShowsTheNoPowerText) {
    for (const u8 power : {u8{0}, u8{1}, u8{2}, u8{90}}) {
        gMoveData[0].power = power;
        // Without clearing, a text printed for an earlier power would still be found and the
        // checks for its absence would fail.
        mServices.Clear();
        CrinSummary_DrawMoveInfo(300, 168, &mCrin, 0);
        EXPECT_EQ(WasPrinted("NOPOWER"), power < 2) << int(power);
        EXPECT_EQ(WasPrinted("P" + std::to_string(power)), power >= 2) << int(power);
    }
}

TEST_F(SummaryDrawing, MoveInfoShowsTheAccuracyPercentAndDescription) {
    gMoveData[1].accuracy = 229;
    CrinSummary_DrawMoveInfo(300, 168, &mCrin, 1);
    EXPECT_TRUE(WasPrinted("A90"));
    EXPECT_TRUE(WasPrinted("BURNS"));
    EXPECT_TRUE(WasPrinted("FIRE"));
}

TEST_F(SummaryDrawing, MoveListShowsNamesAndMpOfEachMove) {
    // The byte packs three boosts in the top two bits and 20 points left in the low six. With base
    // 40 the maximum is 61, hence "20/61"; the plain 7 below has no boosts and gives "7/10".
    mCrin.mp[0] = 3 << 6 | 20;
    mCrin.mp[1] = 7;
    gMoveData[0].mp = 40;
    gMoveData[1].mp = 10;
    CrinSummary_DrawMoveList(50, 306, &mCrin, 1);
    EXPECT_TRUE(WasPrinted("POUND"));
    EXPECT_TRUE(WasPrinted("EMBER"));
    EXPECT_TRUE(WasPrinted("20/61"));
    EXPECT_TRUE(WasPrinted("7/10"));
    EXPECT_FALSE(WasPrinted("GUN")) << "only the moves the creature has";
}

// A species byte from a save outside 1-151 never reaches the species records: the placeholder name shows.
TEST_F(SummaryDrawing, ASpeciesOutsideTheTablesShowsThePlaceholderName) {
    // 0 and 152 are the nearest values on either side of the valid range, and 255 is the largest a
    // byte can hold.
    for (const u8 species : {u8{0}, u8{152}, u8{255}}) {
        mCrin.species.id = species;
        mServices.Clear();
        CrinSummary_DrawMovesHeader(300, 90, &mCrin);
        EXPECT_TRUE(WasPrinted("UNKNOWN")) << int(species);
    }
}

// A format of the game's data longer than the label buffer is cut to the buffer, never written past it.
TEST_F(SummaryDrawing, ALongNumberFormatIsCutToTheLabelBuffer) {
    const std::string longFormat = std::string(60, 'X') + "%d";
    // The art table holds only a pointer, so longFormat has to stay alive until the header has
    // been drawn.
    gCrinSummaryArt.numberFormat = longFormat.c_str();
    CrinSummary_DrawHeader(300, 90, &mCrin);
    const auto texts = Printed();
    const auto it =
        std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("XX", 0) == 0; });
    ASSERT_NE(it, texts.end());
    // One byte of the buffer goes to the terminating zero, so one character fewer than its size is
    // shown.
    EXPECT_EQ(*it, std::string(CRIN_SUMMARY_LABEL_BYTES - 1, 'X'));
}

TEST_F(SummaryDrawing, StatusShowsFaintedAtZeroHpElseTheConditionsRow) {
    gCrinSummaryArt.statusRows[0].text = "OK";
    gCrinSummaryArt.statusRows[1].text = "FAINTED";
    gCrinSummaryArt.statusRows[3].text = "POISONED";
    mCrin.statusCondition = 0x08;
    CrinSummary_DrawStatusCondition(0, 0, &mCrin);
    // The condition is still 0x08 here, which shows that zero hp takes precedence over it.
    mCrin.hp = 0;
    CrinSummary_DrawStatusCondition(0, 0, &mCrin);
    mCrin.hp = 5;
    mCrin.statusCondition = 0;
    CrinSummary_DrawStatusCondition(0, 0, &mCrin);
    // The log is not cleared between the three draws, so this checks their order as well as their
    // texts.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"POISONED", "FAINTED", "OK"}));
}

TEST_F(SummaryDrawing, ACButtonChoosesAMoveAndAnEmptySlotBuzzes) {
    // The cursor takes input only with a cartridge present, so port 0 reports one.
    mLink.ports[0] = {.saveState = 0, .game = 1, .availability = 0};
    CrinSummaryWindow window{};
    window.crin = &mCrin;
    window.window.state = WINDOW_SETTLED;
    window.window.animTimer = 6;
    mPad.buttonPressed = 0x0001; // C-right: slot 1
    EXPECT_EQ(CrinSummary_UpdateMoveCursor(&window), 1);
    EXPECT_EQ(window.moveSlot, 1);
    EXPECT_EQ(window.window.animTimer, 4) << "redrawn";
    mPad.buttonPressed = 0x0004; // C-down: slot 2, empty
    // The result is 1 for a refused choice too: it tells that a C button was handled, not that the
    // slot changed.
    EXPECT_EQ(CrinSummary_UpdateMoveCursor(&window), 1);
    EXPECT_EQ(window.moveSlot, 1);
    mPad.buttonPressed = 0x8000;
    EXPECT_EQ(CrinSummary_UpdateMoveCursor(&window), 0);
    // Sound 2 belongs to the accepted choice and 8 to the refused one; the last press, not a C
    // button, adds none.
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{2, 8}));
}

TEST_F(SummaryDrawing, WithoutACartridgeTheMoveCursorTakesNoInput) {
    CrinSummaryWindow window{};
    window.crin = &mCrin;
    mPad.buttonPressed = 0x0001;
    EXPECT_EQ(CrinSummary_UpdateMoveCursor(&window), 0);
    EXPECT_EQ(window.moveSlot, 0);
    // A refused choice would have logged sound 8, so an empty list shows the press was ignored
    // altogether.
    EXPECT_TRUE(mServices.Sounds().empty());
}

// 162 tiles of 16 x 16 in rows of 18, the last column 10 pixels wide and the last row 2 high: 282 x 130 in all.
TEST_F(SummaryDrawing, TheBackdropIsDrawnTileByTileCutAtItsEdges) {
    std::vector<u8> image(CRIN_BACKDROP_BYTES, 0x83);
    CrinSummary_DrawMoveBackdrop(100, 50, image.data());
    const std::vector<ChromeTesting::TexRect> rects = TexRects();
    // Stops the test on a wrong count, since rects.back() below needs at least one rectangle.
    ASSERT_EQ(rects.size(), size_t{CRIN_BACKDROP_TILE_COLUMNS * CRIN_BACKDROP_TILE_ROWS});
    for (size_t k = 0; k < rects.size(); k++) {
        const int column = static_cast<int>(k) % CRIN_BACKDROP_TILE_COLUMNS;
        const int row = static_cast<int>(k) / CRIN_BACKDROP_TILE_COLUMNS;
        const ChromeTesting::TexRect& r = rects[k];
        // Tiles lie in memory row by row, each taking the full tile size even where its drawing is
        // cut. Tile 19 is column 1 of row 1, so it lands at (116, 66).
        EXPECT_EQ(r.texture, reinterpret_cast<uintptr_t>(image.data() + k * CRIN_BACKDROP_TILE_BYTES)) << k;
        EXPECT_EQ(r.x0, 100 + 16 * column) << k;
        EXPECT_EQ(r.y0, 50 + 16 * row) << k;
        EXPECT_EQ(r.x1 - r.x0, column == CRIN_BACKDROP_TILE_COLUMNS - 1 ? 10 : 16) << k;
        EXPECT_EQ(r.y1 - r.y0, row == CRIN_BACKDROP_TILE_ROWS - 1 ? 2 : 16) << k;
    }
    EXPECT_EQ(rects.back().x1, 100 + CRIN_BACKDROP_WIDTH);
    EXPECT_EQ(rects.back().y1, 50 + CRIN_BACKDROP_HEIGHT);
}

} // namespace CrinSummaryTesting
