/*
 * Runs the particle behaviours of contact effects (sand, sparkles, hit sparks, smoke, powder,
 * flames and stars) in a particle pool built afresh for each test. A test fills in a particle with
 * Make and then calls Frame. The first Frame runs the behaviour's set-up, so tables of starting
 * values are checked after one call, while later calls follow motion, fading and ending through
 * the lifecycle number. Pool, palette, queued move and random source are globals, so SetUp
 * prepares them and TearDown puts them back. Loops that wait for a particle to end carry a frame
 * cap, so one that stays alive fails the test instead of hanging it.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/effects/contact_effects.h"
#include "game/runtime/memory/memory_main.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The particle pool of a battle, a palette whose pair k is colour k then k + 1 (colour c is (c, 100 + c, 200 - c)),
// and unit size scale: no owner.
class ContactEffects : public ::testing::Test {
protected:
    void SetUp() override {
        // The main pool gets mArea as its memory before the particle system is set up, so the pool
        // is ready by the time the system starts.
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        gParticleSystem.battleAnimSpawnDelay = 0;
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gParticleSystem.particleRenderContext = {1.0f, 1.0f, 1.0f};
        // The palette is a global that the loops below overwrite, so a copy is kept for TearDown
        // to put back.
        mSavedPalette = gParticlePalette;
        // Red equals the colour's own number, which is what lets PrimIsPair name a colour from one
        // channel. Colour 8, for instance, is (8, 108, 192).
        for (int c = 0; c < PARTICLE_PALETTE_COLORS; c++) {
            gParticlePalette.colors[c][0] = static_cast<u8>(c);
            gParticlePalette.colors[c][1] = static_cast<u8>(100 + c);
            gParticlePalette.colors[c][2] = static_cast<u8>(200 - c);
        }
        // Pair 8 is colour 8 with colour 9. The modulo keeps both entries inside the colour table
        // when the pair number reaches its size.
        for (int k = 0; k < PARTICLE_PALETTE_PAIRS; k++) {
            gParticlePalette.pairs[k][0] = static_cast<u8>(k % PARTICLE_PALETTE_COLORS);
            gParticlePalette.pairs[k][1] = static_cast<u8>((k + 1) % PARTICLE_PALETTE_COLORS);
        }
        GuRandom::Reset();
    }
    // The particle pointers and the memory pool are cleared here because mArea is destroyed with
    // the fixture, right after this runs; a global left set could otherwise point into freed
    // memory.
    void TearDown() override {
        gParticlePalette = mSavedPalette;
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        // The powder tests set this move number, and a value left behind would choose the powder
        // colour in a later test.
        gBattleAnimQueue.battleAnimQueuedMoveId = 0;
        BattleFaults::Reset();
        GuRandom::Reset();
    }

    // The emission parameters a test may choose, to be named in this order in a designated
    // initialiser. param1 defaults to 1, which the sand behaviours take as a count of one grain.
    struct Spawn {
        s16 spawnIndex = 0;
        s16 param0 = 0;
        s16 param1 = 1;
        u8 b1 = 0;
        u8 b2 = 0;
    };
    // Only fills the record in; the behaviour does not run until the next Frame. A test can
    // therefore still change fields such as the rotation between the two calls and have the set-up
    // see them.
    static Particle* Make(ParticleCallback behaviour, Spawn s) {
        Particle* p = Particle_New();
        p->updateCallback = behaviour;
        p->spawnIndex = s.spawnIndex;
        p->param0 = s.param0;
        p->param1 = s.param1;
        p->byteParam1 = s.b1;
        p->byteParam2 = s.b2;
        return p;
    }
    // One effect frame, as the battle runs it.
    static void Frame() {
        BattleAnim_TickEffectSlots();
        BattleAnim_UpdateParticlePool();
    }
    // The allocated check is needed because a free record may still hold the callback of the
    // particle that last used it.
    static int CountWith(ParticleCallback behaviour) {
        int n = 0;
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            n += gParticleSystem.particlePool[i].allocated != 0 &&
                         gParticleSystem.particlePool[i].updateCallback == behaviour
                     ? 1
                     : 0;
        }
        return n;
    }
    // Compares red alone, relying on the fixture's palette where red is the colour number: pair 8
    // must give prim red 8 and env red 9. This holds only for pair numbers below
    // PARTICLE_PALETTE_COLORS, since prim red wraps beyond that while the number passed in does
    // not.
    static bool PrimIsPair(const Particle* p, int pair) {
        return p->prim_r == pair && p->env_r == (pair + 1) % PARTICLE_PALETTE_COLORS;
    }

    // One mebibyte (1 << 20 bytes) that backs the main pool; it has to outlive every use of the
    // particle pool in a test.
    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
    ParticlePalette mSavedPalette{};
};

/* ---- Sand fans ---- */

