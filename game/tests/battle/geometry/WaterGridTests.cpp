/*
 * Exercises a 16 by 16 grid of water points: how waves are driven and stepped, how height and tilt
 * are sampled between points, and how the grid and its curtain are drawn. The grid is global state
 * that each case builds again with the init call, whose arguments are a side, a number of steps to
 * run at once and a duration. Cases then step it, or write heights or the frame count straight
 * into it to test the sampler and the draw alone.
 */
#include "GeometryTesting.h"
#include "fakes/TrigTables.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/water_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace GeometryTesting;

class WaterGrid : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        // Set before every case, so a case may change the ramp values without affecting the next.
        sMove057RampStep = 0.002;
        sMove057RampLateStep = 0.001;
        sMove057RampLimit = 0.2;
        sMove057RampReset = 0.1f;
        // The trigonometry tables have to be filled before a case calls the init or steps the
        // waves.
        TrigTables::Fill();
    }
    void TearDown() override {
        TrigTables::Clear();
        GeometryTest::TearDown();
    }
    // Row i runs along x and column j along z, with 16 points to a row.
    static f32 Y(int i, int j) { return gMoveGeometry.waterHeightMap.points[16 * i + j].position.y; }
    // Heights of row 0 as a plane with a slope in x only, for the sampler.
    static void SetPlane(f32 base, f32 perX) {
        // Writes all the points, each from its own x, so the plane holds over the whole grid and
        // also when the side mirrors it.
        for (Move057WaterGridPoint& p : gMoveGeometry.waterHeightMap.points) {
            p.position.y = base + perX * p.position.x;
        }
    }
};

TEST_F(WaterGrid, FirstRowIsDrivenBeforeFrameSixtyAndOnlyPartlyAfter) {
    Move057TerrainGrid_Init(1, 0, 18000);
    sMove057RampStep = 0.0; // no spreading: the drive alone moves row 0
    sMove057RampLateStep = 0.0;
    sMove057RampLimit = 1.0;
    f32 before0 = Y(0, 0);
    f32 before1 = Y(0, 1);
    Move057TerrainGrid_UpdateWaves();
    EXPECT_NE(Y(0, 0), before0);
    EXPECT_NE(Y(0, 1), before1);
    // Row 1 stays at the resting height of 1 because the ramp steps are zero and the drive acts on
    // row 0.
    EXPECT_EQ(Y(1, 0), 1.0f);
    while (gMoveGeometry.waterHeightMap.frame < 59) {
        Move057TerrainGrid_UpdateWaves();
    }
    before0 = Y(0, 0);
    before1 = Y(0, 1);
    const f32 before5 = Y(0, 5);
    for (int f = 60; f < 200; f++) {
        Move057TerrainGrid_UpdateWaves();
        EXPECT_EQ(Y(0, 0), before0) << "frame " << f;
        EXPECT_EQ(Y(0, 1), before1) << "frame " << f;
    }
    // Columns 0 and 1 have stood still since frame 60, while column 5 has moved on, so the drive
    // still reaches part of the row.
    EXPECT_NE(Y(0, 5), before5);
}

TEST_F(WaterGrid, HeightsNeverGoBelowZero) {
    Move057TerrainGrid_Init(-1, 0, 18000);
    for (int f = 0; f < 400; f++) {
        Move057TerrainGrid_UpdateWaves();
        for (const Move057WaterGridPoint& p : gMoveGeometry.waterHeightMap.points) {
            ASSERT_GE(p.position.y, 0.0f) << "frame " << f;
        }
    }
}

TEST_F(WaterGrid, EndsOnceTheFramePassesTheDuration) {
    // The two steps at the start leave the frame at 2. The updates then reach 3 and 4, which are
    // within the duration, and 5, which passes it and returns -1.
    Move057TerrainGrid_Init(1, 2, 4);
    EXPECT_EQ(gMoveGeometry.waterHeightMap.frame, 2) << "pre-steps run at start";
    EXPECT_EQ(Move057TerrainGrid_UpdateWaves(), 0);
    EXPECT_EQ(Move057TerrainGrid_UpdateWaves(), 0);
    EXPECT_EQ(Move057TerrainGrid_UpdateWaves(), -1);
}

TEST_F(WaterGrid, SamplerFollowsThePlaneAndExtrapolatesPastTheEdges) {
    Move057TerrainGrid_Init(1, 0, 18000);
    SetPlane(500.0f, 0.1f);
    f32 tilt = 0.0f;
    struct Case {
        f32 x, z;
    };
    // Inside, and far past every edge: the nearest edge cell's plane is extended.
    const Case cases[] = {{-700, 100}, {-1700, -1700}, {-2500, 0}, {900, 2000}, {-440, -5000}};
    for (const Case& c : cases) {
        EXPECT_NEAR(Move057TerrainGrid_SampleHeightAndSlope(c.x, c.z, &tilt), 500.0f + 0.1f * c.x, 0.05f)
            << c.x << ", " << c.z;
    }
}

