/*
 * Checks how rectangles of consecutive frames are matched so that in-between pictures can show
 * them between their two positions. The first group feeds Interp2DPair hand-made position lists
 * and reads back a displacement for each matched rectangle. The second drives an interpreter: a
 * run records rectangle positions in gInterp2D.rectRec, Interp2DPrepare compares the next list
 * with them and fills rectMove, and the replay fraction decides how much of the move is applied.
 * Preparing therefore comes after the earlier frame has run and before the new one does. Positions
 * are in quarter pixels.
 */
#include "FramebufferFixture.h"

#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace RastraTest;
using Rastra::Interp2DKey;
using Rastra::Interp2DPos;
using Rastra::Interp2DRects;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Rectangles are candidates for each other only when their keys are equal, so extra tells apart
// rectangles of the same size. The width is in quarter pixels like the positions: Key(40) is 10
// pixels wide.
Interp2DKey Key(int32_t w, uint32_t extra = 0) {
    return Interp2DKey{nullptr, w, 40, extra};
}

// Pairs one frame with the previous; keys in the order given.
Interp2DRects Pair(const std::vector<std::pair<Interp2DKey, std::vector<Interp2DPos>>>& cur,
                   const std::vector<std::pair<Interp2DKey, std::vector<Interp2DPos>>>& last) {
    Interp2DRects c;
    Interp2DRects l;
    std::vector<Interp2DKey> order;
    for (const auto& [key, pos] : cur) {
        c[key] = pos;
        order.push_back(key);
    }
    for (const auto& [key, pos] : last) {
        l[key] = pos;
    }
    Interp2DRects moves;
    // A key that occurs in both frames gets one displacement per current position, in the order of
    // its position list.
    Rastra::Interp2DPair(c, order, l, moves);
    return moves;
}

TEST(Interp2DPairing, ASingleRectangleMovesByItsUniqueMove) {
    const Interp2DRects moves = Pair({{Key(40), {{480, 100}}}}, {{Key(40), {{400, 100}}}});
    EXPECT_THAT(moves.at(Key(40)), ElementsAre(Interp2DPos{80, 0}));
}

// 196 quarter pixels are 49 pixels, one too many. The rectangle still gets an entry, but with a
// zero displacement, so it is drawn where the new frame puts it.
TEST(Interp2DPairing, JumpsOfMoreThan48PixelsAreNotMoves) {
    const Interp2DRects moves = Pair({{Key(40), {{400 + 196, 100}}}}, {{Key(40), {{400, 100}}}});
    EXPECT_THAT(moves.at(Key(40)), ElementsAre(Interp2DPos{0, 0}));
    // 48 pixels exactly is still a move, on either axis.
    const Interp2DRects most = Pair({{Key(40), {{400 + 192, 100 - 192}}}}, {{Key(40), {{400, 100}}}});
    EXPECT_THAT(most.at(Key(40)), ElementsAre(Interp2DPos{192, -192}));
}

// Identical rectangles can be paired in several ways. With three, the true move (8, 0) collects
// three votes, while (-92, 0) from 8 - 100 and 108 - 200 collects two. Three votes are not enough,
// so nothing moves; a fourth rectangle brings (8, 0) to four.
TEST(Interp2DPairing, IdenticalRectanglesNeedFourAgreeingPairsOrAUniqueMove) {
    const std::vector<Interp2DPos> last3 = {{0, 0}, {100, 0}, {200, 0}};
    const std::vector<Interp2DPos> cur3 = {{8, 0}, {108, 0}, {208, 0}};
    EXPECT_THAT(Pair({{Key(40), cur3}}, {{Key(40), last3}}).at(Key(40)),
                ElementsAre(Interp2DPos{0, 0}, Interp2DPos{0, 0}, Interp2DPos{0, 0}));

    const std::vector<Interp2DPos> last4 = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
    const std::vector<Interp2DPos> cur4 = {{8, 0}, {108, 0}, {208, 0}, {308, 0}};
    EXPECT_THAT(Pair({{Key(40), cur4}}, {{Key(40), last4}}).at(Key(40)),
                ElementsAre(Interp2DPos{8, 0}, Interp2DPos{8, 0}, Interp2DPos{8, 0}, Interp2DPos{8, 0}));

    // Two identical ones and an icon of another kind that moved the same way: three votes, one of them unique.
    const Interp2DRects moves = Pair({{Key(40), {{8, 0}, {108, 0}}}, {Key(12), {{508, 200}}}},
                                     {{Key(40), {{0, 0}, {100, 0}}}, {Key(12), {{500, 200}}}});
    EXPECT_THAT(moves.at(Key(40)), ElementsAre(Interp2DPos{8, 0}, Interp2DPos{8, 0}));
    EXPECT_THAT(moves.at(Key(12)), ElementsAre(Interp2DPos{8, 0}));
}

