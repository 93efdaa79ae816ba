/*
 * Checks the water surface, a single sheet of 16 by 16 points in gMoveGeometry.waterSurface. The
 * init lays out the grid for the current aspect ratio and sets the lifetime, each IsComplete call
 * raises the wave and changes the opacity, and the draw writes vertices, a matrix and two
 * triangles per cell. Move095Move103Trail_Start computes the normal at one grid point from the
 * heights around it. The draw needs texture asset 168, which the setup provides.
 */
#include "TrailPoolTesting.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/surface_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace GeometryTesting;
using namespace TrailPoolTesting;

class SurfaceGrid : public TrailPoolTest {
protected:
    void SetUp() override {
        TrailPoolTest::SetUp();
        GiveAsset(168);
    }
    // The points are stored row after row, so (3, 5) is node 16 * 3 + 5 = 53. The first index runs
    // along x and the second along z.
    static Trail40Node& Point(int i, int j) { return gMoveGeometry.waterSurface.nodes[GRID_SHEET_SIDE * i + j]; }
    // Changes the heights alone; x and z keep the spacing that the init gave them.
    static void Flatten(f32 y) {
        for (Trail40Node& n : gMoveGeometry.waterSurface.nodes) {
            n.position.y = y;
        }
    }
};

TEST_F(SurfaceGrid, FirstStepFadesInAndRaisesTheWave) {
    Move095Move103Trail_Init(1800);
    EXPECT_EQ(Move095Move103Trail_IsComplete(), 0);
    EXPECT_EQ(gMoveGeometry.waterSurface.frame, 1);
    EXPECT_EQ(gMoveGeometry.waterSurface.alpha, 10);
    EXPECT_FLOAT_EQ(gMoveGeometry.waterSurface.amplitude, 0.06f);
    // Height = amplitude x k x sin((3 k + frame / 20) 2 pi), k shrinking from the centre to 101.8224.
    const Trail40Node& p = Point(3, 5);
    const double r = std::sqrt(double(p.position.x) * p.position.x + double(p.position.z) * p.position.z);
    // k is 1 at the centre and falls in a straight line with the distance from it. The 0.05
    // further down is frame / 20 for frame 1.
    const double k = 1.0 - r / 101.8224;
    EXPECT_NEAR(p.position.y, 0.06 * k * std::sin((3.0 * k + 0.05) * 6.283185307179586), 1e-6);
}

TEST_F(SurfaceGrid, OpacityRampsTo128AndFadesOverTheLast30Frames) {
    Move095Move103Trail_Init(1800);
    // Indexed by frame number from 1, so entry 0 stays unused.
    std::vector<int> alpha(1802);
    for (int frame = 1; frame <= 1800; frame++) {
        ASSERT_EQ(Move095Move103Trail_IsComplete(), 0);
        alpha[frame] = gMoveGeometry.waterSurface.alpha;
        if (frame == 20) {
            // The amplitude starts at 0.01 and gains 0.05 a step, which gives 0.06 after the first
            // and 1.01 after 20, where it stops growing.
            EXPECT_NEAR(gMoveGeometry.waterSurface.amplitude, 1.01f, 1e-5f);
        }
    }
    EXPECT_NEAR(gMoveGeometry.waterSurface.amplitude, 1.01f, 1e-5f) << "grows no more";
    // Opacity gains 10 a frame: frame 12 gives 120, and frame 13 would give 130 and is capped at
    // 128. The fade takes 10 a frame from frame 1771, so 1783 would reach -2 and is held at 0
    // until the end.
    EXPECT_EQ(alpha[12], 120);
    EXPECT_EQ(alpha[13], 128);
    EXPECT_EQ(alpha[1770], 128);
    EXPECT_EQ(alpha[1771], 118);
    EXPECT_EQ(alpha[1783], 0);
    EXPECT_EQ(alpha[1800], 0);
    EXPECT_EQ(Move095Move103Trail_IsComplete(), -1) << "step 1801 ends it";
}

