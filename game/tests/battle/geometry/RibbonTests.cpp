/*
 * Checks two ribbon effects kept in gMoveGeometry: stars that first drop and then trail a ribbon,
 * and stat ribbons that rise or fall as a closed wavy mesh. Both are started into a fixed pool,
 * advanced by an update call that reports whether something is still running, and drawn into a
 * display list. The cases read the records directly between updates to follow alpha, height and
 * lifetime.
 */
#include "GeometryTesting.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/star_ribbons.h"
#include "game/battle/geometry/stat_ribbons.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GeometryTesting;

class StarRibbons : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        Move129RibbonSheet_Init();
    }
    // The alpha of 60 is chosen so that the ten nodes fall in whole steps: node n gets 60 * (9 -
    // n) / 10, from 54 down to 0.
    static void Star(f32 x = 10.0f, s16 duration = 30) {
        Move129RibbonSheet_Start(x, 50, 0, 15, 0, 0, 255, 255, 0, 60, 0.3f, duration);
    }
};

TEST_F(StarRibbons, NodeAlphasStepDownBySix) {
    Star();
    std::vector<int> alphas;
    for (const TexturedRibbonSheetNode& n : gMoveGeometry.move129RibbonSheets[0].nodes) {
        alphas.push_back(n.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{54, 48, 42, 36, 30, 24, 18, 12, 6, 0}));
}

TEST_F(StarRibbons, ShowsOnlyTheStarWhileDroppingThenItsRibbon) {
    Star();
    // The setup's frame and the next ten draw the star alone; the eleventh update turns it to flying.
    for (int u = 0; u <= 12; u++) {
        if (u > 0) {
            Move129RibbonSheet_IsComplete();
        }
        NewFrame();
        Gfx* end = Move129RibbonSheet_Draw(List());
        EXPECT_EQ(CountOp(List(), end, kMatrixOp), 1u) << "update " << u;
        // The matrix command belongs to the star. The ribbon adds one two-triangle command for
        // each of the nine gaps between its ten nodes.
        EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), u <= 10 ? 0u : 9u) << "update " << u;
    }
}

TEST_F(StarRibbons, LivesItsDurationPlusTenUpdates) {
    Star(10, 30);
    int updates = 0;
    while (gMoveGeometry.move129RibbonSheets[0].active == 1 && updates < 100) {
        Move129RibbonSheet_IsComplete();
        updates++;
    }
    // Ten dropping updates and 30 of flight make 40. Number 41 is the one that frees the record,
    // after which an update finds nothing to move and returns -1.
    EXPECT_EQ(updates, 41);
    EXPECT_EQ(Move129RibbonSheet_IsComplete(), -1);
}

TEST_F(StarRibbons, AFortyFirstStarIsIgnored) {
    for (int i = 0; i < RIBBON_SHEET_POOL + 1; i++) {
        Star(static_cast<f32>(i));
    }
    for (int i = 0; i < RIBBON_SHEET_POOL; i++) {
        EXPECT_EQ(gMoveGeometry.move129RibbonSheets[i].nodes[0].position.x, static_cast<f32>(i));
    }
}

class StatRibbons : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        StatRibbon_Init();
        // One value for all phase constants gives every case the same, known wave motion.
        for (f64& k : sStatRibbonPhaseConstants) {
            k = 0.05;
        }
    }
};

TEST_F(StatRibbons, FallingRibbonStartsHighAndFadesIn) {
    StatRibbon_Spawn(0, 20, 0, 40, 2.0f, 1);
    const RibbonMesh& m = gMoveGeometry.statRibbons[0];
    // A falling ribbon, last argument 1, starts 200 above the height it is given, 20 + 200. Its
    // radius is the size times the scale, 40 * 2. It takes no sparkle slot, hence the -1 below.
    EXPECT_FLOAT_EQ(m.origin.y, 220.0f);
    EXPECT_FLOAT_EQ(m.radius, 80.0f);
    EXPECT_EQ(m.envA, 0);
    EXPECT_EQ(m.auxEffectId, -1);
    std::vector<int> seen;
    for (int u = 1; u <= 32; u++) {
        StatRibbon_UpdatePool();
        seen.push_back(m.envA);
    }
    // Alpha grows by 8 an update: the 31st gives 248, and the 32nd would give 256 and is capped at
    // 255.
    EXPECT_EQ(seen[30], 248);
    EXPECT_EQ(seen[31], 255);
}