// Touching edges count as contact: M ends at 100 + 40 = 140, where N begins, and P ends at 60 + 40
// = 100, where M begins. The stop therefore spreads from N to M and from M to P. N has no previous
// position and so gets no entry at all.
TEST(Interp2DPairing, AMoverTouchingANewRectangleStopsAndSoDoesOneTouchingIt) {
    // M moves onto the edge of N, which is new; P moves onto the edge of M.
    const Interp2DRects moves =
        Pair({{Key(40, 1), {{100, 0}}}, {Key(40, 2), {{140, 0}}}, {Key(40, 3), {{60, 0}}}, {Key(40, 4), {{400, 400}}}},
             {{Key(40, 1), {{80, 0}}}, {Key(40, 3), {{40, 0}}}, {Key(40, 4), {{380, 400}}}});
    EXPECT_THAT(moves.at(Key(40, 1)), ElementsAre(Interp2DPos{0, 0}));
    EXPECT_THAT(moves.at(Key(40, 3)), ElementsAre(Interp2DPos{0, 0}));
    EXPECT_THAT(moves.at(Key(40, 4)), ElementsAre(Interp2DPos{20, 0})) << "far from both";
    EXPECT_FALSE(moves.contains(Key(40, 2)));
}

// The previous positions are listed in reverse, so pairing them by index would give moves of -100
// and 100 instead of none.
TEST(Interp2DPairing, UnchangedRectanglesPairExactly) {
    const Interp2DRects moves = Pair({{Key(40), {{0, 0}, {100, 0}}}}, {{Key(40), {{100, 0}, {0, 0}}}});
    EXPECT_THAT(moves.at(Key(40)), ElementsAre(Interp2DPos{0, 0}, Interp2DPos{0, 0}));
}

class Interp2D : public FramebufferTest {
protected:
    void SetUp() override {
        // The base set-up goes first because the interpreter that the next lines change has to
        // exist.
        FramebufferTest::SetUp();
        mGfx->mView.mCurDimensions.width = 640;
        mGfx->mView.mCurDimensions.height = 480;
        mGfx->mView.mGameWindowViewport = {0, 0, 640, 480};
        Zdp().combine_mode = kShadeCombine;
    }

    // One frame: an icon of 16 x 16 pixels at x (10.2) and a fill of another colour elsewhere.
    static DisplayList Frame(uint32_t x) {
        DisplayList dl;
        // The first word holds the lower right corner and the second the upper left; 64 quarter
        // pixels make 16 pixels on both axes.
        dl.Add(uint64_t{0xE4} << 24 | (x + 64) << 12 | 164, x << 12 | 100); // G_TEXRECT
        dl.Add(uint64_t{0xE1} << 24, 0);
        // Both texture steps are 1024, which is 1.0 with ten fraction bits: one texel per pixel.
        dl.Add(uint64_t{0xF1} << 24, 1024u << 16 | 1024u);
        dl.End();
        return dl;
    }

    // A fraction of 1 shows the frame as its list has it; 0.5 shows it halfway from the previous
    // one.
    void Picture(DisplayList& dl, float t) {
        mGfx->mCycle.mReplayT = t;
        Run(dl);
    }

    // Turns clip space back into quarter pixels: -1 to 1 spans 320 native pixels, or 1280
    // quarters, hence the factor 640. Rounding absorbs float error.
    int32_t IconX() {
        return static_cast<int32_t>(std::lround((Zsp().loaded_vertices[Rastra::kRectVertexBase].x + 1.0f) * 640.0f));
    }
};