struct ContactSandCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char* name;
    ParticleCallback behaviour;
    // Passed as param1. Zero stands for a burst child, which carries no count.
    s16 count;
    s16 spawnIndex;
    // Unsigned so that a yaw below zero can be written as its wrapped 16-bit value.
    u16 yaw;
};

class ContactSandFan : public ContactEffects, public ::testing::WithParamInterface<ContactSandCase> {};

// The yaw starts at an edge and goes down by spread / count for each spawn index, with count 0
// treated as 1. Small sand spreads over 0x3000, so the last of four grains is at 6144 - 3 * 3072 =
// -3072, which is 62464 as u16. The division drops the remainder: 0x4000 / 3 is 5461, which puts
// index 2 of the spreading particle at 8192 - 10922 = -2730, or 62806.
TEST_P(ContactSandFan, SpreadsItsGrainsFromTheFirstEdge) {
    const ContactSandCase c = GetParam();
    Particle* p = Make(c.behaviour, {.spawnIndex = c.spawnIndex, .param1 = c.count});
    Frame();
    EXPECT_EQ(static_cast<u16>(p->rotation.y), c.yaw);
    EXPECT_EQ(p->lifecycle, 2);
}

// Count 1 puts the single grain at the edge; count 0 is a burst child's (it carries no count) and is one grain too.
INSTANTIATE_TEST_SUITE_P(
    Grains, ContactSandFan,
    ::testing::Values(
        ContactSandCase{"SmallOne", BattleAnim_RunSmallSand, 1, 0, 6144},
        ContactSandCase{"SmallBurstChild", BattleAnim_RunSmallSand, 0, 0, 6144},
        ContactSandCase{"SmallLastOfFour", BattleAnim_RunSmallSand, 4, 3, static_cast<u16>(6144 - 3 * 3072)},
        ContactSandCase{"LargeOne", BattleAnim_RunLargeSand, 1, 0, 6144},
        ContactSandCase{"LargeBurstChild", BattleAnim_RunLargeSand, 0, 2, static_cast<u16>(6144 - 2 * 0x3000)},
        ContactSandCase{"Move28SecondOfTwo", BattleAnim_Move028ParticleUpdate, 2, 1, 0},
        ContactSandCase{"Move28BurstChild", BattleAnim_Move028ParticleUpdate, 0, 0, 2048},
        ContactSandCase{"SpreadingBurstChild", BattleAnim_CallbackSpreadingParticle, 0, 1,
                        static_cast<u16>(8192 - 0x4000)},
        ContactSandCase{"SpreadingOddCount", BattleAnim_CallbackSpreadingParticle, 3, 2,
                        static_cast<u16>(8192 - 2 * (0x4000 / 3))}),
    [](const ::testing::TestParamInfo<ContactSandCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Follows one grain from set-up to release, counting frames across both the rising stage and the
// fade, so the last expectation covers its whole life after the set-up frame.
TEST_F(ContactEffects, SandRisesByItsRateAndFadesAfterItsFrames) {
    Particle* p = Make(BattleAnim_RunSmallSand, {.b1 = 3});
    Frame();
    // The rate is drawn at random during set-up, so it is read back once and every later frame is
    // compared with that value.
    const f32 rise = p->motionTarget.y;
    ASSERT_GE(rise, 0.25f);
    ASSERT_LT(rise, 0.75f);
    EXPECT_TRUE(PrimIsPair(p, 3));
    EXPECT_EQ(p->prim_a, 180);
    int frames = 0;
    while (p->lifecycle == 2 && frames < 100) {
        const f32 y = p->positionOffset.y;
        Frame();
        EXPECT_FLOAT_EQ(p->positionOffset.y - y, rise);
        frames++;
    }
    // Frames 0 to 7 every 2 frames: the start call and 16 more.
    EXPECT_EQ(frames, 17);
    // The scale grows on the same 17 frames: 0.25 + 17 * 0.025 = 0.675.
    EXPECT_NEAR(p->scale, 0.25f + 17 * 0.025f, 1e-5f);
    while (p->allocated != 0 && frames < 100) {
        Frame();
        frames++;
    }
    // Alpha 180 falling by 32 takes five whole steps to 20 and a sixth to reach 0, then one more
    // call releases the particle: 17 + 5 + 1 + 1 = 24.
    EXPECT_EQ(frames, 17 + 180 / 32 + 1 + 1);
}

/* ---- Sparkles ---- */

TEST_F(ContactEffects, SparkleFallingBelowTheFloorWhileGrowingEndsAtOnce) {
    // Variant 4 moves nothing; the fall is given by hand so the floor is crossed long before the growth ends.
    Particle* p = Make(BattleAnim_RunSparkleHit, {.b2 = 4});
    Frame();
    ASSERT_EQ(p->lifecycle, 2);
    // Starting half a unit up, with growth slowed to 0.01 a frame, the particle would need about
    // 30 frames to reach its target of 0.3. An end within 20 frames must therefore come from the
    // floor and not from finished growth.
    p->positionOffset = {0.0f, 0.5f, 0.0f};
    p->magnitudeStep = 0.02f;
    p->scaleStep = 0.01f;
    int frames = 0;
    while (p->allocated != 0 && frames < 100) {
        // The height is read before the frame because the behaviour ends on the call after the one
        // that took it below the floor. A particle that survives a frame must therefore have
        // started that frame at or above 0.
        const bool belowBefore = p->worldPosition.y < 0.0f;
        // Taken beforehand too, to show that the end came straight from stage 3, the growth,
        // without passing through the shrinking stage.
        const s16 stageBefore = p->lifecycle;
        Frame();
        frames++;
        if (p->allocated == 0) {
            EXPECT_TRUE(belowBefore);
            EXPECT_EQ(stageBefore, 3);
        } else {
            EXPECT_FALSE(belowBefore);
        }
    }
    EXPECT_EQ(p->allocated, 0);
    EXPECT_LT(frames, 20);
}

// Walks through the whole normal life: hidden stagger, growth to 0.3, then shrinking to 0 and
// release.
TEST_F(ContactEffects, SparkleGrowsShrinksAndEnds) {
    Particle* p = Make(BattleAnim_RunSparkleHit, {.spawnIndex = 1, .b2 = 4});
    Frame();
    // Held far above the floor so that falling below it cannot cut the growth or the shrinking
    // short.
    p->origin.y = 100.0f;
    // The stagger is twice the spawn index, so index 1 waits 2 frames.
    ASSERT_EQ(p->param0, 2);
    Frame(); // stagger 2 -> 1
    EXPECT_FALSE(Particle_IsRenderingEnabled(p));
    Frame();
    EXPECT_TRUE(Particle_IsRenderingEnabled(p));
    int grow = 0;
    while (p->lifecycle == 3 && grow < 50) {
        Frame();
        grow++;
    }
    EXPECT_EQ(grow, 6); // 0.3 by 0.05
    // Reaching the full size turns the target round to 0, and the same step then shrinks the
    // particle.
    EXPECT_FLOAT_EQ(p->scaleTarget, 0.0f);
    int shrink = 0;
    while (p->allocated != 0 && shrink < 50) {
        Frame();
        shrink++;
    }
    // Six or seven steps down (0.05 in floats does not land on 0 exactly), then the end stage.
    EXPECT_GE(shrink, 7);
    EXPECT_LE(shrink, 8);
}

// One row of the sparkle table: the values a particle holds after its set-up frame.
struct ContactSparkleCase {
    u8 b2;
    f32 target, scaleStep, step, scale;
    // Shows the stagger per spawn index: 4 means two frames each, 2 means one, 8 means four and 0
    // none.
    s16 param0; // of spawn index 2
};

class ContactSparkleVariants : public ContactEffects, public ::testing::WithParamInterface<ContactSparkleCase> {};

TEST_P(ContactSparkleVariants, SetUpByByteParameter2) {
    const ContactSparkleCase c = GetParam();
    Particle* p = Make(BattleAnim_RunSparkleHit, {.spawnIndex = 2, .b2 = c.b2});
    p->origin.y = 1000.0f;
    Frame();
    EXPECT_FLOAT_EQ(p->scaleTarget, c.target);
    EXPECT_FLOAT_EQ(p->scaleStep, c.scaleStep);
    EXPECT_FLOAT_EQ(p->stepMagnitude, c.step);
    EXPECT_FLOAT_EQ(p->scale, c.scale);
    EXPECT_EQ(p->param0, c.param0);
    // Holds for variant 8 as well, whose stagger is 0: the set-up frame itself does not show the
    // particle.
    EXPECT_FALSE(Particle_IsRenderingEnabled(p));
}

// The "none" rows (4, 12 and more) keep the common part: target 0.3 by 0.05, step 0, scale 0, param0 2 x spawn.
INSTANTIATE_TEST_SUITE_P(Table, ContactSparkleVariants,
                         ::testing::Values(ContactSparkleCase{0, 0.2f, 0.05f, 0.0f, 0.0f, 4},
                                           ContactSparkleCase{1, 0.3f, 0.04f, 0.0f, 0.0f, 4},
                                           ContactSparkleCase{2, 0.1f, 0.03f, 0.0f, 0.0f, 2},
                                           ContactSparkleCase{3, 0.3f, 0.05f, 0.2f, 0.1f, 8},
                                           ContactSparkleCase{5, 0.15f, 0.02f, 0.1f, 0.0f, 4},
                                           ContactSparkleCase{8, 0.1f, 0.04f, 0.4f, 0.0f, 0},
                                           ContactSparkleCase{9, 0.3f, 0.025f, 0.0f, 0.0f, 4},
                                           ContactSparkleCase{4, 0.3f, 0.05f, 0.0f, 0.0f, 4},
                                           ContactSparkleCase{12, 0.3f, 0.05f, 0.0f, 0.0f, 4},
                                           ContactSparkleCase{255, 0.3f, 0.05f, 0.0f, 0.0f, 4}));

/* ---- Tables by byte parameters ---- */

struct ContactHitSparkCase {
    u8 b2;
    f32 scale, step;
    // Also picks the check: a row with 0 compares the offset exactly, while other rows only bound
    // a random one.
    f32 maxOffset; // largest |offset| component allowed; 0: exactly none
    f32 height;    // exact height when maxOffset is 0
};

class ContactHitSparkSizes : public ContactEffects, public ::testing::WithParamInterface<ContactHitSparkCase> {};

TEST_P(ContactHitSparkSizes, SizeAndOffsetByByteParameter2) {
    const ContactHitSparkCase c = GetParam();
    // The offset is random for some rows, so several draws are taken; a single one could fall
    // within the limit by luck.
    for (int draw = 0; draw < 8; draw++) {
        Particle* p = Make(BattleAnim_RunDefaultHitSpark, {.spawnIndex = 1, .b1 = 6, .b2 = c.b2});
        Frame();
        EXPECT_FLOAT_EQ(p->scale, c.scale);
        EXPECT_FLOAT_EQ(p->stepMagnitude, c.step);
        EXPECT_TRUE(PrimIsPair(p, 6));
        // Spawn index 1 waits 4 frames; the stagger test below uses index 2 and so expects 8.
        EXPECT_EQ(p->param0, 4);
        if (c.maxOffset == 0.0f) {
            EXPECT_EQ(p->positionOffset.x, 0.0f);
            // Height is the one component that can be set without a random offset, as in variant
            // 8, which sits at -10.
            EXPECT_EQ(p->positionOffset.y, c.height);
            EXPECT_EQ(p->positionOffset.z, 0.0f);
        } else {
            EXPECT_LE(std::fabs(p->positionOffset.x), c.maxOffset);
            EXPECT_LE(std::fabs(p->positionOffset.y), c.maxOffset);
            EXPECT_LE(std::fabs(p->positionOffset.z), c.maxOffset);
        }
        // Frees the record, so the next draw's Frame does not also run this particle and the draws
        // do not pile up in the pool.
        BattleAnim_DestroyParticle(p);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactHitSparkSizes,
    ::testing::Values(ContactHitSparkCase{1, 1.0f, 0.2f, 0, 0}, ContactHitSparkCase{5, 1.0f, 0.2f, 0, 0},
                      ContactHitSparkCase{6, 1.5f, 0.4f, 0, 0}, ContactHitSparkCase{7, 1.5f, 0.4f, 0, 0},
                      ContactHitSparkCase{8, 1.5f, 0.4f, 0, -10}, ContactHitSparkCase{12, 0.75f, 0.4f, 10, 0},
                      ContactHitSparkCase{13, 1.0f, 0.0f, 30, 0}, ContactHitSparkCase{15, 1.5f, 0.3f, 10, 0},
                      ContactHitSparkCase{16, 2.0f, 0.4f, 0, 0},
                      // Other values keep scale 1 and step 0.
                      ContactHitSparkCase{0, 1.0f, 0.0f, 0, 0}, ContactHitSparkCase{2, 1.0f, 0.0f, 0, 0},
                      ContactHitSparkCase{11, 1.0f, 0.0f, 0, 0}, ContactHitSparkCase{17, 1.0f, 0.0f, 0, 0},
                      ContactHitSparkCase{255, 1.0f, 0.0f, 0, 0}));

// Records which texture frame is visible on each call, which checks the stagger, the order of the
// frames and the end together.
TEST_F(ContactEffects, HitSparkShowsItsFourFramesAfterItsStagger) {
    Particle* p = Make(BattleAnim_RunDefaultHitSpark, {.spawnIndex = 2, .b2 = 6});
    int firstShown = -1;
    std::vector<int> shownFrames;
    for (int f = 1; f <= 30 && p->allocated != 0; f++) {
        Frame();
        // The particle may have been released by the Frame just run, so it is checked again before
        // its fields are read.
        if (p->allocated != 0 && Particle_IsRenderingEnabled(p)) {
            firstShown = firstShown < 0 ? f : firstShown;
            shownFrames.push_back(p->textureFrame);
        }
    }
    // Set up on frame 1, held 8 frames, then frames 0 to 3 one a frame; it ends on the call after the last.
    EXPECT_EQ(firstShown, 9);
    // Frames 0 and 3 are each seen on two calls, the first as the spark appears and the last just
    // before the call that ends it.
    EXPECT_EQ(shownFrames, (std::vector<int>{0, 0, 1, 2, 3, 3}));
    EXPECT_EQ(p->allocated, 0);
}

struct ContactHeavyCase {
    u8 b1;
    int pair; // -1: none set
    f32 scale, step;
    s16 param0; // of spawn index 3 emitted with param0 9
};

class ContactHeavyHitVariants : public ContactEffects, public ::testing::WithParamInterface<ContactHeavyCase> {};

TEST_P(ContactHeavyHitVariants, SetUpByByteParameter1) {
    const ContactHeavyCase c = GetParam();
    // The emitted param0 of 9 differs from the 6 that index 3 gets at two frames per spawn, so a
    // variant that sets the stagger can be told from one that leaves it alone.
    Particle* p = Make(BattleAnim_RunHeavyHitSparksAndSmoke, {.spawnIndex = 3, .param0 = 9, .b1 = c.b1});
    Frame();
    if (c.pair >= 0) {
        EXPECT_TRUE(PrimIsPair(p, c.pair));
    } else {
        // Red 255 in both colours is what the particle shows when its variant applies no palette
        // pair.
        EXPECT_EQ(p->prim_r, 255);
        EXPECT_EQ(p->env_r, 255);
    }
    EXPECT_FLOAT_EQ(p->scale, c.scale);
    EXPECT_FLOAT_EQ(p->stepMagnitude, c.step);
    EXPECT_EQ(p->param0, c.param0);
    EXPECT_EQ(p->prim_a, 255);
}

INSTANTIATE_TEST_SUITE_P(Table, ContactHeavyHitVariants,
                         ::testing::Values(ContactHeavyCase{0, 0, 1.0f, 0.2f, 6}, ContactHeavyCase{3, 1, 0.5f, 0.4f, 6},
                                           ContactHeavyCase{4, 2, 0.5f, 0.4f, 6}, ContactHeavyCase{5, 3, 1.0f, 0.2f, 6},
                                           ContactHeavyCase{6, 0, 1.5f, 0.4f, 6}, ContactHeavyCase{9, 0, 1.0f, 0.2f, 6},
                                           ContactHeavyCase{11, 0, 1.0f, 0.2f, 6},
                                           // 7, 8 and 12 or more set nothing and keep the emitted param0.
                                           ContactHeavyCase{7, -1, 1.0f, 0.0f, 9},
                                           ContactHeavyCase{8, -1, 1.0f, 0.0f, 9},
                                           ContactHeavyCase{12, -1, 1.0f, 0.0f, 9},
                                           ContactHeavyCase{255, -1, 1.0f, 0.0f, 9}));

TEST_F(ContactEffects, HeavyHitStackSinksByFiveAPerSpawn) {
    for (s16 spawn = 0; spawn < 3; spawn++) {
        Particle* p = Make(BattleAnim_RunHeavyHitSparksAndSmoke, {.spawnIndex = spawn, .b1 = 11});
        Frame();
        // Index 0 stands at 30, index 1 at 25 and index 2 at 20; the sideways offset is random and
        // only bounded.
        EXPECT_FLOAT_EQ(p->positionOffset.y, 30.0f - 5.0f * spawn);
        EXPECT_LT(std::fabs(p->positionOffset.x), 10.5f);
        BattleAnim_DestroyParticle(p);
    }
}

// Four sparks run together, and the highest number of puffs alive at once is kept. Reaching four
// shows that each spark left one, provided none of them is gone before the last appears.
TEST_F(ContactEffects, EveryHeavySparkLeavesOneSmokePuff) {
    for (s16 spawn = 0; spawn < 4; spawn++) {
        Make(BattleAnim_RunHeavyHitSparksAndSmoke, {.spawnIndex = spawn, .b1 = 1});
    }
    int mostPuffs = 0;
    for (int f = 0; f < 60; f++) {
        Frame();
        const int puffs = CountWith(BattleAnim_HeavyHitBurstChild);
        // The colours are looked at only when the count rises, which is when a new puff has joined
        // the pool.
        if (puffs > mostPuffs) {
            mostPuffs = puffs;
            for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
                const Particle& s = gParticleSystem.particlePool[i];
                // A puff still at stage 1 or below has not been through its set-up, so its colours
                // are not ready to compare.
                if (s.allocated != 0 && s.updateCallback == BattleAnim_HeavyHitBurstChild && s.lifecycle > 1) {
                    EXPECT_TRUE(PrimIsPair(&s, 8));
                    EXPECT_EQ(s.prim_a, 100);
                }
            }
        }
    }
    // The sparks show 2 frames apart and each puff outlives the last spark's show.
    EXPECT_EQ(mostPuffs, 4);
    // Sixty frames are enough for sparks and puffs alike to be released, so anything still counted
    // here has failed to end.
    EXPECT_EQ(CountWith(BattleAnim_RunHeavyHitSparksAndSmoke), 0);
    EXPECT_EQ(CountWith(BattleAnim_HeavyHitBurstChild), 0);
}

TEST_F(ContactEffects, PointySparkEmitsSixteenNeedlesInThreeBursts) {
    Particle* spark = Make(BattleAnim_RunPointyMoveHitSpark, {.b1 = 4});
    std::vector<int> counts;
    // The count is taken after each frame, so position i in the list is the state after i + 1
    // frames and the list fixes the timing of the bursts as well as their sizes.
    for (int f = 0; f < 8; f++) {
        Frame();
        counts.push_back(CountWith(BattleAnim_RunPointyMoveHitSparkChild));
    }
    EXPECT_EQ(counts.back(), 16);
    // 8 at once, 4 two frames later and 4 two frames after that.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 8, 8, 12, 12, 16, 16}));
    EXPECT_EQ(spark->allocated, 0);
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        const Particle& n = gParticleSystem.particlePool[i];
        if (n.allocated != 0 && n.updateCallback == BattleAnim_RunPointyMoveHitSparkChild) {
            // A spark with byteParam1 4 hands its needles byteParam1 1, and they take pair 27; the
            // next test uses 7 and its needles get no pair.
            EXPECT_EQ(n.byteParam1, 1);
            EXPECT_TRUE(PrimIsPair(&n, 27));
        }
    }
}

TEST_F(ContactEffects, PointySparkOfAnotherColourKeepsTheDescriptorColours) {
    Particle* spark = Make(BattleAnim_RunPointyMoveHitSpark, {.b1 = 7});
    Frame();
    EXPECT_FLOAT_EQ(spark->scale, 1.0f);
    EXPECT_EQ(spark->prim_r, 255);
    for (int f = 0; f < 8; f++) {
        Frame();
    }
    int needles = 0;
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        const Particle& n = gParticleSystem.particlePool[i];
        if (n.allocated != 0 && n.updateCallback == BattleAnim_RunPointyMoveHitSparkChild) {
            // With no pair applied the needles stay at 255, so prim red and env green are enough
            // to notice a recolouring.
            EXPECT_EQ(n.prim_r, 255);
            EXPECT_EQ(n.env_g, 255);
            needles++;
        }
    }
    EXPECT_EQ(needles, 16);
}

