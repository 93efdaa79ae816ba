/*
 * Checks two pools of move effects: tubes that grow from the user to the target, and strips whose
 * segments leave the user one after another. A test spawns into a pool, steps it with its update
 * call once per frame, then draws it into a display list and looks at the slots, the vertices or
 * the raw command words. The pools are global, so SetUp empties both before each test. Tubes stay
 * active until their pool is initialised again, while strips expire after their duration.
 */
#include "TrailPoolTesting.h"
#include "fakes/LogCapture.h"
#include "game/battle/geometry/beam_trails.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/stage/thick_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace GeometryTesting;
using namespace TrailPoolTesting;

// Asset slots that SetUp fills. Tests of a missing texture use slot 99 instead.
constexpr s32 kBeamTestTexA = 40;
constexpr s32 kBeamTestTexB = 41;

class BeamTrails : public TrailPoolTest {
protected:
    void SetUp() override {
        TrailPoolTest::SetUp();
        GiveAsset(kBeamTestTexA);
        GiveAsset(kBeamTestTexB);
        DoubleTextureTrail_InitPool();
        Move063Move058Trail_ResetPool();
    }
    // A tube from the user growing over `growFrames`, prim alpha 255, env alpha 200.
    void SpawnTube(s16 growFrames, f32 startRadius = 2.0f, u8 lineA = 0, s16 sStep = 0, s16 tStep = 0) {
        // The two combiner records, one for each cycle; the tube's draw packs them into a single
        // combiner command.
        CombinerCycleArgs c0{1, 2, 3, 4, 1, 2, 3, 4};
        CombinerCycleArgs c1{0, 31, 5, 0, 0, 7, 5, 0};
        // The colours come back in the draw test as bytes: 200, 100, 50, 255 is 0xC86432FF and 10,
        // 20, 30, 200 is 0x0A141EC8. The run 2, 12, 1, 1, -5, 7 gives texture A's shifts, texture
        // B's scroll steps and texture B's shifts. The last four arguments are the axis line's
        // colour, where 0 means no line.
        DoubleTextureTrail_Spawn(-60, 20, 0, 1, 0, 0, 0.1f, 1.0f, 1.0f, startRadius, 30.0f, growFrames, kBeamTestTexA,
                                 kBeamTestTexB, sStep, tStep, 2, 12, 1, 1, -5, 7, &c0, &c1, 200, 100, 50, 255, 128, 10,
                                 20, 30, 200, lineA, lineA, lineA, lineA);
    }
    // The strip flies along x at 6 a frame. Width mode 0 turns the width as the strip flies, mode
    // 1 faces it to the camera, and mode 2 has no rule of its own.
    void SpawnStrip(s16 widthMode, s16 duration, s32 texA = kBeamTestTexA) {
        CombinerCycleArgs c{1, 2, 3, 4, 1, 2, 3, 4};
        Move063Move058Trail_Spawn(widthMode, -60, 20, 0, 6, 0, 0, 255, 255, 255, 255, 0, 100, 100, 255, 255, 0.2f, 2.0f,
                                  20.0f, duration, texA, kBeamTestTexB, 0, 0, 0, 0, 0, 0, 0, 0, &c, &c);
    }
};