TEST_F(SurfaceGrid, NormalsAtTheCornersAndOnTheLastRowOfAFlatSheet) {
    Move095Move103Trail_Init(1800);
    Flatten(3.0f);
    struct Case {
        int i;
        int j;
        Vec3f normal;
    };
    // On a flat sheet the normal points straight up, except at the last corner (15, 15), where the
    // result points down. The table pins that sign as well.
    const Case cases[] = {{0, 0, {0, 1, 0}},  {7, 7, {0, 1, 0}},  {15, 15, {0, -1, 0}},
                          {15, 1, {0, 1, 0}}, {15, 8, {0, 1, 0}}, {0, 15, {0, 1, 0}}};
    for (const Case& c : cases) {
        // A value no normal can have, so a point that the call left untouched would fail the
        // checks.
        Point(c.i, c.j).normal = {9, 9, 9};
        Move095Move103Trail_Start(c.i, c.j);
        const Vec3f n = Point(c.i, c.j).normal;
        EXPECT_NEAR(n.x, c.normal.x, 1e-6f) << c.i << "," << c.j;
        EXPECT_NEAR(n.y, c.normal.y, 1e-6f) << c.i << "," << c.j;
        EXPECT_NEAR(n.z, c.normal.z, 1e-6f) << c.i << "," << c.j;
    }
    // A tilted corner takes its one face's normal, subtracted.
    Point(1, 0).position.y = 9.0f;
    Move095Move103Trail_Start(0, 0);
    EXPECT_LT(Point(0, 0).normal.x, 0.0f);
    EXPECT_GT(Point(0, 0).normal.y, 0.0f);
}

TEST_F(SurfaceGrid, SixteenByNineWidensXOnly) {
    std::vector<Vec3f> narrow;
    {
        Fakes::ScopedEnv aspect("PORT_ASPECT", "4:3");
        // The init reads the aspect ratio, so the variable has to be set before it. The inner
        // block ends the 4:3 setting before 16:9 is applied.
        Move095Move103Trail_Init(1800);
        narrow = {Point(0, 0).position, Point(15, 15).position};
    }
    Fakes::ScopedEnv aspect("PORT_ASPECT", "16:9");
    Move095Move103Trail_Init(1800);
    EXPECT_EQ(narrow[0].x, -72.0f);
    EXPECT_EQ(narrow[1].x, 63.0f);
    // Points are 9 apart in x, from -72 to 63, and the wide screen stretches that by 1.45 to about
    // -104.4 and 91.4. Depth and texture coordinates do not change.
    EXPECT_FLOAT_EQ(Point(0, 0).position.x, -72.0f * 1.45f);
    EXPECT_FLOAT_EQ(Point(15, 15).position.x, 63.0f * 1.45f);
    EXPECT_EQ(Point(0, 0).position.z, narrow[0].z);
    EXPECT_EQ(Point(15, 15).position.z, 49.0f);
    EXPECT_EQ(Point(15, 15).texS, 512 * 15);
}