TEST_F(StatRibbons, RisingRibbonFadesOutOverItsLastThirtyFrames) {
    StatRibbon_Spawn(0, 0, 0, 40, 1.0f, 0);
    RibbonMesh& m = gMoveGeometry.statRibbons[0];
    for (int f = 1; f <= 56; f++) {
        // Steps this one record directly, without the pool update. From frame 30 to frame 55 alpha
        // loses 250, or 10 a frame; frame 56 would reach -5 and is held at 0.
        StatRibbon_Update(&m);
        if (f == 30) {
            EXPECT_EQ(m.envA, 255);
        }
        if (f == 55) {
            EXPECT_EQ(m.envA, 5);
        }
    }
    EXPECT_EQ(m.envA, 0);
}

// The counters move by one in opposite directions even with no ribbon active. Going up from 0x3FFF
// gives 0, and going down from 0 gives 0x3FFF.
TEST_F(StatRibbons, ScrollCountersWrapInFourteenBits) {
    gMoveGeometry.statRibbonScrollA = 0x3FFF;
    gMoveGeometry.statRibbonScrollB = 0;
    StatRibbon_UpdatePool();
    EXPECT_EQ(gMoveGeometry.statRibbonScrollA, 0);
    EXPECT_EQ(gMoveGeometry.statRibbonScrollB, 0x3FFF);
}

TEST_F(StatRibbons, AFifthSpawnDoesNothing) {
    for (int i = 0; i < STAT_RIBBON_POOL + 1; i++) {
        StatRibbon_Spawn(static_cast<f32>(i), 0, 0, 40, 1.0f, 2);
    }
    for (int i = 0; i < STAT_RIBBON_POOL; i++) {
        EXPECT_EQ(gMoveGeometry.statRibbons[i].origin.x, static_cast<f32>(i));
    }
}

TEST_F(StatRibbons, FallingRibbonEndsOnceEveryLowerEdgeIsOnTheGround) {
    StatRibbon_Spawn(0, 0, 0, 40, 1.0f, 1);
    int updates = 0;
    // The pool update returns 0 while a ribbon still runs. The limit of 1000 turns a ribbon that
    // never lands into a failed check rather than a hang.
    while (StatRibbon_UpdatePool() == 0 && updates < 1000) {
        updates++;
        for (const RibbonMeshVertexState& p : gMoveGeometry.statRibbons[0].points) {
            ASSERT_GE(p.position.y, 0.0f);
        }
    }
    EXPECT_LT(updates, 1000);
    EXPECT_EQ(gMoveGeometry.statRibbons[0].active, 0);
}

TEST_F(StatRibbons, DrawsInsideThenOutsideAndTheSparklesOfRisingRibbons) {
    StatRibbon_Spawn(0, 0, 0, 40, 1.0f, 0);
    StatRibbon_Spawn(0, 0, 0, 40, 1.0f, 1);
    StatRibbon_UpdatePool();
    Gfx* end = StatRibbon_DrawPool(List());
    // Two ribbons, each drawn in two passes of 30 segments, give 120 loads. Each pass opens with
    // one culling mode, so four mode commands are expected.
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 4u * 30u);
    EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 4u * 30u);
    const auto modes = FindOp(List(), end, kGeometryModeOp);
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[0]->w1, 0x200u);
    EXPECT_EQ(modes[1]->w1, 0x400u);
}

} // namespace
