/*
 * Queues formatted and persistent strings, flushes them into a captured display list and checks
 * the graphics commands that come out. Queueing by itself draws nothing: a flush turns the strings
 * waiting at that moment into texture rectangles, so a test queues first and then flushes once for
 * each simulated frame. Frame strings are gone after one flush, while persistent ones stay for a
 * counted number of flushes. Both flush helpers rewind the same list, so a result never contains
 * commands of an earlier flush.
 */
#include "fakes/DisplayListWords.h"

#include "game/composition/game_modules.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/text_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAreArray;
using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

namespace {

// The block pool behind Util_Malloc and a list of the test's own to flush into.
class QueuedText : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
    }
    void TearDown() override { Game::Reset(); }

    // The rectangles of one flush.
    std::vector<Word> Flush(s32 size = 0) {
        mList.Clear();
        Gfx* head = mList.Start();
        // The flush moves head past what it wrote, so the span from the list's start to head is
        // exactly this flush's output. 0xE4 is the texture rectangle command, one for each drawn
        // glyph.
        TextRenderer_FlushQueuedStrings(&head, size);
        return OfOpcode(ListCapture::Between(mList.Start(), head), 0xE4);
    }
    std::vector<Word> FlushWords(s32 size = 0) {
        mList.Clear();
        Gfx* head = mList.Start();
        TextRenderer_FlushQueuedStrings(&head, size);
        return ListCapture::Between(mList.Start(), head);
    }

    ListCapture mList{8192};
};

// Rectangle corners are 12-bit fields in quarter pixels, x above y, and w1 holds the top-left one.
// For w1 = 0x0001401C the x field is 0x014 = 20, so the left edge is 5.
int QueuedRectLeft(const Word& rect) {
    return static_cast<int>((rect.w1 >> 12 & 0xFFF) / 4);
}

int QueuedRectTop(const Word& rect) {
    return static_cast<int>((rect.w1 & 0xFFF) / 4);
}

TEST_F(QueuedText, FrameStringIsDrawnInExactlyOneFlush) {
    // The return value counts characters, not glyphs: "HP 7" has four, but its space gives no
    // rectangle.
    EXPECT_EQ(Vyn_Printf(10, 20, "HP %d", 7), 4);
    EXPECT_EQ(Flush().size(), 3u);
    EXPECT_TRUE(FlushWords().empty()) << "nothing queued: not even the set-up";
}

TEST_F(QueuedText, SpaceAdvancesWithoutAGlyph) {
    Vyn_Printf(0, 0, "A B");
    const std::vector<Word> rects = Flush();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(QueuedRectLeft(rects[0]), 0);
    EXPECT_EQ(QueuedRectLeft(rects[1]), 12);
}

TEST_F(QueuedText, StringsQueuedInOneFrameAreDrawnNewestFirst) {
    Vyn_Printf(0, 0, "A");
    Vyn_Printf(0, 30, "B");
    const std::vector<Word> rects = Flush();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(QueuedRectTop(rects[0]), 30);
    EXPECT_EQ(QueuedRectTop(rects[1]), 0);
}

TEST_F(QueuedText, SmallGlyphTakesItsCellOfTheAtlas) {
    Vyn_Printf(5, 7, "r"); // code 0x72: glyph 82 at column 2, row 5
    const std::vector<Word> words = FlushWords();
    const std::vector<Word> rects = OfOpcode(words, 0xE4);
    ASSERT_EQ(rects.size(), 1u);
    // w0 holds the bottom-right corner: 0x02C / 4 = 11 and 0x03C / 4 = 15, so the cell is 6 by 8
    // pixels from (5, 7).
    EXPECT_EQ(rects[0], (Word{0xE402C03C, 0x0001401C}));
    // Texture coordinates are in 1/32 texel. Column 2 starts at 2 * 6 = 12 and row 5 at 5 * 8 =
    // 40.
    EXPECT_EQ(OfOpcode(words, 0xE1)[0], (Word{0xE1000000, (12u * 32) << 16 | 40u * 32}));
    EXPECT_EQ(OfOpcode(words, 0xF1)[0], (Word{0xF1000000, 0x04000400}));
}

TEST_F(QueuedText, LargeGlyphDoublesThePositionAndEveryTexel) {
    Vyn_Printf(5, 7, "r");
    const std::vector<Word> words = FlushWords(1);
    // The position doubles to (10, 14) and the cell to 12 by 16, which puts the far corner at (22,
    // 30). The texture start stays the same; the step halves from 0x0400 (one texel a pixel) to
    // 0x0200.
    EXPECT_EQ(OfOpcode(words, 0xE4)[0], (Word{0xE4058078, 0x00028038}));
    EXPECT_EQ(OfOpcode(words, 0xE1)[0], (Word{0xE1000000, (12u * 32) << 16 | 40u * 32}));
    EXPECT_EQ(OfOpcode(words, 0xF1)[0], (Word{0xF1000000, 0x02000200}));
}