TEST_F(WaterGrid, SamplerTruncatesTowardZeroAndIgnoresTheMirror) {
    // Row 8 raised alone: x = -440 maps to it, and so does x = -500 (-0.4 truncates to 0), which a floor would
    // send to row 7.
    for (int side : {1, -1}) {
        Move057TerrainGrid_Init(side, 0, 18000);
        SetPlane(100.0f, 0.0f);
        for (int j = 0; j < 16; j++) {
            // Rows 8 and 9 are raised together, which makes the cell between them flat at 300.
            // With side 1, a floor would choose the cell from row 7 to row 8 and give 220 at x =
            // -500.
            gMoveGeometry.waterHeightMap.points[16 * 8 + j].position.y = 300.0f;
            gMoveGeometry.waterHeightMap.points[16 * 9 + j].position.y = 300.0f;
        }
        f32 tilt = 0.0f;
        const f32 at = Move057TerrainGrid_SampleHeightAndSlope(-440.0f, 0.0f, &tilt);
        const f32 left = Move057TerrainGrid_SampleHeightAndSlope(-500.0f, 0.0f, &tilt);
        // Row index from (x + 440) / 150 + 8 for either side, even though side -1 puts row 8 at x = +440.
        EXPECT_EQ(at, 300.0f) << "side " << side;
        EXPECT_EQ(left, 300.0f) << "side " << side;
    }
}

TEST_F(WaterGrid, TiltIsFoldedIntoAQuarterTurn) {
    Move057TerrainGrid_Init(1, 0, 18000);
    for (f32 slope : {0.0f, 0.5f, -0.5f, 3.0f}) {
        SetPlane(400.0f, slope);
        // Starts far outside the accepted range, so a sampler that left it unwritten would fail.
        f32 tilt = 1000.0f;
        Move057TerrainGrid_SampleHeightAndSlope(-300.0f, 100.0f, &tilt);
        EXPECT_GE(tilt, -90.0f);
        EXPECT_LE(tilt, 90.0f);
        // Only the size of the angle is compared, not its sign. A slope of 0.5 gives about 26.6
        // degrees and a slope of 3 about 71.6.
        EXPECT_NEAR(std::fabs(tilt), std::atan(std::fabs(slope)) * 180.0f / 3.14159265f, 0.1f) << slope;
    }
}

TEST_F(WaterGrid, DrawsTheGridAndFadesInThroughItsColours) {
    Move057TerrainGrid_Init(1, 0, 18000);
    gMoveGeometry.move057ViewQuad = {
        {0, 1000, 0}, {100, 0, 0}, {0, 50, 0}}; // the view well above the water: no curtain
    struct Case {
        int frame;
        u32 primAlpha;
        u32 envAlpha;
    };
    // Primary alpha rises over frames 0 to 10 and environment alpha over 10 to 20, with fractions
    // dropped: 9 * 25.5 = 229.5 becomes 229, and 5 * 25.5 = 127.5 becomes 127.
    const Case cases[] = {{0, 0, 0}, {4, 102, 0}, {9, 229, 0}, {10, 255, 0}, {15, 255, 127}, {20, 255, 255}};
    for (const Case& c : cases) {
        gMoveGeometry.waterHeightMap.frame = static_cast<s16>(c.frame);
        NewFrame();
        Gfx* end = Move057TerrainGrid_Draw(List());
        // Sixteen points a side make 15 * 15 = 225 cells, each with four vertex loads and one
        // command for two triangles.
        EXPECT_EQ(CountOp(List(), end, kVertexOp), 900u);
        EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 225u);
        const auto prim = FindOp(List(), end, 0xFA);
        const auto env = FindOp(List(), end, 0xFB);
        ASSERT_EQ(prim.size(), 1u);
        ASSERT_EQ(env.size(), 1u);
        EXPECT_EQ(prim[0]->w0 & 0xFF, 180u);
        EXPECT_EQ(prim[0]->w1 & 0xFF, c.primAlpha) << "frame " << c.frame;
        EXPECT_EQ(env[0]->w1 & 0xFF, c.envAlpha) << "frame " << c.frame;
    }
}

TEST_F(WaterGrid, CurtainFillsTheViewOnlyFromBelowTheWaterLine) {
    Move057TerrainGrid_Init(1, 0, 18000);
    SetPlane(200.0f, 0.0f);
    struct Case {
        f32 centreY;
        size_t extraLoads;
    };
    // Upper corners at centre + 50: under the water at 200 they draw the curtain, at or above it they do not.
    const Case cases[] = {{100.0f, 1}, {149.0f, 1}, {150.0f, 0}, {400.0f, 0}};
    // At 149 the upper corners are at 199, just under the water. At 150 they are at 200, level
    // with it, and the curtain is left out.
    for (const Case& c : cases) {
        gMoveGeometry.move057ViewQuad = {{0, c.centreY, 0}, {100, 0, 0}, {0, 50, 0}};
        NewFrame();
        Gfx* end = Move057TerrainGrid_Draw(List());
        EXPECT_EQ(CountOp(List(), end, kVertexOp), 900u + c.extraLoads) << "centre " << c.centreY;
        if (c.extraLoads == 1) {
            // The curtain is drawn after the grid, so its vertices are in the last load.
            const Gfx* load = FindOp(List(), end, kVertexOp).back();
            ASSERT_EQ(LoadedCount(load), 4);
            EXPECT_EQ(LoadedVertices(load)[0].v.ob[1], 200) << "the lower edge sits on the water";
            EXPECT_EQ(LoadedVertices(load)[3].v.tc[0], 992);
        }
    }
}

} // namespace
