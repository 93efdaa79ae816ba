/*
 * Runs two kinds of four-stream trail side by side: free trails that steer back to their start,
 * and owner-anchored ones that can carry a particle. Starting one fills a slot in its pool, each
 * IsComplete call then steps the active streams by a frame, and the draw calls turn the node
 * chains into textured or plain ribbons. The cases follow head speed, the delay along the chain,
 * slot reuse and the exact display list words. The free trails need texture asset 73 to draw, so
 * the setup supplies it.
 */
#include "TrailPoolTesting.h"
#include "fakes/EffectEntryWorld.h"
#include "fakes/LogCapture.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/stream_trails.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GeometryTesting;
using namespace TrailPoolTesting;

class StreamTrails : public TrailPoolTest {
protected:
    void SetUp() override {
        TrailPoolTest::SetUp();
        GiveAsset(73);
        FourStreamTrail_Init();
        OwnerAnchoredFourStream_Init();
        // As for a user whose model scale is 4/3: the y and z speeds unscaled.
        for (FourStreamTrail& s : gMoveGeometry.fourStreamTrails) {
            // Set after the init and before the starts, so that the speeds given to a start are
            // used as they are.
            s.scale = 1.0f;
        }
    }
    // The y and z speeds are fixed at 2 and 1; cases that need another climb or fall call
    // FourStreamTrail_Start themselves.
    static void StartFour(f32 velX, s16 duration = 60, u8 alpha = 255, f32 y = 50.0f) {
        FourStreamTrail_Start(0, y, 0, velX, 2, 1, 255, 200, 100, alpha, 0.3f, 2.0f, 10.0f, duration);
    }
    static void StartOwner(f32 velX, s16 duration = 60, u8 alpha = 255) {
        OwnerAnchoredFourStream_Start(0, 50, 0, velX, 0, 0, 255, 200, 100, alpha, 0.3f, 2.0f, 10.0f, duration);
    }
};

// The direction is the sign of the start speed in x, with 0 taken as positive so that a stream
// always has a side to speed up toward.
TEST_F(StreamTrails, ZeroStartSpeedCountsAsForward) {
    StartFour(0.0f);
    StartFour(-0.5f);
    StartOwner(0.0f);
    StartOwner(-3.0f);
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[0].direction, 1);
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[1].direction, -1);
    EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[0].direction, 1);
    EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[1].direction, -1);
}

// Node k gets alpha * (14 - k) / 15. That is 17 * (14 - k) for alpha 255 and 2 * (14 - k) for
// alpha 30, so both lists fall in whole steps.
TEST_F(StreamTrails, NodeAlphasFallBy15thsToZero) {
    StartFour(1.0f);
    StartOwner(1.0f, 60, 30);
    std::vector<int> full;
    std::vector<int> faint;
    for (int k = 0; k < FOUR_STREAM_NODES; k++) {
        full.push_back(gMoveGeometry.fourStreamTrails[0].nodes[k].alpha);
        faint.push_back(gMoveGeometry.ownerAnchoredStreams[0].nodes[k].alpha);
    }
    EXPECT_EQ(full, (std::vector<int>{238, 221, 204, 187, 170, 153, 136, 119, 102, 85, 68, 51, 34, 17, 0}));
    EXPECT_EQ(faint, (std::vector<int>{28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0}));
}

TEST_F(StreamTrails, StreamIsSteppedItsDurationAndFreedOnTheNextCall) {
    StartFour(1.0f, 40);
    StartOwner(1.0f, 40);
    for (int call = 1; call <= 40; call++) {
        EXPECT_EQ(FourStreamTrail_IsComplete(), 0);
        EXPECT_EQ(OwnerAnchoredFourStream_IsComplete(), 0);
    }
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[0].active, 1);
    EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[0].active, 1);
    // The head's position is copied here, since the next call must free the stream without moving
    // it.
    const Vec3f head = gMoveGeometry.fourStreamTrails[0].nodes[0].position;
    FourStreamTrail_IsComplete();
    OwnerAnchoredFourStream_IsComplete();
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[0].active, 0);
    EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[0].active, 0);
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[0].nodes[0].position.x, head.x)
        << "the freeing step does not move the chain";
}