// Growth is linear and takes one frame less than growFrames: with 20, ring 9 covers 1/19 of the
// way each frame. On frame 10 its x is -60 + 120 * 10 / 19, about 3.16. From frame 19 on it stays
// at the target.
TEST_F(BeamTrails, TubeGrowsFromTheUserAndReachesTheTargetOnFrame19) {
    SpawnTube(20);
    const Vec3f a{-60, 20, 0};
    const Vec3f b{60, 40, 10};
    struct Case {
        int frame;
        f32 ring9Share; // of the way from the user to the target
    };
    const Case cases[] = {{1, 1.0f / 19.0f}, {10, 10.0f / 19.0f}, {18, 18.0f / 19.0f}, {19, 1.0f}, {40, 1.0f}};
    // Runs on across the cases, which are in rising order, so each one steps only the frames still
    // missing.
    int frame = 0;
    for (const Case& c : cases) {
        while (frame < c.frame) {
            EXPECT_EQ(DoubleTextureTrail_UpdateAll(), 0);
            frame++;
        }
        const DoubleTextureTrailSegment& ring9 = gMoveGeometry.doubleTextureTrails[0].segments[9];
        EXPECT_NEAR(ring9.position.x, a.x + (b.x - a.x) * c.ring9Share, 1e-3f) << "frame " << c.frame;
        EXPECT_NEAR(ring9.position.y, a.y + (b.y - a.y) * c.ring9Share, 1e-3f) << "frame " << c.frame;
        EXPECT_NEAR(ring9.position.z, a.z + (b.z - a.z) * c.ring9Share, 1e-3f) << "frame " << c.frame;
        const DoubleTextureTrailSegment& ring0 = gMoveGeometry.doubleTextureTrails[0].segments[0];
        EXPECT_EQ(ring0.position.x, a.x) << "ring 0 stays on the user";
    }
    // Fat in the middle, narrow at the user; ring 9 widens by 0.5 a frame from frame 5.
    const DoubleTextureTrail& t = gMoveGeometry.doubleTextureTrails[0];
    // Read after 40 frames. Ring 5 has the full 30 given at the spawn, ring 1 half of it and ring
    // 2 three quarters.
    EXPECT_EQ(t.segments[0].radius, 1.0f);
    EXPECT_EQ(t.segments[1].radius, 15.0f);
    EXPECT_EQ(t.segments[2].radius, 22.5f);
    EXPECT_EQ(t.segments[5].radius, 30.0f);
    // 40 frames less the first 4 leaves 36 steps of 0.5, which is 18, on top of the starting 1.
    EXPECT_EQ(t.segments[9].radius, 19.0f) << "1 up to frame 4, then 0.5 a frame";
}

// Only the height is limited: the target's y of 260 becomes 200, while x still reaches 60.
TEST_F(BeamTrails, TargetBoneAbove200IsClampedForTheTubesFarEnd) {
    Place({-60, 20, 0}, {60, 260, 0});
    SpawnTube(2);
    DoubleTextureTrail_UpdateAll();
    DoubleTextureTrail_UpdateAll();
    EXPECT_EQ(gMoveGeometry.doubleTextureTrails[0].segments[9].position.y, 200.0f);
    EXPECT_EQ(gMoveGeometry.doubleTextureTrails[0].segments[9].position.x, 60.0f);
}

TEST_F(BeamTrails, TubeAlphaIsFullTo70FadesFrom71AndIsGoneFrom80) {
    SpawnTube(20);
    struct Seen {
        uintptr_t prim;
        uintptr_t env;
    };
    // One more than the 90 frames, so that the index is the frame number; entry 0 is not used.
    std::vector<Seen> seen(91);
    for (int frame = 1; frame <= 90; frame++) {
        NewFrame();
        DoubleTextureTrail_UpdateAll();
        Gfx* end = DoubleTextureTrail_DrawAll(List());
        // Primitive colours: the material's, then pass 0 (faded) and pass 1.
        const auto prims = FindOp(List(), end, 0xFA);
        const auto envs = FindOp(List(), end, 0xFB);
        ASSERT_EQ(prims.size(), 3u);
        ASSERT_EQ(envs.size(), 3u);
        EXPECT_EQ(prims[0]->w1 & 0xFF, 255u) << "the material's colour is not faded";
        EXPECT_EQ(prims[1]->w1, prims[2]->w1);
        seen[frame] = {prims[1]->w1 & 0xFF, envs[1]->w1 & 0xFF};
    }
    EXPECT_EQ(seen[1].prim, 255u);
    EXPECT_EQ(seen[70].prim, 255u);
    EXPECT_EQ(seen[70].env, 200u);
    // 255 * 0.9 is 229.5, cut to 229. By frame 79 a tenth is left: 25.5, cut to 25.
    EXPECT_EQ(seen[71].prim, 229u); // 90 %
    EXPECT_EQ(seen[71].env, 180u);
    EXPECT_EQ(seen[79].prim, 25u);
    for (int frame = 80; frame <= 90; frame++) {
        EXPECT_EQ(seen[frame].prim, 0u) << frame;
        EXPECT_EQ(seen[frame].env, 0u) << frame;
    }
    EXPECT_EQ(gMoveGeometry.doubleTextureTrails[0].active, 1) << "a tube lives until the pool is initialised again";
}

