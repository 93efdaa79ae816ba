/*
 * Checks the two grid sheets, the rippling one and the radial wave, and the rotation shortcuts
 * used for ribbon offsets. Each sheet is 16 by 16 nodes, stored so that node (i, k) is at index 16
 * * i + k. A test initialises a sheet with a duration, which restarts its frame, opacity and
 * amplitude, then steps it with its update call and reads the result from gMoveGeometry or from
 * the commands its draw returns. The update returns 0 while the sheet runs and -1 once it is over.
 */
#include "GeometryTesting.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace GeometryTesting;

using GridSheets = GeometryTest;

// 16 * 16 nodes give 256 vertices and 15 * 15 quads give 225 commands. Each quad loads its four
// corners one at a time, hence 900 loads.
TEST_F(GridSheets, EachFrameBuilds256Vertices900LoadsAnd225QuadCommands) {
    Move047Trail_InitPool(1800);
    Move047Trail_AdvanceTimer();
    Trail40GridAlt_Init(1800);
    Trail40GridAlt_IsComplete();
    for (Gfx* (*draw)(Gfx*) : {Move047Trail_BuildGfx, Trail40GridAlt_Draw}) {
        // Gives the second sheet the whole arena again. The command list needs no clearing,
        // because the returned end bounds what is searched.
        NewFrame();
        Gfx* end = draw(List());
        // Neighbouring quads must point at the same stored vertex, so the 900 loads may reach only
        // 256 different addresses.
        std::set<const Vtx*> distinct;
        for (const Gfx* load : FindOp(List(), end, kVertexOp)) {
            EXPECT_EQ(LoadedCount(load), 1);
            distinct.insert(LoadedVertices(load));
        }
        EXPECT_EQ(CountOp(List(), end, kVertexOp), 900u);
        EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 225u);
        EXPECT_EQ(distinct.size(), 256u);
    }
}

TEST_F(GridSheets, DiagonalsAlternateLikeAChessboard) {
    Move047Trail_InitPool(1800);
    Gfx* end = Move047Trail_BuildGfx(List());
    const auto quads = FindOp(List(), end, kTwoTrianglesOp);
    ASSERT_EQ(quads.size(), 225u);
    // Quad n = 15 i + k: even (1, 2, 0)(1, 3, 2), odd (3, 2, 0)(1, 3, 0).
    EXPECT_EQ(quads[0]->w0 & 0xFFFFFF, 0x020400u);
    // Vertex indices are stored doubled, one to a byte, so (3, 2, 0) reads 06 04 00. The mask
    // removes the opcode. A row has 15 quads, an odd number, so the alternation carries on across
    // rows and makes the chessboard.
    EXPECT_EQ(quads[1]->w0 & 0xFFFFFF, 0x060400u);
    EXPECT_EQ(quads[15]->w0 & 0xFFFFFF, 0x060400u) << "row 1 starts on an odd count";
}

TEST_F(GridSheets, OpacityRampsCapsAndFadesToZero) {
    struct Case {
        s16 duration;
        int frame;
        s16 ripple;
        s16 radial;
    };
    // Opacity climbs by 10 a frame, to 128 for the ripple sheet (frame 13 would give 130) and 80
    // for the radial one. A duration of 40 cuts the climb short at 100 and 70. The fade takes 10 a
    // frame: the ripple sheet has 90 at frame 30, 10 at 38 and 0 at 39.
    const Case cases[] = {{1800, 1, 10, 10},   {1800, 8, 80, 80}, {1800, 12, 120, 80}, {1800, 13, 128, 80},
                          {1800, 40, 128, 80}, {40, 11, 100, 70}, {40, 12, 100, 70},   {40, 30, 90, 60},
                          {40, 38, 10, 0},     {40, 39, 0, 0}};
    for (const Case& c : cases) {
        Move047Trail_InitPool(c.duration);
        Trail40GridAlt_Init(c.duration);
        for (int f = 0; f < c.frame; f++) {
            Move047Trail_AdvanceTimer();
            Trail40GridAlt_IsComplete();
        }
        EXPECT_EQ(gMoveGeometry.rippleSheet.alpha, c.ripple) << "duration " << c.duration << " frame " << c.frame;
        EXPECT_EQ(gMoveGeometry.radialWaveSheet.alpha, c.radial) << "duration " << c.duration << " frame " << c.frame;
    }
}

