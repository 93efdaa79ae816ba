/*
 * Checks the bar that sums up a cartridge's save, the record it is drawn from and the cartridge
 * icon beside it. Drawing goes into a display list that the chrome fixture decodes into filled and
 * textured rectangles, while text calls go to a service log, so a test reads both to see the whole
 * bar. The colour, category and text tables are globals: SetUp fills them with values that can be
 * told apart, and TearDown empties them. The record tests script the link's ports and look at the
 * summary directly, without drawing.
 */
#include "../../ui/UiChromeFixture.h"
#include "fakes/LinkServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/tobik_save_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using ChromeTesting::ChromeTest;
using ChromeTesting::FillRect;
using ChromeTesting::TexRect;

namespace {

uintptr_t BarFillWordOf(const Color_RGBA8& c) {
    // Keeps the top five bits of each channel and sets the alpha bit whatever c.a holds, then
    // repeats the pixel because a fill word covers two of them. Green 248 gives 31 << 6 | 1 =
    // 0x07C1, so the word is 0x07C107C1.
    const uintptr_t v = static_cast<uintptr_t>((c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | 1);
    return v << 16 | v;
}

// The summary bar with band colours of its own: category k in (40 k, 0, 0), the no-summary band blue, the
// separator green, and four game codes mapped to the categories 0-3.
class SummaryBar : public ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        for (int k = 0; k < 4; k++) {
            // The reds are 40, 80, 120 and 160, which stay different when cut to five bits: 5, 10,
            // 15 and 20.
            gUiTextColors[UI_TEXT_CATEGORY_BANDS + k] = {static_cast<u8>(40 * (k + 1)), 0, 0, 255};
        }
        gUiTextColors[UI_TEXT_NO_SUMMARY_BAND] = {0, 0, 248, 255};
        gUiTextColors[UI_TEXT_SEPARATOR] = {0, 248, 0, 255};
        gUiTextColors[UI_TEXT_NORMAL] = {255, 255, 255, 255};
        // Indexed by game code. Codes 3 and 7 share category 3, and code 8 has category 9, which
        // lies past the four bands.
        const u8 categories[TOBIK_GAME_CODES] = {0, 1, 2, 3, 0, 0, 0, 3, 9, 0, 0, 0};
        std::copy(std::begin(categories), std::end(categories), gTobikGameCategory);
        std::strcpy(reinterpret_cast<char*>(gUiKitTexts + UI_TEXT_NO_SAVE), "NOSAVE");
    }
    void TearDown() override {
        std::fill(std::begin(gUiTextColors), std::end(gUiTextColors), Color_RGBA8{});
        std::fill(std::begin(gTobikGameCategory), std::end(gTobikGameCategory), 0);
        std::fill(std::begin(gUiKitTexts), std::end(gUiKitTexts), 0);
        ChromeTest::TearDown();
    }

    bool DrewTexture(uintptr_t texture) const {
        const std::vector<TexRect> rects = TexRects();
        return std::any_of(rects.begin(), rects.end(), [&](const TexRect& r) { return r.texture == texture; });
    }
    size_t DigitsDrawn() const {
        size_t n = 0;
        for (const TexRect& r : TexRects()) {
            for (const auto& glyph : gUiDigitGlyphs) {
                // Glyphs are recognised by their address, so a number drawn with five digits
                // counts five.
                n += r.texture == reinterpret_cast<uintptr_t>(glyph) ? 1 : 0;
            }
        }
        return n;
    }