TEST_F(BeamTrails, FifthTubeAndSeventhStripAreDropped) {
    // Each spawn gets its own growFrames, 10 to 50, so the slots show which ones were kept. Had
    // the fifth taken over a slot, that slot would hold 50.
    for (s16 g = 1; g <= 5; g++) {
        SpawnTube(static_cast<s16>(10 * g));
    }
    for (int slot = 0; slot < DOUBLE_TEXTURE_TRAIL_POOL; slot++) {
        EXPECT_EQ(gMoveGeometry.doubleTextureTrails[slot].active, 1);
        EXPECT_EQ(gMoveGeometry.doubleTextureTrails[slot].growFrames, 10 * (slot + 1));
    }
    // The same check with durations 10 to 70: the six slots must keep the first six.
    for (s16 d = 1; d <= 7; d++) {
        SpawnStrip(0, static_cast<s16>(d * 10));
    }
    for (int slot = 0; slot < BEAM_TRAIL_POOL; slot++) {
        EXPECT_EQ(gMoveGeometry.beamTrails[slot].duration, 10 * (slot + 1));
    }
}

TEST_F(BeamTrails, TubeDrawWritesTheTextureLoadsAndTrianglesWordForWord) {
    // Without a material list the draw does not begin with a call to one, so the combiner is word
    // 0 and the positions below hold.
    sDoubleTextureTrailMaterialDL = nullptr;
    SpawnTube(20, 2.0f, 0, 3, -2);
    DoubleTextureTrail_UpdateAll();
    Gfx* end = DoubleTextureTrail_DrawAll(List());
    const auto words = Words(List(), end);
    ASSERT_GT(words.size(), 20u);
    const auto a = reinterpret_cast<uintptr_t>(gBattleAnimAssets.battleAnimAssetPointers[kBeamTestTexA]);
    const auto b = reinterpret_cast<uintptr_t>(gBattleAnimAssets.battleAnimAssetPointers[kBeamTestTexB]);
    // Scroll A: (3, -2) after one drawn frame, shifts S 2 T 12; scroll B: (1, 1), shifts S -5 (11) T 7.
    const uintptr_t shA = 12 << 10 | 2;
    // The shift field is four bits wide, so -5 is stored as 16 - 5 = 11.
    const uintptr_t shB = 7 << 10 | 11;
    // Eight commands for each texture: the load, the tile setup and last the scrolled tile size.
    // For A the scrolled start is 3 and -2, which is 0xFFE in 12 bits, and the end is 3 * 4 + 124
    // = 136 and -2 * 4 + 124 = 116. For B both ends are 1 * 4 + 124 = 128, the two 0x80 in
    // 0x01080080.
    const std::vector<std::pair<uintptr_t, uintptr_t>> loads = {
        {0xFD88000F, a},
        {0xF5880400, 0x07014050 + shA},
        {0xE6000000, 0},
        {0xF4000000, 0x0703E07C},
        {0xE7000000, 0},
        {0xF5800400, 0x00014050 + shA},
        {0xF2000000, 0x0007C07C},
        {0xF2000000 + (3 << 12) + (0xFFE), (((3 * 4 + 124) << 12) & 0xFFC000) + ((-2 * 4 + 124) & 0xFFF)},
        {0xFD88000F, b},
        {0xF5880500, 0x07014050 + shB},
        {0xE6000000, 0},
        {0xF4000000, 0x0703E07C},
        {0xE7000000, 0},
        {0xF5800500, 0x01014050 + shB},
        {0xF2000000, 0x0107C07C},
        {0xF2001001, 0x01080080},
    };
    // First the combiner (from the two records), then the loads.
    EXPECT_EQ(words[0].first >> 24, 0xFCu);
    EXPECT_EQ(std::vector(words.begin() + 1, words.begin() + 17), loads);
    // Colours first, then both culling bits (0x600) are cleared and 0x200 is set for the first
    // pass, followed by a sync and the colours again, this time scaled by the fade.
    const std::vector<std::pair<uintptr_t, uintptr_t>> state = {
        {0xFA000080, 0xC86432FF}, {0xFB000000, 0x0A141EC8}, {0xD9FFF9FF, 0},         {0xD9FFFFFF, 0x200},
        {0xE7000000, 0},          {0xFA000080, 0xC86432FF}, {0xFB000000, 0x0A141EC8}};
    EXPECT_EQ(std::vector(words.begin() + 17, words.begin() + 24), state);
    // Pass 0: ring pair 0 loaded as 18 vertices, then (k, k + 9, k + 1) and (k + 9, k + 10, k + 1).
    EXPECT_EQ(words[24].first, 0x01012024u);
    // Vertex indices are stored doubled: 00 12 02 is 0, 9, 1 and 12 14 02 is 9, 10, 1. The next
    // check is the eighth quad, k = 7: 0E 20 10 is 7, 16, 8.
    EXPECT_EQ(words[25], std::make_pair(uintptr_t{0x06001202}, uintptr_t{0x00121402}));
    EXPECT_EQ(words[32], std::make_pair(uintptr_t{0x060E2010}, uintptr_t{0x00202210}));
    // 9 ring pairs of 8 quads in each of the two passes, culling the other face.
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 18u);
    EXPECT_EQ(CountOp(List(), end, kTwoTrianglesOp), 144u);
    const auto modes = FindOp(List(), end, kGeometryModeOp);
    // A clear and a set for each pass. The last one sets 0x400, the opposite face to the first
    // pass's 0x200.
    ASSERT_EQ(modes.size(), 4u);
    EXPECT_EQ(modes[3]->w1, 0x400u);
    // The combiner and 16 load words, 7 state words, then 9 ring pairs of one vertex load and 8
    // quads; the second pass adds 5 state words and the same 81 again.
    EXPECT_EQ(end - List(), 17 + 7 + 9 * 9 + 3 + 2 + 9 * 9);
}