TEST_F(GridSheets, FadeFromSevenStopsAtZero) {
    Move047Trail_InitPool(100);
    // Frame and opacity are set by hand to land in the fade with less than one step left: 7 - 10
    // would go below zero.
    gMoveGeometry.rippleSheet.frame = 80;
    gMoveGeometry.rippleSheet.alpha = 7;
    Move047Trail_AdvanceTimer();
    EXPECT_EQ(gMoveGeometry.rippleSheet.alpha, 0);
}

TEST_F(GridSheets, EndsOnceTheFramePassesTheDuration) {
    Move047Trail_InitPool(3);
    Trail40GridAlt_Init(3);
    // The frame must exceed the duration: with 3, updates 1 to 3 still return 0 and the fourth
    // returns -1.
    for (int f = 1; f <= 3; f++) {
        EXPECT_EQ(Move047Trail_AdvanceTimer(), 0);
        EXPECT_EQ(Trail40GridAlt_IsComplete(), 0);
    }
    EXPECT_EQ(Move047Trail_AdvanceTimer(), -1);
    EXPECT_EQ(Trail40GridAlt_IsComplete(), -1);
}

TEST_F(GridSheets, ARippleAddsAQuarterTurnAtItsCentreAndNextDoor) {
    Move047Trail_InitPool(1800);
    // Phases are read before the ripple and compared as differences, so the test does not depend
    // on their starting values.
    const f32 centre = gMoveGeometry.rippleSheet.nodes[16 * 3 + 5].wavePhase;
    const f32 beside = gMoveGeometry.rippleSheet.nodes[16 * 4 + 5].wavePhase;
    const f32 far = gMoveGeometry.rippleSheet.nodes[16 * 15 + 0].wavePhase;
    Move047Trail_ApplyRippleAtPoint(5, 3); // k 5, i 3
    EXPECT_FLOAT_EQ(gMoveGeometry.rippleSheet.nodes[16 * 3 + 5].wavePhase - centre, 1.5707964f);
    EXPECT_FLOAT_EQ(gMoveGeometry.rippleSheet.nodes[16 * 4 + 5].wavePhase - beside, 1.5707964f);
    // The added phase is a quarter turn divided by the distance in nodes. From (3, 5) to (15, 0)
    // that is sqrt(144 + 25) = 13, so about 0.121. The centre, at distance 0, gets the same full
    // step as a neighbour at distance 1.
    EXPECT_NEAR(gMoveGeometry.rippleSheet.nodes[16 * 15 + 0].wavePhase - far, 1.5707964f / std::sqrt(25.0f + 144.0f),
                1e-5f);
}

TEST_F(GridSheets, CornerNormalsUseOnlyTheirOwnFace) {
    Trail40GridAlt_Init(1800);
    // Tilt the corners so that their single face is not flat.
    gMoveGeometry.radialWaveSheet.nodes[1].position.y = 5.0f;
    gMoveGeometry.radialWaveSheet.nodes[16].position.y = -3.0f;
    // Recomputes the normal of this one node from its neighbours' positions, so the tilt has to be
    // written first.
    Trail40GridAlt_Start(0, 0);
    const Vec3f n00 = gMoveGeometry.radialWaveSheet.nodes[0].normal;
    // -N(R, U): R toward (1, 0), U toward (0, 1).
    const Vec3f p = gMoveGeometry.radialWaveSheet.nodes[0].position;
    const Vec3f r = gMoveGeometry.radialWaveSheet.nodes[16].position;
    const Vec3f u = gMoveGeometry.radialWaveSheet.nodes[1].position;
    Vec3f a{r.x - p.x, r.y - p.y, r.z - p.z};
    Vec3f b{u.x - p.x, u.y - p.y, u.z - p.z};
    // The cross product of the two edges, a toward (1, 0) and b toward (0, 1). Swapping them would
    // flip the sign that the checks below depend on.
    Vec3f c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const f32 len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    EXPECT_NEAR(n00.x, -c.x / len, 1e-5f);
    EXPECT_NEAR(n00.y, -c.y / len, 1e-5f);
    EXPECT_NEAR(n00.z, -c.z / len, 1e-5f);
    // A flat interior: the four faces cancel but for the signs given; a flat sheet's normals stay unit.
    Trail40GridAlt_Start(7, 7);
    const Vec3f n77 = gMoveGeometry.radialWaveSheet.nodes[16 * 7 + 7].normal;
    EXPECT_NEAR(n77.x * n77.x + n77.y * n77.y + n77.z * n77.z, 1.0f, 1e-5f);
}

