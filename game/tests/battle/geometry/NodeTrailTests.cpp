/*
 * Starts petal trails and spike streams in the pools of gMoveGeometry, steps them with their
 * IsComplete calls and checks the node chains and the display lists drawn from them. An IsComplete
 * call is also the per-frame update: it moves the head, passes positions down the chain and ends a
 * record whose time is up. The pools must be initialised before a start, which the fixtures do.
 * The last case adds a particle system, because a stream can carry a particle on its head.
 */
#include "GeometryTesting.h"
#include "fakes/LogCapture.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/node_trails.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GeometryTesting;

// Prepares three pools. The move 75 pool is never started here; it is there so that a case can
// show that move 80 starts leave it alone.
class NodeTrails : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        Move080Trail_Init();
        Move075Trail_Init();
        Move131FourStream_Init();
    }
    static void StartPetal(f32 x, f32 y, s16 duration, u8 alpha = 100) {
        Move080Trail_Start(x, y, 0, 3, 0, 0, 255, 128, 200, alpha, 0.2f, 4.0f, 12.0f, duration);
    }
};

// Node n of N gets alpha * (N - 1 - n) / N, cut to a whole number. With alpha 100, petal node 0 of
// 10 gets 90, and spike node 0 of 15 gets 1400 / 15 = 93.
TEST_F(NodeTrails, NodeAlphasFallToZeroAtTheTail) {
    StartPetal(0, 100, 30);
    Move131FourStream_Start(0, 100, 0, 1, 0, 0, 255, 255, 255, 100, 0.1f, 2.0f, 8.0f, 30);
    std::vector<int> petal;
    for (const Trail50EffectNode& n : gMoveGeometry.move080Trails[0].nodes) {
        petal.push_back(n.alpha);
    }
    std::vector<int> spike;
    for (const FourStreamTrailNode& n : gMoveGeometry.move131Streams[0].nodes) {
        spike.push_back(n.alpha);
    }
    EXPECT_EQ(petal, (std::vector<int>{90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    EXPECT_EQ(spike, (std::vector<int>{93, 86, 80, 73, 66, 60, 53, 46, 40, 33, 26, 20, 13, 6, 0}));
}

TEST_F(NodeTrails, PetalTrailSwirls21FliesItsDurationAndEndsOnTheNextUpdate) {
    StartPetal(10, 50, 30);
    int updates = 0;
    int swirling = 0;
    while (gMoveGeometry.move080Trails[0].active == 1 && updates < 200) {
        // The phase is read before the update, so this counts the updates that begin in phase 0.
        // The total of 52 is 21 swirling, 30 for the duration and one that ends the trail.
        swirling += gMoveGeometry.move080Trails[0].phase == 0 ? 1 : 0;
        Move080Trail_IsComplete();
        updates++;
    }
    EXPECT_EQ(updates, 52);
    EXPECT_EQ(swirling, 21);
}

TEST_F(NodeTrails, EveryNodeReplaysItsPredecessorOneFrameLate) {
    StartPetal(-20, 60, 30);
    std::vector<Vec3f> heads;
    for (int f = 0; f < 12; f++) {
        // Recorded before the update, so heads[f] is the head after f updates. After the loop node
        // 1 must match heads[11] and node 9 heads[3].
        heads.push_back(gMoveGeometry.move080Trails[0].nodes[0].position);
        Move080Trail_IsComplete();
    }
    // After 12 updates node n holds where the head was n updates ago.
    for (int n = 1; n < TRAIL50_NODES; n++) {
        const Vec3f& p = gMoveGeometry.move080Trails[0].nodes[n].position;
        EXPECT_FLOAT_EQ(p.x, heads[12 - n].x) << "node " << n;
        EXPECT_FLOAT_EQ(p.y, heads[12 - n].y) << "node " << n;
    }
}

TEST_F(NodeTrails, StartsPastAPoolAreIgnored) {
    for (int i = 0; i < TRAIL50_POOL; i++) {
        StartPetal(static_cast<f32>(i), 50, 30);
    }
    // A copy, not a reference, so that it still holds the old values if the extra start overwrites
    // the last record.
    const Trail50Effect before = gMoveGeometry.move080Trails[TRAIL50_POOL - 1];
    StartPetal(999, 999, 5);
    EXPECT_EQ(gMoveGeometry.move080Trails[TRAIL50_POOL - 1].startPos.x, before.startPos.x);
    for (const Trail50Effect& t : gMoveGeometry.move075Trails) {
        EXPECT_EQ(t.active, 0) << "move 75 has its own pool";
    }
    // Each start carries its own index as x, so an extra start that replaced a slot would show up
    // as x equal to FOUR_STREAM_POOL.
    for (int i = 0; i < FOUR_STREAM_POOL + 1; i++) {
        Move131FourStream_Start(static_cast<f32>(i), 10, 0, 1, 0, 0, 1, 1, 1, 100, 0.1f, 1, 2, 10);
    }
    for (int i = 0; i < FOUR_STREAM_POOL; i++) {
        EXPECT_EQ(gMoveGeometry.move131Streams[i].targetPos.x, static_cast<f32>(i));
    }
}

TEST_F(NodeTrails, SpikeHeightPullEasesInOverTenFrames) {
    Move131FourStream_Start(0, 100, 0, 1, 5, 0, 1, 1, 1, 100, 0.1f, 1, 2, 60);
    OwnerLinkedFourStream& s = gMoveGeometry.move131Streams[0];
    for (int frame = 1; frame <= 10; frame++) {
        // Both values are taken before the update, because the pull works on the height after this
        // frame's move: d is the distance from there to the target height of 100.
        const f32 vy = s.nodes[0].velocity.y;
        const f32 d = 100.0f - (s.nodes[0].position.y + vy);
        Move131FourStream_IsComplete();
        // The rate is 0.009 on frame 1, falls by 0.001 a frame to 0.001 on frame 9, and is the
        // full 0.01 from frame 10.
        const f32 rate = frame > 9 ? 0.01f : (10 - frame) * 0.01f / 10.0f;
        EXPECT_NEAR(s.nodes[0].velocity.y, d * rate + vy, 1e-4f) << "frame " << frame;
    }
}

// Ten nodes give nine segments, each with one vertex load and one two-triangle command. The head
// object is counted by its matrix command.
TEST_F(NodeTrails, RibbonDrawsNineSegmentsWithTheFloorAndNoHeadBelowGround) {
    StartPetal(0, -200, 30); // every ribbon vertex at or below 0.99
    Gfx* end = Move080Trail_Draw(List());
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 9u);
    EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 9u);
    EXPECT_EQ(CountOp(List(), end, kMatrixOp), 0u) << "a head at or below 0 draws no head object";
    for (const Gfx* load : FindOp(List(), end, kVertexOp)) {
        for (int v = 0; v < LoadedCount(load); v++) {
            EXPECT_EQ(LoadedVertices(load)[v].v.ob[1], 0);
        }
    }
    Move080Trail_Init();
    StartPetal(0, 100, 30);
    NewFrame();
    end = Move080Trail_Draw(List());
    EXPECT_EQ(CountOp(List(), end, kMatrixOp), 1u);
}

// Fifteen nodes give fourteen segments, one more node than segments as in the petal ribbon.
TEST_F(NodeTrails, SpikeRibbonHasFourteenSegments) {
    Move131FourStream_Start(0, 100, 0, 1, 0, 0, 1, 1, 1, 100, 0.1f, 1, 2, 10);
    Gfx* end = Move131FourStream_Draw(List());
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 14u);
    EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 14u);
}