TEST_F(BeamTrails, TubeVerticesWrapTheTextureOnceAndCutCoordinatesTo16Bits) {
    Place({40000, 20, 0}, {40000, 20, 100});
    SpawnTube(2, 4.0f);
    DoubleTextureTrail_UpdateAll();
    DoubleTextureTrail_UpdateAll();
    Gfx* end = DoubleTextureTrail_DrawAll(List());
    ASSERT_GT(end - List(), 0);
    const Vtx* v = gMoveGeometry.doubleTextureTrails[0].vtx;
    // A ring has 8 sides but 9 vertices. The ninth repeats the first one's position because its
    // texture coordinate differs: 1024 where the first has 0.
    for (int j = 0; j < 10; j++) {
        const Vtx& first = v[9 * j];
        const Vtx& closing = v[9 * j + 8];
        EXPECT_EQ(first.v.ob[0], closing.v.ob[0]);
        EXPECT_EQ(first.v.ob[1], closing.v.ob[1]);
        EXPECT_EQ(first.v.ob[2], closing.v.ob[2]);
        EXPECT_EQ(first.v.tc[0], 0);
        EXPECT_EQ(closing.v.tc[0], 1024);
        // Integer division, so ring 3 gets 3072 / 10 = 307.
        EXPECT_EQ(first.v.tc[1], 1024 * j / 10);
        // 40000 does not fit a signed 16-bit value and wraps to 40000 - 65536 = -25536.
        EXPECT_EQ(first.v.ob[0], static_cast<s16>(40000)) << "x cut to 16 bits";
    }
}

TEST_F(BeamTrails, AxisLineOnlyWithALineColour) {
    sThickLineVertexTemplate = nullptr;
    SpawnTube(20, 2.0f, 0);
    DoubleTextureTrail_UpdateAll();
    const long plain = DoubleTextureTrail_DrawAll(List()) - List();
    // Removes the first tube. With both in the pool, the second list would be longer even without
    // a line.
    DoubleTextureTrail_InitPool();
    SpawnTube(20, 2.0f, 90);
    DoubleTextureTrail_UpdateAll();
    NewFrame();
    const long lined = DoubleTextureTrail_DrawAll(List()) - List();
    EXPECT_GT(lined, plain);
}

TEST_F(BeamTrails, UnloadedTextureSkipsThatSlotsDrawAndSaysSo) {
    SpawnTube(20);
    SpawnTube(20);
    // Changed after the spawn, so the slot is active and only its draw can notice the missing
    // texture.
    gMoveGeometry.doubleTextureTrails[0].textureB = 99; // never loaded
    gBattleAnimAssets.battleAnimAssetPointers[99] = nullptr;
    DoubleTextureTrail_UpdateAll();
    Fakes::LogCapture log;
    Gfx* end = DoubleTextureTrail_DrawAll(List());
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 18u) << "only slot 1 is drawn";
    EXPECT_TRUE(log.Contains("texture asset 99"));
    // The strips likewise.
    SpawnStrip(0, 40, 99);
    SpawnStrip(0, 40);
    Move063Move058Trail_UpdateAll();
    // Drawing starts at the head of the list again, so the count covers strips only: one vertex
    // load for each of the 19 quads between 20 segments.
    end = Move063Move058Trail_DrawAll(List());
    EXPECT_EQ(CountOp(List(), end, kVertexOp), 19u);
}