TEST_F(StreamTrails, HeadsTurnBackOrSpeedUpWithinTwenty) {
    // The free trail starts toward +x and must reach -20 by step 20. The anchored pair starts at 5
    // and -5 and must keep its direction while it speeds up.
    StartFour(10.0f);
    StartOwner(5.0f);
    StartOwner(-5.0f);
    for (int step = 1; step <= 40; step++) {
        FourStreamTrail_IsComplete();
        OwnerAnchoredFourStream_IsComplete();
        if (step == 20) {
            EXPECT_EQ(gMoveGeometry.fourStreamTrails[0].nodes[0].velocity.x, -20.0f);
        }
        if (step == 37) {
            // The speed gains 0.4 a step: 5 + 37 * 0.4 = 19.8. Step 38 would give 20.2 and is
            // capped, so the checks there can ask for exactly 20.
            EXPECT_NEAR(gMoveGeometry.ownerAnchoredStreams[0].nodes[0].velocity.x, 19.8f, 1e-4f);
        }
        if (step == 38) {
            EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[0].nodes[0].velocity.x, 20.0f);
            EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[1].nodes[0].velocity.x, -20.0f);
        }
    }
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[0].nodes[0].velocity.x, -20.0f);
}

TEST_F(StreamTrails, NodesLeaveTheStartOneStepApart) {
    StartFour(4.0f, 60, 255, 50.0f);
    for (int step = 1; step <= 15; step++) {
        FourStreamTrail_IsComplete();
        for (int k = 0; k < FOUR_STREAM_NODES; k++) {
            const bool left = gMoveGeometry.fourStreamTrails[0].nodes[k].position.x != 0.0f;
            // The nodes start together at x = 0 and each follows the one before it a step later.
            // Node 0 leaves on step 1 and node 14 on step 15, where the loop stops.
            EXPECT_EQ(left, k < step) << "step " << step << " node " << k;
        }
    }
}

TEST_F(StreamTrails, FourStreamSteersBackTowardItsStartHeight) {
    FourStreamTrail_Start(0, 50, 0, 10, 8, 0, 255, 255, 255, 255, 0.0f, 2.0f, 10.0f, 100);
    f32 highest = 0.0f;
    for (int step = 0; step < 60; step++) {
        FourStreamTrail_IsComplete();
        highest = std::max(highest, gMoveGeometry.fourStreamTrails[0].nodes[0].position.y);
    }
    // The upward speed of 8 must first carry the head well above its start height of 50, or the
    // later check that it is back within 2 would prove nothing.
    EXPECT_GT(highest, 55.0f);
    EXPECT_NEAR(gMoveGeometry.fourStreamTrails[0].nodes[0].position.y, 50.0f, 2.0f);
}

TEST_F(StreamTrails, OwnerAnchoredStreamCarriesItsParticleOnTheHead) {
    // Supplies the surroundings a start needs to get a particle. The assertion below comes before
    // the particle is read, because a start can also end up without one.
    EffectEntryTesting::EffectEntryWorld world;
    gBattleAnimQueue.battleAnimSecondaryOwner = &mUser;
    StartOwner(3.0f);
    Particle* p = gMoveGeometry.ownerAnchoredStreams[0].particle;
    ASSERT_FALSE(BattleAnim_IsNoRecord(p));
    for (int step = 0; step < 5; step++) {
        OwnerAnchoredFourStream_IsComplete();
    }
    EXPECT_EQ(p->origin.x, gMoveGeometry.ownerAnchoredStreams[0].nodes[0].position.x);
}