TEST_F(NodeTrails, AFullFrameSkipsTheDrawAndSaysSoOnce) {
    Fakes::LogCapture log;
    Fakes::FrameArena tiny(4);
    StartPetal(0, 100, 30);
    StartPetal(5, 100, 30);
    Gfx* end = Move080Trail_Draw(List());
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 0u);
    // The second draw goes on from the first one's end, so the scan from List() covers both. Two
    // petals drawn twice must still log a single message.
    end = Move080Trail_Draw(end);
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 0u);
    EXPECT_EQ(log.Count("move 80 trail"), 1u);
}

// A pool of particles for the streams' riders, given back after the case.
class SpikeParticles : public NodeTrails {
protected:
    void SetUp() override {
        NodeTrails::SetUp();
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
    }
    void TearDown() override {
        // These globals point into mArea, which is destroyed with the fixture, so they are cleared
        // before the next case can follow them.
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        NodeTrails::TearDown();
    }
    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

TEST_F(SpikeParticles, RiderFollowsTheHeadOneMoreIsDroppedAndTheRiderEndsWithTheStream) {
    Move131FourStream_Start(10, 100, 0, 2, 0, 0, 1, 1, 1, 100, 0.1f, 1, 2, 3);
    OwnerLinkedFourStream& s = gMoveGeometry.move131Streams[0];
    ASSERT_NE(s.particle, PARTICLE_ALLOC_FAILED);
    EXPECT_EQ(Particle_CountActive(), 1);
    Move131FourStream_IsComplete();
    EXPECT_EQ(Particle_CountActive(), 2) << "frame 1 drops one more at the head";
    EXPECT_FLOAT_EQ(s.particle->origin.x, s.nodes[0].position.x);
    // With a duration of 3 the stream ends on its fourth update: one ran above and three run here.
    for (int u = 0; u < 3; u++) {
        Move131FourStream_IsComplete();
    }
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.particle->lifecycle, 0);
}

} // namespace