TEST_F(BeamTrails, FullFrameSkipsTheDrawAndSaysSo) {
    SpawnTube(20);
    SpawnStrip(0, 40);
    DoubleTextureTrail_UpdateAll();
    Move063Move058Trail_UpdateAll();
    FillFrame();
    Fakes::LogCapture log;
    // Both pools hold an active trail, so getting the same pointer back means the draw was skipped
    // for lack of room, not for lack of work.
    EXPECT_EQ(DoubleTextureTrail_DrawAll(List()), List());
    EXPECT_EQ(Move063Move058Trail_DrawAll(List()), List());
    EXPECT_TRUE(log.Contains("no room"));
}

// Segment i makes its first move on update 2i + 1: segment 18 on 37 and segment 19 on 39. After 38
// updates segment 18 has therefore moved twice, 12 units, and segment 19 not at all.
TEST_F(BeamTrails, StripSegmentsLeaveTheUserTwoFramesApart) {
    SpawnStrip(0, 100);
    const BeamTrail& t = gMoveGeometry.beamTrails[0];
    Move063Move058Trail_UpdateAll();
    EXPECT_EQ(t.segments[0].position.x, -60.0f + 6.0f) << "segment 0 leaves on the first update";
    EXPECT_EQ(t.segments[1].position.x, -60.0f);
    for (int frame = 2; frame <= 38; frame++) {
        Move063Move058Trail_UpdateAll();
    }
    EXPECT_EQ(t.segments[19].startDelay, 0.0f);
    EXPECT_EQ(t.segments[19].position.x, -60.0f) << "segment 19 still at the user after 38 frames";
    // A waiting segment jitters by up to 10 in height, so y has a tolerance while x is exact.
    EXPECT_NEAR(t.segments[19].position.y, 20.0f, 10.0f);
    EXPECT_EQ(t.segments[18].position.x, -60.0f + 12.0f) << "segment 18 left two frames earlier";
    Move063Move058Trail_UpdateAll();
    EXPECT_EQ(t.segments[19].position.x, -60.0f + 6.0f);
    EXPECT_EQ(t.segments[19].halfWidth, 5.0f);
}

// Waiting at the user, a segment takes four draws r1..r4 a frame, in segment order: with p = r1 mod 20 + 2,
// q1 = r2 mod 10 + 4, m = r3 mod 20 + 2, q2 = r4 mod 10 + 24 and q3 = r4 mod 10 + 4 it sits at the user's anchor
// moved by 10 sin(2pi (p mod q1) / q1) sin(2pi (m mod q2) / q2) up and 10 sin(2pi (m mod q3) / q3) back.
TEST_F(BeamTrails, WaitingStripSegmentsJitterAtTheUserByTheirFourDraws) {
    for (u32 seed : {1u, 0x2468ACE1u, 0xCAFEBABEu}) {
        SCOPED_TRACE(seed);
        // Empties the pool so that the new strip lands in slot 0 for each seed.
        Move063Move058Trail_ResetPool();
        SpawnStrip(0, 100);
        Port_GuRandomSeed(seed);
        // Four draws for each of the 19 waiting segments. They are taken in advance, then the
        // generator is seeded again so that the update gets the same sequence.
        std::vector<u32> draws(4 * (BEAM_TRAIL_SEGMENTS - 1));
        for (u32& r : draws) {
            r = static_cast<u32>(guRandom());
        }
        Port_GuRandomSeed(seed);
        Move063Move058Trail_UpdateAll(); // segment 0 leaves; 1 to 19 wait
        const auto turn = [](u32 k, u32 q) { return std::sin(static_cast<f32>(k % q) * 6.2831855f / q); };
        for (int i = 1; i < BEAM_TRAIL_SEGMENTS; i++) {
            // Segment 0 has left and takes no draws, so segment 1 owns the first four.
            const u32* r = &draws[4 * (i - 1)];
            const u32 m = r[2] % 20 + 2;
            // The term with q2 never wraps: m is at most 21 and q2 at least 24. The other terms
            // can wrap, as their q runs from 4 to 13 against values of up to 21.
            const f32 up = 10.0f * turn(r[0] % 20 + 2, r[1] % 10 + 4) * turn(m, r[3] % 10 + 24);
            const f32 back = 10.0f * turn(m, r[3] % 10 + 4);
            const Vec3f& at = gMoveGeometry.beamTrails[0].segments[i].position;
            EXPECT_EQ(at.x, -60.0f) << "segment " << i;
            EXPECT_NEAR(at.y, 20.0f + up, 1e-4f) << "segment " << i;
            EXPECT_NEAR(at.z, back, 1e-4f) << "segment " << i;
        }
    }
    // The seed is global too, so it is reset for the tests that follow.
    GuRandom::Reset();
}