// Shared by two suites: value is byteParam2 for the claw mark and the spawn index for the cuts.
struct ContactDirectionCase {
    u8 value;
    Vec3s added;
};

class ContactSlashDirections : public ContactEffects, public ::testing::WithParamInterface<ContactDirectionCase> {};

TEST_P(ContactSlashDirections, ClawMarkTurnsByByteParameter2) {
    const ContactDirectionCase c = GetParam();
    Particle* p = Make(BattleAnim_CallbackSharedDescriptor29ScaleAnimFade, {.spawnIndex = 1, .b2 = c.value});
    // A starting rotation other than zero shows that the table's turn is added to it and does not
    // replace it.
    p->rotation = {100, 200, 300};
    Frame();
    // The sum is cut back to 16 bits as the field is: for variant 1, 0xD000 is -12288 as s16, and
    // adding 100 gives -12188.
    EXPECT_EQ(p->rotation.x, static_cast<s16>(100 + c.added.x));
    EXPECT_EQ(p->rotation.y, static_cast<s16>(200 + c.added.y));
    EXPECT_EQ(p->rotation.z, static_cast<s16>(300 + c.added.z));
}

INSTANTIATE_TEST_SUITE_P(Table, ContactSlashDirections,
                         ::testing::Values(ContactDirectionCase{0, {0x4000, 0, 0}},
                                           ContactDirectionCase{1, {static_cast<s16>(0xD000), 0x4000, 8192}},
                                           ContactDirectionCase{2, {8192, 8192, 8192}},
                                           ContactDirectionCase{3, {static_cast<s16>(0x8000), 8192, 0x6000}},
                                           ContactDirectionCase{4, {static_cast<s16>(0xC000), 0x4000, 0x4000}},
                                           ContactDirectionCase{5, {0, 0, 0}}, ContactDirectionCase{255, {0, 0, 0}}));