    Fakes::ServiceLog mServices;
    Fakes::LinkServices mLink{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
};

TEST_F(SummaryBar, BarByTheSummarysState) {
    // The flag summary decides whether a record or a null pointer is passed; the other fields say
    // what must then appear.
    struct Case {
        const char* name;
        bool summary;
        s32 state;
        bool caption;
        size_t digits;
        std::vector<std::string> texts;
    };
    // The text row lies 32 rows below the bar's top. Character 50 is '2' for port 1 and 80 is 'P'.
    // State 1 keeps the caption but shows NOSAVE in place of the name and no digits; without a
    // summary, the text at column 576 is the one that remains.
    const Case cases[] = {
        {"Loaded", true, 0, true, 5, {"char 74,32,50", "char 94,32,80", "print 134,32 RED", "print 576,32 AB"}},
        {"NothingUsable",
         true,
         1,
         true,
         0,
         {"char 74,32,50", "char 94,32,80", "print 134,32 NOSAVE", "print 576,32 AB"}},
        {"NoSummary", false, 0, false, 0, {"print 576,32 AB"}},
    };
    for (const Case& c : cases) {
        // Rewinding the list and clearing the log gives each case its own output; otherwise
        // rectangles and texts of earlier cases would be counted again.
        gGfxBuffer.displayListHead = mList.data();
        mServices.Clear();
        TobikSaveSummary summary{c.state, 1, 12345, "RED"};
        TobikSave_DrawSummaryBar(0, c.summary ? &summary : nullptr, "AB", 1);
        EXPECT_EQ(DrewTexture(UI_SEG4_TRAINER_CAPTION), c.caption) << c.name;
        EXPECT_EQ(DigitsDrawn(), c.digits) << c.name;
        EXPECT_EQ(DrewTexture(UI_SEG4_BAR_STRIP), true) << c.name;
        EXPECT_EQ(DrewTexture(UI_SEG4_BAR_PICTURE), true) << c.name;
        std::vector<std::string> texts;
        for (const std::string& call : mServices.Calls()) {
            // Finding the prefix at position 0 picks out the text calls and skips other logged
            // services, such as colour changes.
            if (call.rfind("print", 0) == 0 || call.rfind("char", 0) == 0) {
                texts.push_back(call);
            }
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        const std::vector<FillRect> fills = Fills();
        // Fill 0 is the band and fill 1 the separator. The count is asserted because the next
        // check indexes the list.
        ASSERT_EQ(fills.size(), 2u) << c.name;
        // Corners are inclusive: the separator covers rows 54 and 55 over the full 640 columns.
        EXPECT_EQ(fills[1], (FillRect{BarFillWordOf(gUiTextColors[UI_TEXT_SEPARATOR]), 0, 54, 639, 55})) << c.name;
    }
}

TEST_F(SummaryBar, BandTakesTheCategoryColourAndTheNoSummaryColourOutsideTheTables) {
    struct Case {
        bool summary;
        s32 game;
        // Row of gUiTextColors: 8 plus the category for a band, or 12 for the no-summary colour.
        // Code 7 has category 3 and so expects row 11.
        int colour;
    };
    // Codes past the 12 of the category table, and a category past the four bands, take the no-summary colour.
    const Case cases[] = {{true, 0, 8},   {true, 3, 11},   {true, 7, 11},  {false, 3, 12},
                          {true, 12, 12}, {true, 200, 12}, {true, -1, 12}, {true, 8, 12}};
    for (const Case& c : cases) {
        gGfxBuffer.displayListHead = mList.data();
        TobikSaveSummary summary{0, c.game, 1, "X"};
        TobikSave_DrawSummaryBar(0, c.summary ? &summary : nullptr, "AB", 0);
        const std::vector<FillRect> fills = Fills();
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills[0], (FillRect{BarFillWordOf(gUiTextColors[c.colour]), 0, 0, 391, 53})) << c.game;
    }
}

TEST_F(SummaryBar, RowsAboveTheScreenAreCutWithTheirTextureStartMoved) {
    TobikSaveSummary summary{0, 1, 7, "RED"};
    // At -40, the 54 rows of the band and the strip keep their last 14 on the screen.
    TobikSave_DrawSummaryBar(-40, &summary, "AB", 0);
    for (const TexRect& r : TexRects()) {
        EXPECT_GE(r.y0, 0);
        // A rectangle's corners are stored unsigned, so a negative row that was not cut would come
        // back as a very large one.
        EXPECT_LT(r.y0, 100) << "no corner wrapped around";
    }
    const std::vector<TexRect> rects = TexRects();
    const auto strip =
        std::find_if(rects.begin(), rects.end(), [](const TexRect& r) { return r.texture == UI_SEG4_BAR_STRIP; });
    // Asserted, since the iterator is dereferenced below.
    ASSERT_NE(strip, rects.end());
    EXPECT_EQ(strip->y0, 0);
    EXPECT_EQ(strip->y1, 14);
    // The 40 rows cut off at the top are skipped in the texture too; a start of 0 would slide the
    // picture down instead of cutting it.
    EXPECT_EQ(strip->t, 40);
    const std::vector<FillRect> fills = Fills();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].y0, 0);
    // A fill's last row is inclusive, so it is 53 - 40 = 13, where the textured strip has the
    // exclusive 14.
    EXPECT_EQ(fills[0].y1, 13);
    // The text row starts 8 rows above the screen: it is drawn there, and the font cuts what lies above.
    std::vector<std::string> texts;
    for (const std::string& call : mServices.Calls()) {
        if (call.rfind("print", 0) == 0 || call.rfind("char", 0) == 0) {
            texts.push_back(call);
        }
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"char 74,-8,49", "char 94,-8,80", "print 134,-8 RED", "print 576,-8 AB"}));
}