TEST_F(BeamTrails, StripUpdateReportsMinusOneWhenNoSlotWasStepped) {
    EXPECT_EQ(Move063Move058Trail_UpdateAll(), -1) << "empty pool";
    SpawnStrip(0, 3);
    EXPECT_EQ(Move063Move058Trail_UpdateAll(), 0);
    EXPECT_EQ(Move063Move058Trail_UpdateAll(), 0);
    EXPECT_EQ(Move063Move058Trail_UpdateAll(), 0);
    // A duration of 3 allows three stepped updates. The fourth only retires the slot, which counts
    // as no slot stepped.
    EXPECT_EQ(Move063Move058Trail_UpdateAll(), -1) << "the slot expired on this call";
    EXPECT_EQ(gMoveGeometry.beamTrails[0].active, 0);
}

TEST_F(BeamTrails, StripsFadeOnThePoolsClock) {
    SpawnStrip(0, 400);
    for (int frame = 0; frame < 71; frame++) {
        Move063Move058Trail_UpdateAll();
    }
    EXPECT_FLOAT_EQ(gMoveGeometry.beamTrails[0].primAlphaScale, 0.98f);
    // Continues from 71 to 125 updates in all. The first strip lasts 400, so it is still active
    // when the second one is spawned.
    for (int frame = 71; frame < 125; frame++) {
        Move063Move058Trail_UpdateAll();
    }
    // Spawned late in a long effect: drawn with both alphas 0.
    SpawnStrip(0, 40);
    Move063Move058Trail_UpdateAll();
    Gfx* end = Move063Move058Trail_DrawAll(List());
    const auto prims = FindOp(List(), end, 0xFA);
    const auto envs = FindOp(List(), end, 0xFB);
    // One primitive colour for each strip, so index 1 is the late one. It is only one update old,
    // yet fully faded, because the fade follows the pool's age.
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[1]->w1 & 0xFF, 0u);
    EXPECT_EQ(envs[1]->w1 & 0xFF, 0u);
}

TEST_F(BeamTrails, StripDrawWritesItsStateAndQuadsWordForWord) {
    SpawnStrip(0, 40);
    Move063Move058Trail_UpdateAll();
    Gfx* end = Move063Move058Trail_DrawAll(List());
    const auto words = Words(List(), end);
    // The call to the material list, the combiner, two colours, 16 load words, a sync, then a
    // vertex load and a quad for each of the 19 segment pairs: 59 words.
    ASSERT_EQ(words.size(), 1u + 1 + 2 + 16 + 1 + 19 * 2);
    EXPECT_EQ(words[0], std::make_pair(uintptr_t{0xDE000000}, reinterpret_cast<uintptr_t>(sBeamTrailMaterialDL)));
    EXPECT_EQ(words[1].first >> 24, 0xFCu);
    EXPECT_EQ(words[2], std::make_pair(uintptr_t{0xFA000000}, uintptr_t{0xFFFFFFFF}));
    EXPECT_EQ(words[3], std::make_pair(uintptr_t{0xFB000000}, uintptr_t{0x6464FFFF}));
    EXPECT_EQ(words[4].first, 0xFD88000Fu);
    EXPECT_EQ(words[20], std::make_pair(uintptr_t{0xE7000000}, uintptr_t{0}));
    for (int i = 0; i < 19; i++) {
        // Four vertices, with the end index doubled to 8. The quad is 0, 2, 1 and 1, 2, 3, also
        // stored doubled.
        EXPECT_EQ(words[21 + 2 * i].first, 0x01004008u);
        EXPECT_EQ(words[22 + 2 * i], std::make_pair(uintptr_t{0x06000402}, uintptr_t{0x00020406}));
    }
    // The program's own material list: two-cycle, translucent surface, ended.
    EXPECT_EQ(sBeamTrailMaterialDL[1].w1, 0x00100000u);
    EXPECT_EQ(sBeamTrailMaterialDL[13].w0, 0xDF000000u);
}