class ContactCutDirections : public ContactEffects, public ::testing::WithParamInterface<ContactDirectionCase> {};

TEST_P(ContactCutDirections, CutTurnsBySpawnIndex) {
    const ContactDirectionCase c = GetParam();
    // Both cut behaviours are held to the same direction table.
    for (ParticleCallback behaviour : {BattleAnim_RunMove013HitEffect, BattleAnim_RunMove080Move075HitEffect}) {
        Particle* p = Make(behaviour, {.spawnIndex = c.value});
        Frame();
        EXPECT_EQ(p->rotation.x, c.added.x);
        EXPECT_EQ(p->rotation.y, c.added.y);
        EXPECT_EQ(p->rotation.z, c.added.z);
        BattleAnim_DestroyParticle(p);
    }
}

// Index 4 gives no turn although 3 and 5 on either side of it do; 6 and 200 show that indices past
// the last listed turn give none either.
INSTANTIATE_TEST_SUITE_P(Table, ContactCutDirections,
                         ::testing::Values(ContactDirectionCase{0, {0x5800, 0x5800, static_cast<s16>(0xA000)}},
                                           ContactDirectionCase{1, {0x6000, 0, 0x5800}},
                                           ContactDirectionCase{2, {8192, 8192, 8192}},
                                           ContactDirectionCase{3, {0x6000, 0, 0}}, ContactDirectionCase{4, {0, 0, 0}},
                                           ContactDirectionCase{5, {0x6000, 10240, 0x5800}},
                                           ContactDirectionCase{6, {0, 0, 0}}, ContactDirectionCase{200, {0, 0, 0}}));