TEST_F(SummaryBar, SummaryOfAPortTakesItsSaveAndAlwaysItsGame) {
    mLink.ports[2] = {.saveState = 0, .game = 3, .trainerId = 4321, .name = "ABCDEF"};
    // An unreadable save still has a game code, which the summary has to keep while its name stays
    // empty.
    mLink.ports[3] = {.saveState = 3, .game = 2, .trainerId = 99, .name = "NO"};
    TobikSaveSummary summary{};
    TobikSave_BuildPortSummary(&summary, 2);
    EXPECT_EQ(summary.state, 0);
    EXPECT_EQ(summary.game, 3);
    EXPECT_EQ(summary.trainerId, 4321);
    EXPECT_STREQ(summary.name, "ABCDEF");
    // The same record is used again on purpose: "ABCDEF" from port 2 must not survive in it.
    TobikSave_BuildPortSummary(&summary, 3);
    EXPECT_EQ(summary.state, 1);
    EXPECT_EQ(summary.game, 2);
    EXPECT_STREQ(summary.name, "");
}

// A decoded name is 12 bytes at most; one that comes longer is cut at 12 and never runs past the record.
TEST_F(SummaryBar, LongDecodedNameIsCutToTheRecordAndTerminated) {
    mLink.ports[0] = {.saveState = 0, .game = 1, .trainerId = 1, .name = std::string(20, 'N')};
    // The guard bytes lie directly behind the record, so a name written past its end would change
    // them.
    struct Guarded {
        TobikSaveSummary summary;
        u8 after[16];
    } guarded{};
    std::memset(guarded.after, 0xA5, sizeof guarded.after);
    // The record starts zeroed, which would hide a missing terminator; with 0x7E in place, the
    // final zero has to be written by the call.
    std::memset(guarded.summary.name, 0x7E, sizeof guarded.summary.name);
    TobikSave_BuildPortSummary(&guarded.summary, 0);
    EXPECT_EQ(std::string(guarded.summary.name), std::string(12, 'N'));
    EXPECT_EQ(guarded.summary.name[TOBIK_PLAYER_NAME_BYTES - 1], '\0');
    EXPECT_TRUE(std::all_of(std::begin(guarded.after), std::end(guarded.after), [](u8 b) { return b == 0xA5; }));
}

TEST_F(SummaryBar, CartridgeIconTintsTheLabelAreaByCategory) {
    // Four different values show a swapped channel: they must arrive as 0x01020304 in the
    // primitive colour command, 0xFA.
    gTobikCartridgeTints[2] = {1, 2, 3, 4};
    // The third argument picks the label, here 1, and the fourth the tint, here 2; different
    // numbers keep the two from being confused.
    TobikSave_DrawCartridgeIcon(10, 20, 1, 2);
    bool tinted = false;
    for (const Gfx& g : Drawn()) {
        tinted = tinted || (g.w0 == 0xFA000000 && g.w1 == 0x01020304);
    }
    EXPECT_TRUE(tinted);
    EXPECT_TRUE(DrewTexture(UI_SEG4_LABEL_AREA));
    EXPECT_TRUE(DrewTexture(reinterpret_cast<uintptr_t>(gTobikCartridgeLabels[1])));
    // TearDown does not cover the tints, so the entry is cleared here.
    gTobikCartridgeTints[2] = {};
}

} // namespace
