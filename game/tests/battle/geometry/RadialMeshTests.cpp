/*
 * Starts tube-like meshes in the radial20 pool, steps them with Radial20_IsComplete and checks
 * their nodes, the commands Radial20_Draw writes and the sparkle effect tied to the pool.
 * Resetting the pool also asks for an auxiliary effect slot, whose index is kept in the records
 * and is -1 when no slot is free. The kind passed at the start decides how many vertices a ring
 * has and how many passes are drawn.
 */
#include "GeometryTesting.h"
#include "fakes/LogCapture.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/radial_mesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GeometryTesting;

class RadialMeshes : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        Radial20_ResetPool();
    }
    static void Start(s16 kind, s16 duration = 30, f32 y = 50.0f) {
        Radial20_VariantB(0, y, 0, 2, 1, 0, kind, 10, 20, 30, 200, 0.1f, 2.0f, 6.0f, duration);
    }
};

// Node 0 is fixed at 255 whatever alpha is passed. The others follow 180 * (19 - n) / 20, so node
// 1 gets 162 and node 19 gets 0.
TEST_F(RadialMeshes, FirstEmitterLeadsWithAnOpaqueNode) {
    Move161Radial_EmitVariantA(0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 180, 0.1f, 1, 2, 10);
    std::vector<int> alphas;
    for (const Radial20Node& n : gMoveGeometry.radial20Pool[0].nodes) {
        alphas.push_back(n.alpha);
    }
    EXPECT_EQ(alphas,
              (std::vector<int>{255, 162, 153, 144, 135, 126, 117, 108, 99, 90, 81, 72, 63, 54, 45, 36, 27, 18, 9, 0}));
}

TEST_F(RadialMeshes, KindsLoadTheirRingsAndDrawTheirPasses) {
    struct Case {
        s16 kind;
        int loaded;       // vertices per segment load
        size_t loads;     // load commands
        size_t quads;     // two-triangle commands
        size_t modes;     // geometry-mode commands
        size_t triangles; // single triangles
    };
    // Twenty nodes make 19 segments, and a load holds the two rings of one segment: kind 2 loads 2
    // * 15 vertices and draws 15 quads. Kinds with mode commands draw the tube twice, giving 38
    // loads. Kind 9 adds one more load, with one quad and one triangle.
    const Case cases[] = {
        {0, 4, 19, 19, 0, 0},           {3, 4, 19, 19, 0, 0},       {8, 4, 19, 19, 0, 0},
        {2, 30, 19, 19 * 15, 0, 0},     {4, 30, 19, 19 * 15, 0, 0}, {1, 6, 38, 38 * 3, 38, 0},
        {5, 6, 38, 38 * 3, 38, 0},      {6, 12, 38, 38 * 6, 38, 0}, {7, 12, 38, 38 * 6, 38, 0},
        {9, 18, 39, 38 * 9 + 1, 39, 1},
    };
    for (const Case& c : cases) {
        Radial20_ResetPool();
        // The reset takes an auxiliary effect slot. Giving the slots back here keeps ten cases in
        // a row from using them up.
        BattleAnim_ReinitAuxiliaryEffects();
        Start(c.kind);
        Radial20_IsComplete();
        NewFrame();
        Gfx* end = Radial20_Draw(List());
        const auto loads = FindOp(List(), end, kVertexOp);
        EXPECT_EQ(loads.size(), c.loads) << "kind " << c.kind;
        EXPECT_EQ(LoadedCount(loads.front()), c.loaded) << "kind " << c.kind;
        EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), c.quads) << "kind " << c.kind;
        EXPECT_EQ(CountOp(List(), end, kGeometryModeOp), c.modes) << "kind " << c.kind;
        EXPECT_EQ(CountOp(List(), end, kTriangleOp), c.triangles) << "kind " << c.kind;
        if (c.modes > 0) {
            // Inside first (front faces culled), then outside (back faces culled).
            const auto modes = FindOp(List(), end, kGeometryModeOp);
            EXPECT_EQ(modes.front()->w1, 0x200u) << "kind " << c.kind;
            // The inside pass has one mode command for each of its 19 segments, so index 19 is the
            // first of the outside pass.
            EXPECT_EQ(modes[19]->w1, 0x400u) << "kind " << c.kind;
        }
    }
}