struct ContactSmokeCase {
    u8 b1;
    int pair; // -1: none
    u8 alpha;
    f32 step;
    s32 spread; // pitch spread; yaw within 0x8000 +- spread
};

class ContactPurpleSmoke : public ContactEffects, public ::testing::WithParamInterface<ContactSmokeCase> {};

TEST_P(ContactPurpleSmoke, SetUpByByteParameter1) {
    const ContactSmokeCase c = GetParam();
    for (int draw = 0; draw < 6; draw++) {
        Particle* p = Make(BattleAnim_RunPhysicalHitPurpleSmoke, {.b1 = c.b1});
        Frame();
        if (c.pair >= 0) {
            EXPECT_TRUE(PrimIsPair(p, c.pair));
        } else {
            EXPECT_EQ(p->prim_r, 255);
            EXPECT_EQ(p->env_r, 255);
        }
        EXPECT_EQ(p->prim_a, c.alpha);
        EXPECT_FLOAT_EQ(p->stepMagnitude, c.step);
        EXPECT_LE(std::abs(static_cast<s32>(p->rotation.x)), c.spread);
        // Measures the distance from a half turn with 16-bit wrapping. A yaw of 0x8100 is stored
        // as -32512; less 0x8000 that is -65280, which wraps to 256, the true distance. Without
        // the cast, yaws just past the half turn would look almost a full turn away.
        EXPECT_LE(std::abs(static_cast<s32>(static_cast<s16>(p->rotation.y - 0x8000))), c.spread);
        BattleAnim_DestroyParticle(p);
    }
}