TEST_F(GridSheets, RadialWaveAmplitudeStopsAtAQuarter) {
    Trail40GridAlt_Init(1800);
    for (int f = 0; f < 12; f++) {
        Trail40GridAlt_IsComplete();
    }
    EXPECT_NEAR(gMoveGeometry.radialWaveSheet.amplitude, 0.25f, 1e-6f);
}

} // namespace

namespace {

// The ribbon offsets take a short way through the rotation: it must land exactly where the console's routines do.
TEST(GeometryOffsets, MatchTheConsoleRotationsExactly) {
    // Covers zero, quarter, half and full turns, a negative angle and one several turns round,
    // where a shortcut could round differently.
    for (f32 angle : {0.0f, 0.1f, 1.0f, 1.5707964f, 3.1415927f, 4.2f, 6.2831855f, -2.5f, 31.7f}) {
        for (f32 radius : {1.0f, 7.5f, -3.0f}) {
            f32 mf[4][4];
            Vec3f expected;
            Vec3f got;
            // The gu rotations take degrees while the offset functions take radians.
            const f32 degrees = BattleGeometry::Degrees(angle);
            guRotateRPYF(mf, 90.0f, degrees, degrees);
            guMtxXFMF(mf, 0.0f, 0.0f, radius, &expected.x, &expected.y, &expected.z);
            BattleGeometry::OffsetRollPitchHeading(angle, &got, radius);
            // Exact equality is intended here; a tolerance would let through a shortcut that
            // rounds differently from the gu routines.
            EXPECT_EQ(got.x, expected.x) << angle;
            EXPECT_EQ(got.y, expected.y) << angle;
            EXPECT_EQ(got.z, expected.z) << angle;
            guRotateF(mf, degrees, 1.0f, 0.0f, 0.0f);
            guMtxXFMF(mf, 0.0f, 0.0f, radius, &expected.x, &expected.y, &expected.z);
            BattleGeometry::OffsetAboutX(angle, &got, radius);
            EXPECT_EQ(got.x + 0.0f, expected.x + 0.0f) << angle;
            EXPECT_EQ(got.y, expected.y) << angle;
            EXPECT_EQ(got.z, expected.z) << angle;
        }
    }
}

} // namespace

namespace {

using RippleSheetAmplitude = GeometryTesting::GeometryTest;

// Nothing draws with it, but the factor grows by 0.05 a frame from 0.01 until it has passed 0.5.
TEST_F(RippleSheetAmplitude, GrowsByAStepAFrameUntilItPassesAHalf) {
    struct Row {
        int frames;
        f32 amplitude;
    };
    // From 0.01, nine steps give 0.01 + 9 * 0.05 = 0.46, still under a half, so a tenth is added
    // and gives 0.51. After that the value stays, as the row of 40 frames shows.
    for (const Row row : {Row{0, 0.01f}, Row{1, 0.06f}, Row{9, 0.46f}, Row{10, 0.51f}, Row{40, 0.51f}}) {
        Move047Trail_InitPool(1800);
        for (int f = 0; f < row.frames; f++) {
            Move047Trail_AdvanceTimer();
        }
        EXPECT_NEAR(gMoveGeometry.rippleSheet.amplitude, row.amplitude, 1e-5f) << row.frames << " frames";
    }
}

} // namespace
