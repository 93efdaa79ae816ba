/*
 * Checks the strip wipe in two parts: the state machine that moves one edge value between 320 and
 * 0, and the display list built from that edge. Setting a state places the edge, updates move it
 * by the given speed, and the state changes on the update after the edge has arrived. The drawing
 * tests decode the ten band rectangles from the list and compare their positions and texture
 * starts.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/gfx/gfx_words.h"

#include <gtest/gtest.h>

#include <vector>

namespace StripWipeTesting {

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

// The fixture hides the global StripWipe by name, so the resets need the leading ::.
class StripWipe : public ::testing::Test {
protected:
    void SetUp() override { ::StripWipe::Reset(); }
    void TearDown() override { ::StripWipe::Reset(); }
    Fakes::FrameArena mArena{1024};
};

// One band rectangle as drawn: pixel edges, rows, texture start (10.5) and horizontal step.
struct WipeRect {
    s32 left;
    s32 right;
    s32 top;
    s32 bottom;
    s32 s;
    // Kept as the raw 16 bits, so a negative step shows up as a large number such as 0xFFC0.
    uintptr_t ds;
    bool operator==(const WipeRect&) const = default;
};

// Corners are packed as 12-bit x and y in quarter pixels: the first word holds right and bottom,
// the second left and top. Dividing by 4 gives pixels, and the largest value here, 980, is 3920
// packed and still fits. The texture start goes through s16 because it can be negative.
std::vector<WipeRect> Rects(const std::vector<Word>& words) {
    std::vector<WipeRect> rects;
    for (size_t i = 0; i + 2 < words.size(); i++) {
        if ((words[i].w0 >> 24) != 0xE4) {
            continue;
        }
        const Word& r = words[i];
        rects.push_back({static_cast<s32>((r.w1 >> 12 & 0xFFF) / 4), static_cast<s32>((r.w0 >> 12 & 0xFFF) / 4),
                         static_cast<s32>((r.w1 & 0xFFF) / 4), static_cast<s32>((r.w0 & 0xFFF) / 4),
                         static_cast<s32>(static_cast<s16>(words[i + 1].w1 >> 16)), words[i + 2].w1 >> 16});
        EXPECT_EQ(words[i + 1].w1 & 0xFFFF, 0u) << "t starts at 0";
        EXPECT_EQ(words[i + 2].w1 & 0xFFFF, 1024u) << "dt/dy is 1";
    }
    return rects;
}

TEST_F(StripWipe, ClosingCoversAfterElevenUpdatesAndReportsCoveredOnTheTwelfth) {
    BattleScene_SetStripWipeState(STRIP_WIPE_CLOSING, 30);
    EXPECT_EQ(gStripWipe.stripWipeEdge, 320);
    // 320 less ten steps of 30 is 20, and the eleventh step would give -10, which is held at 0.
    // The state stays closing until the next update finds the edge there.
    for (int update = 1; update <= 11; update++) {
        BattleScene_UpdateStripWipe();
        EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_CLOSING) << update;
    }
    EXPECT_EQ(gStripWipe.stripWipeEdge, 0);
    BattleScene_UpdateStripWipe();
    EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_COVERED);
    BattleScene_UpdateStripWipe();
    EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_COVERED);
    EXPECT_EQ(gStripWipe.stripWipeEdge, 0);
}

TEST_F(StripWipe, OpeningRunsPastTheEdgeAndEndsOnTheTwelfthUpdate) {
    BattleScene_SetStripWipeState(STRIP_WIPE_OPENING, 30);
    EXPECT_EQ(gStripWipe.stripWipeEdge, 0);
    for (int update = 1; update <= 11; update++) {
        BattleScene_UpdateStripWipe();
    }
    // Opening is not clamped: 11 * 30 = 330 stands, and the edge keeps that value when the state
    // goes back to none.
    EXPECT_EQ(gStripWipe.stripWipeEdge, 330);
    EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_OPENING);
    BattleScene_UpdateStripWipe();
    EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_NONE);
    EXPECT_EQ(gStripWipe.stripWipeEdge, 330);
}

TEST_F(StripWipe, ASpeedThatDoesNotDivideTheWidthStillEndsClosingAtZero) {
    BattleScene_SetStripWipeState(STRIP_WIPE_CLOSING, 70);
    // The edge goes 250, 180, 110, 40 and then 0, where 40 - 70 would be -30.
    for (int update = 0; update < 5; update++) {
        BattleScene_UpdateStripWipe();
    }
    EXPECT_EQ(gStripWipe.stripWipeEdge, 0);
    BattleScene_UpdateStripWipe();
    EXPECT_EQ(BattleScene_GetStripWipeState(), STRIP_WIPE_COVERED);
}

TEST_F(StripWipe, StateZeroDrawsNothingAndPutsTheEdgeBack) {
    // Opening puts the edge at 0 first, so the 320 below must come from setting the state to none.
    BattleScene_SetStripWipeState(STRIP_WIPE_OPENING, 30);
    BattleScene_SetStripWipeState(STRIP_WIPE_NONE, 30);
    EXPECT_EQ(gStripWipe.stripWipeEdge, 320);
    Gfx* const from = gGfxBuffer.displayListHead;
    BattleScene_DrawStripWipe();
    EXPECT_EQ(gGfxBuffer.displayListHead, from);
}

// Mode 1 gives kind A four of the ten 24-row bands and mode 0 gives it six; kind B takes the rest,
// and together they fill the 240 rows.
struct EdgeCase {
    s32 edge;
    s32 mode;
    std::vector<WipeRect> firstOfEachKind; // the first kind-A and the first kind-B rectangle
    std::vector<s32> kindARows;            // top rows of the kind-A rectangles, in list order
};

// Both kinds are 640 wide and move two pixels per unit of edge, in opposite directions. Kind A
// spans 2 * edge - 320 to 2 * edge + 320 and kind B -2 * edge to 640 - 2 * edge, both clipped at
// 0. At edge 160 that is 0 to 640 for A and -320 to 320 for B, drawn as 0 to 320.
TEST_F(StripWipe, BandEdgesAndTextureStartsFollowTheEdge) {
    // Steps of 64 and -64 in 1/1024 texel, or 1/16 texel per pixel. The starts are in 1/32 texel,
    // so each clipped pixel moves the start by 2: kind A at edge 0 loses 320 pixels and starts at
    // 640, kind B at edge 160 starts at 1280 - 640.
    constexpr uintptr_t kRight = 0x0040;
    constexpr uintptr_t kLeft = 0xFFC0;
    const EdgeCase cases[] = {
        // Covered: kind A from -320 clipped at 0 (s advanced by 320 / 16 texels), kind B from 0 to 640.
        {0, 1, {{0, 320, 48, 72, 640, kRight}, {0, 640, 0, 24, 1280, kLeft}}, {48, 72, 144, 168}},
        // Halfway: both kinds reach the far border.
        {160, 1, {{0, 640, 48, 72, 0, kRight}, {0, 320, 0, 24, 640, kLeft}}, {48, 72, 144, 168}},
        // Opening past the end: kind B has no width left, kind A is beyond the screen.
        {330, 0, {{340, 980, 0, 24, 0, kRight}, {0, 0, 48, 72, 1280 - 4 * 330, kLeft}}, {0, 24, 96, 120, 192, 216}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.edge);
        gStripWipe.stripWipeEdge = static_cast<s16>(c.edge);
        mArena.Rewind();
        Gfx* const end = BattleScene_BuildStripWipeDisplayList(mArena.Start(), c.mode);
        const std::vector<Word> words = ListCapture::Between(mArena.Start(), end);
        const std::vector<WipeRect> rects = Rects(words);
        ASSERT_EQ(rects.size(), 10u);
        // Kind A rectangles come first in the list, so their count is also the index of the first
        // kind B one.
        const size_t kindA = c.kindARows.size();
        EXPECT_EQ(rects[0], c.firstOfEachKind[0]);
        EXPECT_EQ(rects[kindA], c.firstOfEachKind[1]);
        for (size_t i = 0; i < kindA; i++) {
            EXPECT_EQ(rects[i].top, c.kindARows[i]);
            EXPECT_EQ(rects[i].bottom, c.kindARows[i] + 24);
            EXPECT_EQ(rects[i].ds, kRight);
        }
        for (size_t i = kindA; i < rects.size(); i++) {
            EXPECT_EQ(rects[i].ds, kLeft);
        }
        EXPECT_EQ(words[0], (Word{0x00500001, 0}));
        EXPECT_EQ(words.back(), (Word{0x00500000, 0}));
    }
}

TEST_F(StripWipe, ClosingDrawsFromItsFirstFrameWithBothKindsOffScreen) {
    BattleScene_SetStripWipeState(STRIP_WIPE_CLOSING, 30);
    mArena.Rewind();
    BattleScene_DrawStripWipe();
    // At edge 320 kind A runs from 320 to 960, just right of the screen, and kind B has shrunk to
    // no width. All ten rectangles are still written.
    const std::vector<WipeRect> rects = Rects(ListCapture::Between(mArena.Start(), gGfxBuffer.displayListHead));
    ASSERT_EQ(rects.size(), 10u);
    EXPECT_EQ(rects[0].left, 320);
    EXPECT_EQ(rects[0].right, 960);
    // Index 4 is the first kind B rectangle, because closing uses the layout with four kind A
    // bands.
    EXPECT_EQ(rects[4].left, 0);
    EXPECT_EQ(rects[4].right, 0);
}

} // namespace StripWipeTesting