// Variants 5 and 255 set no colour, alpha or step, yet still face exactly 0x8000, because a spread
// of 0 leaves no room for a random turn.
INSTANTIATE_TEST_SUITE_P(Table, ContactPurpleSmoke,
                         ::testing::Values(ContactSmokeCase{0, 8, 100, 5, 8192}, ContactSmokeCase{2, 8, 100, 5, 8192},
                                           ContactSmokeCase{3, 9, 150, 3, 8192}, ContactSmokeCase{4, 5, 150, 4, 0x3000},
                                           ContactSmokeCase{5, -1, 255, 0, 0}, ContactSmokeCase{255, -1, 255, 0, 0}));

/* ---- Powder colour by move ---- */

TEST_F(ContactEffects, PowderTakesItsColourFromTheMoveShown) {
    const std::pair<s32, int> cases[] = {{28, 49},  {54, 29},  {78, 5},   {147, 5}, {79, 12},
                                         {108, 28}, {114, 30}, {123, 30}, {139, 30}};
    for (const auto& [move, pair] : cases) {
        // Must be set before Frame, since the powder chooses its colour from this global during
        // set-up.
        gBattleAnimQueue.battleAnimQueuedMoveId = move;
        Particle* p = Make(BattleAnim_PowderCloudScaleMotion, {});
        Frame();
        EXPECT_TRUE(PrimIsPair(p, pair)) << "move " << move;
        EXPECT_EQ(p->prim_a, 200);
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(ContactEffects, PowderOfAnUnlistedMoveTakesPair67) {
    gBattleAnimQueue.battleAnimQueuedMoveId = 1;
    Particle* p = Make(BattleAnim_PowderCloudScaleMotion, {});
    // The expected colours come from the palette function itself, because PrimIsPair cannot be
    // used for a pair number that reaches past the colour count.
    Particle reference{};
    ParticleGfx_RecolorPrimEnvFromPalettePair(&reference, 67);
    Frame();
    EXPECT_EQ(p->prim_r, reference.prim_r);
    EXPECT_EQ(p->env_r, reference.env_r);
    // Its own pair, not one the palette bounds it to.
    Particle last{};
    ParticleGfx_RecolorPrimEnvFromPalettePair(&last, PARTICLE_PALETTE_PAIRS - 1);
    // If 67 were cut down to the last pair, the particle and the reference would still agree; this
    // shows that the two pairs really differ.
    EXPECT_NE(std::make_pair(reference.prim_r, reference.env_r), std::make_pair(last.prim_r, last.env_r));
}

/* ---- Fist flames ---- */

class ContactFistFlames : public ContactEffects, public ::testing::WithParamInterface<ParticleCallback> {};

TEST_P(ContactFistFlames, BurnDownAndThinOutFromTheSixthFrame) {
    Particle* p = Make(GetParam(), {.spawnIndex = 1});
    std::vector<std::pair<int, int>> frameAlpha;
    u8 lastGreen = 0;
    for (int f = 0; f < 30 && p->allocated != 0; f++) {
        Frame();
        // Stages below 3 are the set-up and the stagger, so only frames of the visible burn are
        // recorded.
        if (p->allocated != 0 && p->lifecycle >= 3 && Particle_IsRenderingEnabled(p)) {
            frameAlpha.emplace_back(p->textureFrame, p->prim_a);
            // Kept while the flame is still shown, because the record is released before the loop
            // ends.
            lastGreen = p->prim_g;
        }
    }
    ASSERT_FALSE(frameAlpha.empty());
    for (const auto& [frame, alpha] : frameAlpha) {
        if (frame <= 6) {
            EXPECT_EQ(alpha, 255) << "frame " << frame;
        }
    }
    // Palette pair 23 starts green at 123: two steps of 32 once the sixth frame has shown.
    EXPECT_EQ(frameAlpha.back().second, 100);
    // Colour 23 has green 100 + 23 = 123 in the fixture's palette, and two steps of 32 leave 59.
    EXPECT_EQ(lastGreen, 123 - 64);
    EXPECT_EQ(p->allocated, 0);
}

INSTANTIATE_TEST_SUITE_P(Both, ContactFistFlames,
                         ::testing::Values(BattleAnim_Move007ParticleUpdate,
                                           BattleAnim_CallbackStart73Desc15ColorImpulseFade));

/* ---- Move 129 stars ---- */

TEST_F(ContactEffects, StarBurstMakesTwelveStarsThatSpinBothWays) {
    Particle* emitter = Make(BattleAnim_RunMove129HitEffect2, {});
    // The emitter makes its twelve stars on its first call and is released on its second.
    Frame();
    EXPECT_EQ(CountWith(BattleAnim_Move129BurstChild), 12);
    Frame();
    EXPECT_EQ(emitter->allocated, 0);
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        const Particle& s = gParticleSystem.particlePool[i];
        if (s.allocated != 0 && s.updateCallback == BattleAnim_Move129BurstChild) {
            const s32 spin = s.rotationStep.z;
            // Only the size of the spin is bounded, so a star may turn in either direction but
            // must not stand still.
            EXPECT_GE(std::abs(spin), 1024);
            EXPECT_LE(std::abs(spin), 2048);
        }
    }
    int frames = 0;
    while (CountWith(BattleAnim_Move129BurstChild) != 0 && frames < 60) {
        Frame();
        frames++;
    }
    // Stopping at the cap of 60 would mean that some stars were still alive.
    EXPECT_LT(frames, 60);
}

} // namespace