TEST_F(StreamTrails, DrawLoadsTheTextureOnceAndFlattensTheRibbonAtTheFloor) {
    StartFour(2.0f, 60, 255, 50.0f);
    // Sinking below the floor: no head model, the ribbon flattened.
    FourStreamTrail_Start(0, 0, 0, 2, -3, 0, 255, 200, 100, 255, 0.3f, 2.0f, 10.0f, 60);
    FourStreamTrail_IsComplete();
    Gfx* end = FourStreamTrail_Draw(List());
    const auto words = Words(List(), end);
    const auto tex = reinterpret_cast<uintptr_t>(gBattleAnimAssets.battleAnimAssetPointers[73]);
    const std::vector<std::pair<uintptr_t, uintptr_t>> load = {
        {0xE7000000, 0},          {0xFD900000, tex}, {0xF5900000, 0x07014050}, {0xE6000000, 0},
        {0xF3000000, 0x070FF400}, {0xE7000000, 0},   {0xF5800400, 0x00014050}, {0xF2000000, 0x0007C07C}};
    ASSERT_GE(words.size(), load.size());
    // The first eight commands point at the texture, load it and set up its tile. The comparison
    // covers the address too, so it must be the asset's own memory.
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 8), load);
    EXPECT_EQ(CountOp(List(), end, kMatrixOp), 1u) << "one head above the floor";
    // Two streams of 15 nodes have 14 segments each, hence 28 loads and 28 quads.
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 28u);
    const auto quads = FindOp(List(), end, kTwoTrianglesOp);
    ASSERT_EQ(quads.size(), 28u);
    // Vertex numbers are stored doubled in this command, so the two words name the triangles 0, 2,
    // 1 and 2, 3, 1.
    EXPECT_EQ(quads[0]->w0, 0x06000402u);
    EXPECT_EQ(quads[0]->w1, 0x00040602u);
    // The second stream sits on the floor: no ribbon vertex below 0, none between 0 and 1.
    for (int n = 0; n < STREAM_TRAIL_VERTICES; n++) {
        EXPECT_GE(gMoveGeometry.fourStreamTrails[1].vtx[n].v.ob[1], 0) << n;
    }
    // The ribbon vertex takes the alpha of its node, here node 0: 255 * 14 / 15 = 238.
    EXPECT_EQ(gMoveGeometry.fourStreamTrails[1].vtx[0].v.cn[3], 238);
    // The owner-anchored streams load no texture.
    StartOwner(2.0f);
    OwnerAnchoredFourStream_IsComplete();
    end = OwnerAnchoredFourStream_Draw(List());
    EXPECT_EQ(FindOp(List(), end, 0xFD).size(), 0u);
    EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 14u);
}

TEST_F(StreamTrails, MissingTextureOrFullFrameDrawsNothing) {
    StartFour(2.0f);
    FourStreamTrail_IsComplete();
    gBattleAnimAssets.battleAnimAssetPointers[73] = nullptr;
    {
        Fakes::LogCapture log;
        // Getting the same pointer back means that no command was written.
        EXPECT_EQ(FourStreamTrail_Draw(List()), List());
        EXPECT_TRUE(log.Contains("texture asset 73"));
    }
    StartOwner(2.0f);
    OwnerAnchoredFourStream_IsComplete();
    FillFrame();
    Gfx* end = OwnerAnchoredFourStream_Draw(List());
    // With the frame's memory used up the draw may still write some commands, so the check is on
    // the vertex loads and not on the returned pointer.
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 0u);
}

TEST_F(StreamTrails, FifthStartIsDropped) {
    for (int n = 1; n <= 5; n++) {
        // The duration serves as a label: slot 0 must hold 1 and slot 3 must hold 4, and a 5 would
        // mean that the extra start replaced a stream.
        StartFour(1.0f, static_cast<s16>(n));
        StartOwner(1.0f, static_cast<s16>(n));
    }
    for (int slot = 0; slot < FOUR_STREAM_POOL; slot++) {
        EXPECT_EQ(gMoveGeometry.fourStreamTrails[slot].duration, slot + 1);
        EXPECT_EQ(gMoveGeometry.ownerAnchoredStreams[slot].duration, slot + 1);
    }
}

} // namespace