TEST_F(QueuedText, FlushSetsTheAtlasUpAndRestoresTheModesAfter) {
    Vyn_Printf(0, 0, "A");
    const std::vector<Word> words = FlushWords();
    // 14 set-up commands, three for the one glyph (0xE4, 0xE1, 0xF1) and five that restore the
    // modes.
    ASSERT_EQ(words.size(), 14u + 3u + 5u);
    const std::vector<Word> setUp(words.begin(), words.begin() + 14);
    const std::vector<Word> goldenSetUp = {
        {0xE7000000, 0},          {0xE3000A01, 0},          {0xE3000C00, 0},          {0xE3001201, 0},
        {0xFA000000, 0xFFFFFFFF}, {0xE200001C, 0x0F0A7008}, {0xFC119623, 0xFF2FFFFF}, {0xFD700000, 0x8005F770},
        {0xF5700000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x0747F156}, {0xE7000000, 0},
        {0xF5600C00, 0x00018070}, {0xF2000000, 0x0017C0BC},
    };
    EXPECT_THAT(setUp, ElementsAreArray(goldenSetUp));
    const std::vector<Word> restore(words.end() - 5, words.end());
    const std::vector<Word> goldenRestore = {
        {0xE7000000, 0}, {0xE3000C00, 0x00080000}, {0xE3001201, 0x00002000}, {0xE2001E01, 0}, {0xD7000000, 0xFFFFFFFF},
    };
    EXPECT_THAT(restore, ElementsAreArray(goldenRestore));
}

TEST_F(QueuedText, OtherSizesDrawNothingButStillEmptyTheFrameQueue) {
    Vyn_Printf(0, 0, "A");
    // A flush with an undrawn size still uses the frame string up, so the size 0 flush after it
    // finds nothing.
    EXPECT_TRUE(FlushWords(2).empty());
    EXPECT_TRUE(Flush(0).empty());
}

TEST_F(QueuedText, PersistentStringLastsNineHundredFlushes) {
    TextRenderer_QueuePersistentString(0, 0, "P");
    for (int i = 1; i <= 900; i++) {
        ASSERT_EQ(Flush().size(), 1u) << "flush " << i;
    }
    EXPECT_TRUE(Flush().empty()) << "gone in the 901st";
}

TEST_F(QueuedText, NewPersistentStringRestartsThePeriodOfAll) {
    TextRenderer_QueuePersistentString(0, 0, "P");
    for (int i = 0; i < 500; i++) {
        Flush();
    }
    // P has already been through 500 flushes here. The new string puts it back to a full 900, so
    // both end together in the same flush.
    TextRenderer_QueuePersistentString(0, 10, "Q");
    for (int i = 1; i <= 900; i++) {
        ASSERT_EQ(Flush().size(), 2u) << "flush " << i;
    }
    EXPECT_TRUE(Flush().empty());
}

TEST_F(QueuedText, ClearingDropsThePersistentStringsOnly) {
    TextRenderer_QueuePersistentString(0, 0, "P");
    Vyn_Printf(0, 10, "F");
    TextRenderer_ClearQueuedStrings();
    EXPECT_EQ(Flush().size(), 1u);
}

TEST_F(QueuedText, EmptyTextQueuesNothing) {
    EXPECT_EQ(Vyn_Printf(0, 0, "%s", ""), 0);
    EXPECT_TRUE(FlushWords().empty());
}

TEST_F(QueuedText, BytesBelowTheSpaceAdvanceWithoutDrawingAndHighBytesUseTheirLowSevenBits) {
    // The literal is split because A is a hex digit and would join the escape before it. The four
    // bytes take columns at 0, 6, 12 and 18: 0x9F becomes 0x1F, still below the space, and 0xC1
    // becomes 0x41, a second A.
    Vyn_Printf(0, 0,
               "\x01"
               "A\x9F"
               "\xC1");
    const std::vector<Word> rects = Flush();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(QueuedRectLeft(rects[0]), 6);
    EXPECT_EQ(QueuedRectLeft(rects[1]), 18);
}

TEST_F(QueuedText, LongTextIsCutToTheBufferInsteadOfOverrunningIt) {
    const std::string longText(600, 'x');
    // The result is the number of characters kept, not the 600 asked for, and it matches the
    // number of glyphs drawn.
    EXPECT_EQ(Vyn_Printf(0, 0, "%s", longText.c_str()), 259);
    EXPECT_EQ(Flush().size(), 259u);
}

} // namespace
