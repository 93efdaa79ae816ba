/*
 * Drives the lasso strip through LassoHit_Init and repeated LassoHit_Update calls, then reads back
 * its point pairs, tail fade ratio and drawn vertices. The strip's state lives in the global
 * gMoveGeometry, so each case starts it afresh.
 */
#include "GeometryTesting.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/lasso_strip.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace GeometryTesting;

using LassoStrip = GeometryTest;

TEST_F(LassoStrip, WindsPullsReleasesThenCyclesTwentyTimes) {
    LassoHit_Init(0, 0, 0, 1.0f, 1, 2, 3, 4, 5, 6);
    int updates = 0;
    int full = 0;
    while (updates < 1000) {
        updates++;
        // The counter rises before the call, so 291 includes the update that returns -1. The bound
        // of 1000 stops the loop if the strip never ends.
        if (LassoHit_Update() == -1) {
            break;
        }
        if (full == 0 && gMoveGeometry.trailState.pointCount == STRIP400_PAIRS) {
            full = updates;
        }
    }
    EXPECT_EQ(updates, 291);
    EXPECT_EQ(full, 34);
}

TEST_F(LassoStrip, NeverTightensBelowItsMinimumAndReportsTheRatio) {
    LassoHit_Init(0, 0, 0, 1.0f, 1, 2, 3, 4, 5, 6);
    EXPECT_FLOAT_EQ(Strip400_GetTailFadeRatio(), 1.0f);
    f32 smallest = 1e9f;
    for (int u = 0; u < 25; u++) {
        LassoHit_Update();
        if (u < 17) {
            EXPECT_FLOAT_EQ(Strip400_GetTailFadeRatio(), 1.0f) << "winding, update " << u + 1;
        }
        // Each pair takes two entries in trailPoints, so 2 * i visits the first point of each
        // pair.
        for (int i = 0; i < gMoveGeometry.trailState.pointCount; i++) {
            smallest = std::min(smallest, gMoveGeometry.trailPoints[2 * i].radius);
        }
    }
    EXPECT_FLOAT_EQ(smallest, 20.0f);
    EXPECT_NEAR(Strip400_GetTailFadeRatio(), 2.0f * 20.0f / 60.0f, 1e-5f);
}

TEST_F(LassoStrip, DrawsPairsAsQuadsWithHalfAlphaOutside) {
    LassoHit_Init(0, 50, 0, 1.0f, 10, 20, 30, 40, 50, 60);
    EXPECT_EQ(Strip400_Draw(List()), List()) << "nothing before two pairs exist";
    for (int u = 0; u < 3; u++) {
        LassoHit_Update();
    }
    Gfx* end = Strip400_Draw(List());
    const auto loads = FindOp(List(), end, kVertexOp);
    ASSERT_EQ(loads.size(), 17u);
    const Vtx* v = LoadedVertices(loads.front());
    // Vertex 1 has half the alpha of vertex 0, 30 / 2 = 15, and takes its red, 40, from the second
    // colour triple passed to the init.
    EXPECT_EQ(v[0].v.cn[3], 30);
    EXPECT_EQ(v[1].v.cn[3], 15);
    EXPECT_EQ(v[1].v.cn[0], 40);
}

} // namespace