TEST_F(BeamTrails, WaitingSegmentsAndUnknownWidthModesReuseTheLastOffsetWhichStartsAtZero) {
    // A rotating-width strip leaves its last offset behind.
    SpawnStrip(0, 40);
    Move063Move058Trail_UpdateAll();
    Move063Move058Trail_DrawAll(List());
    const Vtx* v = gMoveGeometry.beamTrails[0].vtx;
    // 5 * cos(0.2) is about 4.9, cut to 4 in the vertex.
    EXPECT_EQ(v[0].v.ob[2], 4) << "segment 0: half width 5 turned by 0.2";
    // Segment 1 waits: both its vertices reuse segment 0's second offset.
    EXPECT_EQ(v[2].v.ob[2], v[3].v.ob[2]);
    // After a reset, a width mode without a rule of its own starts from no offset at all.
    Move063Move058Trail_ResetPool();
    SpawnStrip(2, 40);
    // Moves segment 0 off its start, so the vertices are compared with a position that has
    // changed. An offset left from the strip above would show as a difference in z.
    for (int frame = 0; frame < 5; frame++) {
        Move063Move058Trail_UpdateAll();
    }
    NewFrame();
    Move063Move058Trail_DrawAll(List());
    v = gMoveGeometry.beamTrails[0].vtx;
    const BeamTrailSegment& s0 = gMoveGeometry.beamTrails[0].segments[0];
    EXPECT_EQ(v[0].v.ob[0], static_cast<s16>(s0.position.x));
    EXPECT_EQ(v[0].v.ob[1], static_cast<s16>(s0.position.y));
    EXPECT_EQ(v[0].v.ob[2], static_cast<s16>(s0.position.z));
    EXPECT_EQ(v[1].v.ob[2], static_cast<s16>(s0.position.z));
}

TEST_F(BeamTrails, CameraFacingWidthWithNoSidewaysDirectionStaysOnTheSegment) {
    // Flying straight at the eye: velocity x (position - eye) is zero; the width is none, never NaN.
    mCamera.view.eyePosition = {-60.0f, 20.0f, 300.0f};
    CombinerCycleArgs c{};
    Move063Move058Trail_Spawn(1, -60, 20, 0, 0, 0, 5, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0.0f, 4.0f, 20.0f, 40,
                              kBeamTestTexA, kBeamTestTexB, 0, 0, 0, 0, 0, 0, 0, 0, &c, &c);
    Move063Move058Trail_UpdateAll();
    Move063Move058Trail_DrawAll(List());
    const Vtx* v = gMoveGeometry.beamTrails[0].vtx;
    // After one update the segment is at z = 5. Both its vertices keep x = -60, so the strip has
    // no width here; dividing by the zero length would have given NaN.
    EXPECT_EQ(v[0].v.ob[0], -60);
    EXPECT_EQ(v[0].v.ob[2], 5);
    EXPECT_EQ(v[1].v.ob[0], -60);
    // A sideways flight gets its full width across the view.
    Vec3f out{};
    Vec3f vel{6, 0, 0};
    Vec3f pos{0, 20, 0};
    // The eye is still at (-60, 20, 300), so position - eye is (60, 0, -300). Crossed with the
    // velocity along x this leaves only y, and the offset is 4 long in that direction. That is why
    // the last check compares y.
    Move063Move058Trail_ComputeCameraRelativeOffset(4.0f, 0, &vel, &pos, &out);
    EXPECT_NEAR(std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z), 4.0f, 1e-4f);
    Vec3f kept = out;
    Move063Move058Trail_ComputeCameraRelativeOffset(4.0f, 2, &vel, &pos, &out);
    EXPECT_EQ(out.y, kept.y) << "any other side leaves the output";
}

} // namespace