TEST_F(RadialMeshes, WaitingRingsReuseTheLastOffset) {
    Start(2);
    Radial20_IsComplete(); // nodes 0 and 1 are free, the rest still wait
    Gfx* end = Radial20_Draw(List());
    // The rings follow each other in memory, 15 vertices each, so v[15] to v[29] belong to node 1
    // and v[30] to v[44] to node 2, past the 30 vertices of this first load.
    const Vtx* v = LoadedVertices(FindOp(List(), end, kVertexOp).front());
    // Node 2 waits: all its 15 vertices take node 1's last offset.
    for (int m = 1; m < 15; m++) {
        EXPECT_EQ(v[30 + m].v.ob[2], v[30].v.ob[2]);
        EXPECT_EQ(v[30 + m].v.ob[1], v[30].v.ob[1]);
    }
    // Taking each node's own height away leaves just the vertex offset, which must be the same for
    // both rings.
    EXPECT_EQ(v[30].v.ob[1] - static_cast<int>(gMoveGeometry.radial20Pool[0].nodes[2].position.y),
              v[29].v.ob[1] - static_cast<int>(gMoveGeometry.radial20Pool[0].nodes[1].position.y));
    EXPECT_NE(v[15].v.ob[2], v[16].v.ob[2]) << "a free ring computes every vertex";
}

TEST_F(RadialMeshes, FallingTubeSlidesAlongTheGround) {
    // It starts at height 3 with a y speed of -4, so the first step would reach -1 and is held at
    // 0. The x and z speeds of 1 go on moving it.
    Radial20_VariantB(0, 3, 0, 1, -4, 1, 3, 1, 1, 1, 100, 0.1f, 1, 2, 60);
    for (int f = 0; f < 5; f++) {
        Radial20_IsComplete();
    }
    const Radial20Node& head = gMoveGeometry.radial20Pool[0].nodes[0];
    EXPECT_EQ(head.position.y, 0.0f);
    EXPECT_GT(head.position.x, 4.0f);
    EXPECT_GT(head.position.z, 4.0f);
}

TEST_F(RadialMeshes, EndsAfterItsDurationAndReportsWhenNoneMoved) {
    Start(0, 2);
    EXPECT_EQ(Radial20_IsComplete(), 0);
    EXPECT_EQ(Radial20_IsComplete(), 0);
    // Two updates use up the duration of 2. The third frees the record, and as nothing moved it
    // returns -1.
    EXPECT_EQ(Radial20_IsComplete(), -1);
    EXPECT_EQ(gMoveGeometry.radial20Pool[0].active, 0);
}

TEST_F(RadialMeshes, AnEleventhStartIsIgnored) {
    for (int i = 0; i < RADIAL20_POOL + 1; i++) {
        Radial20_VariantB(static_cast<f32>(i), 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 10);
    }
    for (int i = 0; i < RADIAL20_POOL; i++) {
        EXPECT_EQ(gMoveGeometry.radial20Pool[i].nodes[0].position.x, static_cast<f32>(i));
    }
}

TEST_F(RadialMeshes, TwoActiveRecordsAdvanceTheSparklesTwice) {
    const s16 aux = gMoveGeometry.radial20Pool[0].auxEffectId;
    ASSERT_GE(aux, 0);
    AuxiliaryEffect_Spawn(aux, 0, 100, 0, 50, 1.0f);
    Start(0);
    Start(0);
    // One call advances the shared sparkle effect once for each active record, so two tubes take
    // it to frame 2.
    Radial20_IsComplete();
    EXPECT_EQ(gAuxiliaryEffects.auxiliaryEffects[aux].nodes[0].frame, 2);
}

TEST_F(RadialMeshes, WithoutASlotThePoolRunsWithoutSparkles) {
    Fakes::LogCapture log;
    // This frees the slot taken in the setup. The two allocations then use up the slots, so the
    // reset finds none and returns -1.
    BattleAnim_ReinitAuxiliaryEffects();
    AuxiliaryEffect_Alloc();
    AuxiliaryEffect_Alloc();
    ASSERT_EQ(Radial20_ResetPool(), -1);
    Start(9);
    // Forty rounds outlast the duration of 30, so updating and drawing are also tried after the
    // tube has ended.
    for (int f = 0; f < 40; f++) {
        Radial20_IsComplete();
        NewFrame();
        Radial20_Draw(List());
    }
    EXPECT_FALSE(log.Contains("sparkle effect")) << log.Text();
}

} // namespace