TEST_F(Interp2D, AnIconIsDrawnBetweenItsPositionsInConsecutiveFrames) {
    DisplayList first = Frame(400);
    Picture(first, 1.0f);
    EXPECT_EQ(IconX(), 400);

    DisplayList second = Frame(480);
    mGfx->Interp2DPrepare(second.Data());
    Picture(second, 0.5f);
    EXPECT_EQ(IconX(), 440) << "110 pixels halfway";
    Picture(second, 1.0f);
    EXPECT_EQ(IconX(), 480);

    // The icon now stays at 480, so its displacement is zero and the halfway picture must not
    // carry on with the earlier move of 80.
    DisplayList third = Frame(480);
    mGfx->Interp2DPrepare(third.Data());
    Picture(third, 0.5f);
    EXPECT_EQ(IconX(), 480) << "it stopped";
}

TEST_F(Interp2D, WholePicturesNeverMoveAnything) {
    DisplayList first = Frame(400);
    Picture(first, 1.0f);
    DisplayList second = Frame(480);
    mGfx->Interp2DPrepare(second.Data());
    Picture(second, 1.0f);
    EXPECT_EQ(IconX(), 480);
}

TEST_F(Interp2D, SwitchedOffNothingIsRecordedOrMoved) {
    Fakes::ScopedEnv env("PORT_INTERP_2D", std::string("0"));
    DisplayList first = Frame(400);
    Picture(first, 1.0f);
    EXPECT_TRUE(Rastra::gInterp2D.rectRec.empty());
    // Gives Interp2DPrepare a record that is not empty, although the switched-off run wrote none.
    Rastra::gInterp2D.rectRec[Rastra::Interp2DKey{}] = {{0, 0}};
    DisplayList second = Frame(480);
    mGfx->Interp2DPrepare(second.Data());
    EXPECT_TRUE(Rastra::gInterp2D.rectMove.empty());
    Picture(second, 0.5f);
    EXPECT_EQ(IconX(), 480);
}

// Preparing has to read state commands to know what a rectangle looks like, yet the list is still
// to be run for real. Segment, tile, fill colour and texture regions must therefore read
// afterwards as they did before.
TEST_F(Interp2D, PreparingLeavesTheInterpreterAsItWas) {
    DisplayList first = Frame(400);
    Picture(first, 1.0f);
    DisplayList second;
    second.Op(0xDB, (6u << 16) | (5 * 4), 0x4000); // segment 5
    second.Add(0xF5000000 | (2u << 19), 3u << 24); // tile 3
    second.Op(0xF7, 0, 0xF801F801);                // fill colour
    second.End();
    mGfx->mRun.mSegmentPointers[5] = 0x1000;
    const size_t regions = Rastra::gTextureMemory.regions.size();
    mGfx->Interp2DPrepare(second.Data());
    EXPECT_EQ(mGfx->mRun.mSegmentPointers[5], 0x1000u);
    EXPECT_EQ(Zdp().texture_tile[3].siz, 0);
    EXPECT_EQ(Zdp().fill_color.r, 0);
    EXPECT_EQ(Rastra::gTextureMemory.regions.size(), regions);
}

// A fill has no texture to be recognised by, so its colour is part of its identity. The red fill
// moves by 240 - 200 = 40 quarter pixels; the green one finds no partner, and the move prepared
// before it is gone too.
TEST_F(Interp2D, FillsAreMatchedByColour) {
    auto frame = [](uint32_t x, uint16_t colour) {
        DisplayList dl;
        dl.Op(0xF7, 0, uint64_t{colour} << 16 | colour);
        dl.Add(uint64_t{0xF6} << 24 | (x + 40) << 12 | 140, x << 12 | 100);
        dl.End();
        return dl;
    };
    DisplayList first = frame(200, 0xF801);
    Picture(first, 1.0f);
    DisplayList second = frame(240, 0xF801);
    mGfx->Interp2DPrepare(second.Data());
    ASSERT_EQ(Rastra::gInterp2D.rectMove.size(), 1u);
    EXPECT_THAT(Rastra::gInterp2D.rectMove.begin()->second, ElementsAre(Interp2DPos{40, 0}));

    DisplayList other = frame(240, 0x07C1);
    mGfx->Interp2DPrepare(other.Data());
    EXPECT_THAT(Rastra::gInterp2D.rectMove, IsEmpty()) << "another colour is another rectangle";
}

} // namespace