TEST_F(SurfaceGrid, DrawWritesTheTextureTheSheetAndItsCheckerboardWordForWord) {
    Fakes::ScopedEnv aspect("PORT_ASPECT", "4:3");
    // With no material list set, the draw begins directly with the texture commands, which keeps
    // the word positions below fixed.
    sWaterSurfaceMaterialDL = nullptr;
    Move095Move103Trail_Init(1800);
    for (int step = 0; step < 3; step++) {
        Move095Move103Trail_IsComplete();
    }
    Gfx* end = Move095Move103Trail_Draw(List());
    const auto words = Words(List(), end);
    const auto tex = reinterpret_cast<uintptr_t>(gBattleAnimAssets.battleAnimAssetPointers[168]);
    // Seven texture commands, one colour and one matrix come first. Then 15 * 15 = 225 cells take
    // four vertex loads and one two-triangle command each, and a matrix pop closes the list: 1135
    // in all.
    ASSERT_EQ(words.size(), 7u + 1 + 1 + 225 * 5 + 1);
    // The colour word ends in 1E, which is 30: the sheet's alpha after three steps of 10.
    const std::vector<std::pair<uintptr_t, uintptr_t>> head = {
        {0xFD100000, tex},
        {0xF5100000, 0x07014050},
        {0xE6000000, 0},
        {0xF3000000, 0x073FF100},
        {0xE7000000, 0},
        {0xF5101000, 0x00014050},
        {0xF2000000, 0x0007C07C},
        {0xFA000000, 0xFFFFFF1E},
        {0xDA380000, reinterpret_cast<uintptr_t>(gMoveGeometry.waterSurface.matrix)}};
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 9), head);
    const Vtx* v = gMoveGeometry.waterSurface.vertices;
    // Cell (0, 0): points (0, 0), (0, 1), (1, 0), (1, 1) into slots 0 to 3, even diagonal.
    const std::vector<std::pair<uintptr_t, uintptr_t>> cell0 = {{0x01001002, reinterpret_cast<uintptr_t>(&v[0])},
                                                                {0x01001004, reinterpret_cast<uintptr_t>(&v[1])},
                                                                {0x01001006, reinterpret_cast<uintptr_t>(&v[16])},
                                                                {0x01001008, reinterpret_cast<uintptr_t>(&v[17])},
                                                                {0x06020400, 0x00020604}};
    EXPECT_EQ(std::vector(words.begin() + 9, words.begin() + 14), cell0);
    // Cell 0 takes words 9 to 13, so the next cell starts at 14 and its triangles are the fifth
    // word. They are 3, 2, 0 and 1, 3, 0, split along the other diagonal, from slot 0 to slot 3.
    EXPECT_EQ(words[14 + 4], std::make_pair(uintptr_t{0x06060400}, uintptr_t{0x00020600})) << "cell (0, 1) odd";
    EXPECT_EQ(words.back(), std::make_pair(uintptr_t{0xD8380002}, uintptr_t{64}));
    // A vertex: position cut, texture coordinates, the normal x 120 and the sheet's alpha.
    const Trail40Node& p = Point(4, 9);
    const Vtx& pv = v[16 * 4 + 9];
    // The cast through a whole number cuts toward zero, so -7.9 becomes -7 and not -8.
    EXPECT_EQ(pv.n.ob[0], static_cast<s16>(static_cast<s32>(p.position.x)));
    EXPECT_EQ(pv.n.tc[0], 2048);
    EXPECT_EQ(pv.n.tc[1], 512 * 9);
    EXPECT_EQ(pv.n.n[1], static_cast<s8>(static_cast<s32>(p.normal.y * 120.0f)));
    EXPECT_EQ(pv.n.a, 30);
}

TEST_F(SurfaceGrid, SheetStandsBetweenTheEyeAndWhatItLooksAt) {
    Move095Move103Trail_Init(1800);
    Move095Move103Trail_Draw(List());
    // The matrix is set by the draw, so it has to run before the position can be read.
    ASSERT_NE(gMoveGeometry.waterSurface.matrix, nullptr);
    MtxF m;
    // Turns the fixed-point matrix back into floats. That format loses some precision, which is
    // why the checks allow 0.05. The position is in row 3, at about (0, 46.07, 160.70).
    guMtxL2F(m.mf, gMoveGeometry.waterSurface.matrix);
    // 140 units ahead of the eye at a 30-degree view: the eye at (0, 60, 300) looking at (0, 30, 0).
    const f32 len = std::sqrt(30.0f * 30.0f + 300.0f * 300.0f);
    EXPECT_NEAR(m.mf[3][0], 0.0f, 0.05f);
    EXPECT_NEAR(m.mf[3][1], 60.0f - 30.0f * 140.0f / len, 0.05f);
    EXPECT_NEAR(m.mf[3][2], 300.0f - 300.0f * 140.0f / len, 0.05f);
}

TEST_F(SurfaceGrid, MissingTextureOrFullFrameDrawsNothing) {
    Move095Move103Trail_Init(1800);
    Move095Move103Trail_IsComplete();
    gBattleAnimAssets.battleAnimAssetPointers[168] = nullptr;
    {
        Fakes::LogCapture log;
        EXPECT_EQ(Move095Move103Trail_Draw(List()), List());
        EXPECT_TRUE(log.Contains("texture asset 168"));
    }
    // The texture is put back so that the full frame is the one remaining reason for the draw to
    // write nothing.
    GiveAsset(168);
    FillFrame();
    EXPECT_EQ(Move095Move103Trail_Draw(List()), List());
}

} // namespace
