// The water, bubble and beam behaviours stepped one frame at a time in the entry world (size scale 1, no anchor):
// their distinctive frames as traces, and the edge cases their tables name.

#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/bubble_beam_effects.h"
#include "game/battle/effects/water_effects.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// Fixture for tests that spawn one particle by its behaviour callback, step it a frame at a time
// and compare the recorded frames with worked values. The tests share the global particle pool,
// the two frame counters in gBattleAnimQueue and the shared random sequence. The constructor
// therefore fixes the counters and the seed before each test body, and the destructor puts the
// counters back. A trace includes the frame on which the particle dies, so its last entry is the
// dead frame and the one before it is the last live frame.
class WaterBeamFx : public ::testing::Test {
protected:
    // mWorld is a member, so it is fully built before this body runs, and the counters and seed
    // written here are what the test starts with.
    WaterBeamFx() {
        // Both counters are held at a non-zero value, so a behaviour that recolours when its
        // counter reads 0 stays quiet until a test asks for it.
        gBattleAnimQueue.particleFrameMod8 = 1;
        gBattleAnimQueue.particleFrameMod16 = 1;
        // The random sequence a fresh run starts with, whatever the tests before this one drew.
        Port_GuRandomSeed(174823885);
    }
    // This body runs before mWorld is destroyed. The random seed is not put back, because the
    // constructor seeds again for the next test.
    ~WaterBeamFx() override {
        gBattleAnimQueue.particleFrameMod8 = 0;
        gBattleAnimQueue.particleFrameMod16 = 0;
    }
    // Fields of the spec that are not set here keep their SpawnSpec defaults, so a test names just
    // the parameters its behaviour depends on.
    static Particle* Spawn(ParticleCallback behaviour, s16 spawnIndex = 0, u8 b1 = 0, u8 b2 = 0, s16 p0 = 0,
                           Vec3f origin = {}) {
        SpawnSpec spec;
        spec.spawnIndex = spawnIndex;
        spec.b1 = b1;
        spec.b2 = b2;
        spec.param0 = p0;
        spec.origin = origin;
        return EffectEntryWorld::Spawn(behaviour, spec);
    }
    // One frame of every live particle, in pool order, as the pool runs them.
    static void Frame() {
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0) {
                EffectEntryWorld::Step(&gParticleSystem.particlePool[i]);
            }
        }
    }
    // Alpha is left out of both colours on purpose: a particle that merely fades must not count as
    // recoloured.
    static std::vector<u8> Colours(const Particle* p) {
        return {p->prim_r, p->prim_g, p->prim_b, p->env_r, p->env_g, p->env_b};
    }
    // The frame (1-based) on which the particle was first shown; 0 if never within the trace.
    static int FirstShown(const std::vector<ParticleFrame>& trace) {
        for (size_t i = 0; i < trace.size(); i++) {
            if (trace[i].shown) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }

    EffectEntryWorld mWorld;
};

// Each later spawn index starts 0.1 smaller and 32 fainter and shows one frame later. Index 3
// gives 0.75 - 0.3 = 0.45 and 255 - 96 = 159, is first shown on frame 5 and has a trace of 16
// frames.
TEST_F(WaterBeamFx, ProjectileOfMove25ShrinksFadesAndFollowsOneFrameApart) {
    struct Case {
        s16 spawn;
        f32 scale;
        u8 alpha;
    };
    for (const Case c : {Case{0, 0.75f, 255}, Case{1, 0.65f, 223}, Case{2, 0.55f, 191}, Case{3, 0.45f, 159}}) {
        SCOPED_TRACE(c.spawn);
        Particle* p = Spawn(BattleAnim_RunMove025AndPunchProjectile, c.spawn);
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 40);
        EXPECT_NEAR(trace[0].scale, c.scale, 1e-5f);
        EXPECT_EQ(trace[0].prim[3], c.alpha);
        // Shown on lifecycle-2 frame spawn + 1, then 10 frames of flight at 10 a frame, then detached.
        EXPECT_EQ(FirstShown(trace), c.spawn + 2);
        ASSERT_EQ(static_cast<int>(trace.size()), c.spawn + 13);
        EXPECT_FALSE(trace.back().alive);
        // The final entry is the frame that detached the particle, so the full flight distance is
        // read one entry earlier. The length of the offset is compared, not its parts, so the
        // check holds for whichever direction the projectile took: 10 frames at 10 make 100.
        const ParticleFrame& last = trace[trace.size() - 2];
        const Vec3f m = last.motionOffset;
        EXPECT_NEAR(std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z), 100.0f, 1e-3f);
    }
}

// The jet alone is stepped by hand here, twice, and its children are then counted by callback. The
// expected lifetime covers the jet's whole life from its first step, not just the part after the
// count.
TEST_F(WaterBeamFx, JetsShedRingsAndDropletsEveryFrameAndEndOnTime) {
    struct Case {
        std::string name;
        ParticleCallback jet;
        ParticleCallback ring;
        ParticleCallback droplet;
        int rings;
        int lifetime;
    };
    const std::vector<Case> cases = {
        {"move 55", BattleAnim_RunMove055Projectile, BattleAnim_CallbackStart6Desc08MetadataBurstChild,
         BattleAnim_CallbackStart6Desc0ABurstChild, 3, 34},
        {"move 56", BattleAnim_RunMove056BurstEmitter, BattleAnim_CallbackStart58Desc08MetadataBurstChild,
         BattleAnim_CallbackStart58Desc0ABurstChild, 2, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Children of the previous case may still hold slots. Emptying the pool also lets the new
        // jet's rings take slots in ascending order, which the ring check below relies on.
        EffectEntryWorld::ClearPools();
        Particle* jet = Spawn(c.jet);
        EffectEntryWorld::Step(jet);
        EffectEntryWorld::Step(jet);
        EXPECT_EQ(EffectEntryWorld::CountParticles(c.ring), c.rings);
        EXPECT_EQ(EffectEntryWorld::CountParticles(c.droplet), 4);
        // The pool is scanned from slot 0 upwards, so this list holds the rings' second byte in
        // slot order. It equals 0, 1, 2 when the rings were made in that order, and a repeated or
        // skipped value fails the comparison.
        std::vector<s16> ringB2;
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0 &&
                gParticleSystem.particlePool[i].updateCallback == c.ring) {
                ringB2.push_back(gParticleSystem.particlePool[i].byteParam2);
            }
        }
        EXPECT_EQ(ringB2, (c.rings == 3 ? std::vector<s16>{0, 1, 2} : std::vector<s16>{0, 1}));
        // Lifetime counts from where the jet stands now, so the two steps already taken are added
        // back: for move 55, 32 remaining frames and 2 make 34.
        EXPECT_EQ(EffectEntryWorld::Lifetime(jet, 60) + 2, c.lifetime);
    }
}

// The jet has to be spawned before the pool is filled, or it would get no slot itself. Its
// lifetime must match the 34 frames of the jet that could make its children, so failed child
// spawns must not shorten or prolong it.
TEST_F(WaterBeamFx, JetWithAFullPoolStillFliesAndEndsOnTime) {
    Particle* jet = Spawn(BattleAnim_RunMove055Projectile);
    // Takes slots until Particle_New hands back the no-record value, which leaves the jet nothing
    // to allocate rings or droplets from.
    while (!BattleAnim_IsNoRecord(Particle_New())) {
    }
    EXPECT_EQ(EffectEntryWorld::Lifetime(jet, 60), 34);
}

// The offset along z is the second byte times a step belonging to the behaviour: 3 for the first
// ring and 6 for the second, so byte 2 of the first gives -6.
TEST_F(WaterBeamFx, JetRingsStepBackByTheirByteParameterTwo) {
    struct Case {
        ParticleCallback ring;
        u8 b2;
        f32 z;
        f32 scale;
    };
    const std::vector<Case> cases = {
        {BattleAnim_CallbackStart6Desc08MetadataBurstChild, 0, 0.0f, 0.2f},
        {BattleAnim_CallbackStart6Desc08MetadataBurstChild, 1, -3.0f, 0.2f},
        {BattleAnim_CallbackStart6Desc08MetadataBurstChild, 2, -6.0f, 0.2f},
        {BattleAnim_CallbackStart58Desc08MetadataBurstChild, 0, 0.0f, 0.6f},
        {BattleAnim_CallbackStart58Desc08MetadataBurstChild, 1, -6.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "b2 " << int(c.b2) << " scale " << c.scale);
        Particle* p = Spawn(c.ring, 0, 0, c.b2);
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 10);
        EXPECT_NEAR(trace[0].positionOffset.z, c.z, 1e-4f);
        // The fade steps are 168, 136 and then 128, since a full third step would pass the target.
        // With the set-up frame before them and the detaching frame after, that makes five
        // entries.
        EXPECT_EQ(trace[0].prim[3], 200);
        // Alpha 200 -> 128 by 32 takes three frames, then it detaches.
        EXPECT_EQ(trace.size(), 5u);
        EXPECT_FALSE(trace.back().alive);
    }
}

// The four behaviours differ in starting scale and in how their step slows down, while the length
// of life, the fade and the texture frames must be the same for all of them.
TEST_F(WaterBeamFx, SpraysShareOneShapeWithTheirOwnSizesAndSpeeds) {
    struct Case {
        std::string name;
        ParticleCallback behaviour;
        f32 scale, step, stepTarget, stepSpeed;
    };
    const std::vector<Case> cases = {
        {"move 55 hit", BattleAnim_RunMove055HitEffect, 0.6f, 3.0f, 1.5f, 0.4f},
        {"large spark", BattleAnim_RunStrongOutwardMovingLargeHitSpark, 1.35f, 5.5f, 3.4f, 1.0f},
        {"cold air", BattleAnim_RunMove059HitUpwardColdAir, 1.0f, 4.0f, 2.5f, 0.75f},
        {"weak beam", BattleAnim_RunWeakBeamHitEffect, 0.8f, 3.0f, 1.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle* p = Spawn(c.behaviour, 0, 0);
        std::vector<f32> steps;
        std::vector<ParticleFrame> trace;
        // The step size is read from the particle after each step and kept beside the trace, so
        // both lists have the same indices. The limit of 30 stops the loop if a particle fails to
        // end.
        for (int f = 0; f < 30 && p->allocated != 0; f++) {
            trace.push_back(EffectEntryWorld::Step(p));
            steps.push_back(p->stepMagnitude);
        }
        EXPECT_NEAR(trace[0].scale, c.scale, 1e-5f);
        // The last entry is skipped because it was read after the particle had ended. For the move
        // 55 hit the step runs 2.6, 2.2, 1.8 and then 1.5, where the target stops it instead of
        // letting it reach 1.4.
        for (size_t f = 0; f + 1 < steps.size(); f++) {
            EXPECT_NEAR(steps[f], std::max(c.stepTarget, c.step - c.stepSpeed * (f + 1)), 1e-4f) << "frame " << f;
        }
        // Frames 0-7 two frames each, then the end: 19 frames in all; alpha 255 -> 32 by 22.
        EXPECT_EQ(trace.size(), 19u);
        // Index 17 is the last live frame. Ten steps of 22 leave alpha at 35, and the eleventh
        // stops at 32 instead of going on to 13.
        EXPECT_EQ(trace[17].prim[3], 32);
        EXPECT_EQ(trace[17].textureFrame, 7);
    }
}

// Move 60's flickering sparks recolour only on every sixteenth frame, whatever the eighth-frame counter says.
TEST_F(WaterBeamFx, WeakBeamRecoloursEveryFrameOrOnlyOnEveryEighth) {
    // Counts how many of 12 steps change the colours while both counters are held at the given
    // values. They are written again before each step so that the count depends on nothing else.
    auto changes = [](ParticleCallback behaviour, u8 b1, s32 mod8, s32 mod16) {
        Particle* p = Spawn(behaviour, 0, b1);
        // The set-up step runs outside the count, so the colours it gives the particle are not
        // taken for a change.
        EffectEntryWorld::Step(p);
        int changed = 0;
        for (int f = 0; f < 12; f++) {
            const std::vector<u8> before = Colours(p);
            gBattleAnimQueue.particleFrameMod8 = mod8;
            gBattleAnimQueue.particleFrameMod16 = mod16;
            EffectEntryWorld::Step(p);
            changed += Colours(p) != before ? 1 : 0;
        }
        // Back to the constructor's values, so that the set-up step of the next call runs under
        // the same counters as this one did.
        gBattleAnimQueue.particleFrameMod8 = 1;
        gBattleAnimQueue.particleFrameMod16 = 1;
        return changed;
    };
    // With a first byte of 1 the spark follows the eighth-frame counter: no change at 3, some at
    // 0. With 0 or 2 it recolours while that counter stands at 3. The bound of 6 asks for changes
    // on more than half of the 12 steps, not on all of them.
    EXPECT_EQ(changes(BattleAnim_RunWeakBeamHitEffect, 1, 3, 1), 0);
    EXPECT_GT(changes(BattleAnim_RunWeakBeamHitEffect, 1, 0, 1), 0);
    EXPECT_GT(changes(BattleAnim_RunWeakBeamHitEffect, 2, 3, 1), 6);
    EXPECT_GT(changes(BattleAnim_RunWeakBeamHitEffect, 0, 3, 1), 6);
    // The counters are set against each other here: eighth-frame 0 with sixteenth-frame 8 must
    // change nothing, and 3 with 0 must recolour.
    EXPECT_EQ(changes(BattleAnim_RunMove060HitSparkFlicker, 0, 0, 8), 0);
    EXPECT_GT(changes(BattleAnim_RunMove060HitSparkFlicker, 0, 3, 0), 6);
}

// The same behaviour is run from two heights so that each of its two endings is seen: the frame
// count for the high drop and the floor at y = 0 for the low one.
TEST_F(WaterBeamFx, ProjectileHitDropEndsAsSoonAsItIsBelowTheFloor) {
    Particle* high = Spawn(BattleAnim_RunMove056Move055ProjectileHit, 0, 76, 0, 0, {0.0f, 1000.0f, 0.0f});
    EXPECT_EQ(EffectEntryWorld::Lifetime(high, 40), 18);

    Particle* low = Spawn(BattleAnim_RunMove056Move055ProjectileHit, 0, 76, 0, 0, {0.0f, 2.0f, 0.0f});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(low, 40);
    const auto below = std::find_if(trace.begin(), trace.end(), [](const ParticleFrame& f) { return f.world.y < 0; });
    // Without this check a drop that never went below 0 would leave the iterator at the end, and
    // the distance below would be meaningless.
    ASSERT_NE(below, trace.end());
    // Freed on the frame after the one that took it below 0, before its 16 frames are up.
    EXPECT_EQ(trace.end() - below, 2);
    EXPECT_LT(trace.size(), 18u);
}

// Both splashes must follow one timetable and end on the same grey-green in both colours, so one
// set of expectations serves the two.
TEST_F(WaterBeamFx, ColourShiftingSplashesGrowThenFadeToTheirColours) {
    for (ParticleCallback splash : {BattleAnim_RunMove056ColorShiftFade, BattleAnim_RunMove055EmitterColoration}) {
        Particle* p = Spawn(splash, 0, 76, 0);
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 80);
        // 24 frames of set-up and green, 17 of fading alpha 200 by 12, one to end.
        ASSERT_EQ(trace.size(), 43u);
        // Index 24 is the 25th frame, the one that has just entered lifecycle 3 with the green at
        // its peak of 200.
        EXPECT_EQ(trace[24].env[1], 200);
        EXPECT_EQ(trace[24].lifecycle, 3);
        // Sixteen fade steps of 12 take alpha 200 down to 8 and the seventeenth stops at 0, on
        // index 41. Index 42 is the frame on which the particle ends.
        const ParticleFrame& last = trace[41];
        EXPECT_EQ(last.prim[3], 0);
        EXPECT_EQ((std::vector<u8>{last.prim[0], last.prim[1], last.prim[2], last.env[0], last.env[1], last.env[2]}),
                  (std::vector<u8>{120, 150, 150, 120, 150, 150}));
    }
    // The move 56 splash grows ever slower once its growth speed eases to 0.008.
    Particle* p = Spawn(BattleAnim_RunMove056ColorShiftFade, 0, 76);
    // Used for its stepping alone: 25 frames bring the particle to the start of lifecycle 3, still
    // alive, and the 12 steps after it give the growth speed time to ease to its target.
    EffectEntryWorld::Trace(p, 25);
    for (int f = 0; f < 12; f++) {
        EffectEntryWorld::Step(p);
    }
    EXPECT_NEAR(p->stepMagnitude, 0.008f, 1e-6f);
}

// The word parameter is the particle's whole life in frames, counting the one that detaches it, so
// 70 gives a trace of 70 with 69 live frames.
TEST_F(WaterBeamFx, PulsingEmanatorThrobsAndIsDetachedWhenItsCountRunsOut) {
    for (s16 p0 : {70, 110, 13}) {
        SCOPED_TRACE(p0);
        Particle* p = Spawn(BattleAnim_RunPulsingBeamEmanator, 0, 13, 1, p0);
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 200);
        ASSERT_EQ(static_cast<int>(trace.size()), p0);
        EXPECT_FALSE(trace.back().alive);
        EXPECT_EQ(trace[0].textureFrame, 1);
        // The starting values lie outside the range of the throb, so the first frame replaces them
        // both.
        f32 lo = 10.0f, hi = 0.0f;
        // The dead frame is left out. A count of 13 leaves twelve live frames, enough for the
        // scale to reach both 0.7 and 0.2.
        for (size_t i = 0; i + 1 < trace.size(); i++) {
            lo = std::min(lo, trace[i].scale);
            hi = std::max(hi, trace[i].scale);
        }
        EXPECT_NEAR(hi, 0.7f, 1e-5f);
        if (p0 > 12) {
            EXPECT_NEAR(lo, 0.2f, 1e-5f);
        }
    }
}

TEST_F(WaterBeamFx, BeamSparksGrowShrinkAndDetach) {
    Particle* strong = Spawn(BattleAnim_RunStrongBeamHitEffect, 0, 44);
    // Index 0 is the set-up frame, 1 to 3 grow, 4 to 8 shrink and 9 is the detached frame. Alpha
    // falls during the shrinking, so it stands at 95 when the scale reaches 0.
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(strong, 40);
    EXPECT_EQ(trace[0].scale, 2.0f);
    EXPECT_NEAR(trace[0].positionOffset.z, -10.0f, 1e-4f);
    EXPECT_EQ(trace[0].textureFrame, 1);
    // 2 -> 5 in three frames, 5 -> 0 in five (alpha falling by 32 a frame on the way), then detached.
    EXPECT_EQ(trace[3].scale, 5.0f);
    EXPECT_EQ(trace[8].scale, 0.0f);
    EXPECT_EQ(trace[8].prim[3], 255 - 5 * 32);
    EXPECT_EQ(trace.size(), 10u);

    // Move 62: nine sparks at tenths of a turn, each spinning its own way.
    for (s16 spawn = 0; spawn < 9; spawn++) {
        Particle* p = Spawn(BattleAnim_RunMove062HitSpark, spawn);
        EffectEntryWorld::Step(p);
        // The first step has already turned the spark once, so one rotation step is taken off to
        // get back to its base angle. The division drops the fraction, giving 6553 for spawn 1,
        // and the cast wraps half a turn, spawn 5, to -32768.
        EXPECT_EQ(static_cast<s16>(p->rotation.z - p->rotationStep.z), static_cast<s16>(spawn * 0x10000 / 10));
        EXPECT_GE(std::abs(p->rotationStep.z), 1024);
        // The trace starts on the spark's second frame, hence the 1 added to reach its own frame
        // number. Spawn 3 shows on frame 7, and spawn 0 on frame 2, because the wait is at least
        // one frame.
        EXPECT_EQ(FirstShown(EffectEntryWorld::Trace(p, 30)) + 1, std::max(2 * spawn, 1) + 1);
    }
}

TEST_F(WaterBeamFx, Move161SparksBurstFromTheCornersOfATriangle) {
    struct Case {
        u8 b2;
        Vec3f offset;
    };
    // Bytes 0 to 2 choose the corners. Byte 3 names none and leaves the spark at (0, 0, 5), which
    // is the mean of the three corners.
    for (const Case& c : {Case{0, {0, 10, 5}}, Case{1, {0, -5, 15}}, Case{2, {0, -5, -5}}, Case{3, {0, 0, 5}}}) {
        SCOPED_TRACE(int(c.b2));
        Particle* p = Spawn(BattleAnim_RunMove161HitSpark, 2, 74, c.b2);
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 40);
        EXPECT_NEAR(trace[0].positionOffset.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(trace[0].positionOffset.y, c.offset.y, 1e-4f);
        EXPECT_NEAR(trace[0].positionOffset.z, c.offset.z, 1e-4f);
        // Spawn index 2 waits two frames, so the spark is first seen on the third.
        EXPECT_EQ(FirstShown(trace), 3);
        EXPECT_EQ(trace[0].prim[0], PairPrim(74)[0]);
        EXPECT_FALSE(trace.back().alive);
    }
}

// A list value of 0 in the table means the behaviour leaves the particle in the list it was
// spawned with. The other cases must have moved it by the end of their first step.
TEST_F(WaterBeamFx, BubblesStaggerAndTheFanOnesSurviveTheOrdinaryCleanUp) {
    struct Case {
        std::string name;
        ParticleCallback behaviour;
        u8 list;
    };
    const std::vector<Case> cases = {
        {"move 145", BattleAnim_RunMove145Bubbles, BATTLE_ANIM_LIST_KEPT_BY_MODE1},
        {"move 61 fast", BattleAnim_RunMove061BubblesFast, BATTLE_ANIM_LIST_KEPT_BY_MODE1},
        {"move 61 slow", BattleAnim_RunMove061BubblesSlow, 0},
        {"cold breath", BattleAnim_Move058ParticleUpdateA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle* p = Spawn(c.behaviour, 3, 19);
        // Read before any step, so this is the list Spawn gives. It is the expected value for the
        // behaviours that do not move their particle.
        const u8 before = p->effectList;
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 200);
        // A stagger of 2 x 3 ends on the sixth lifecycle-2 frame.
        EXPECT_EQ(FirstShown(trace), 7);
        EXPECT_FALSE(trace.back().alive);
        // A second particle without stagger is used, because the first has already run to its end.
        Particle* q = Spawn(c.behaviour, 0);
        EffectEntryWorld::Step(q);
        EXPECT_EQ(q->effectList, c.list == 0 ? before : c.list);
    }
}

// A bubble of spawn 5 stays hidden longer than one of spawn 0. If it drew a lifetime on each
// hidden frame, its sequence would be further along by the time it showed, and the next numbers
// would differ.
TEST_F(WaterBeamFx, BubblesDrawTheirLifetimeOnceWhateverTheirStagger) {
    // The draws a bubble makes up to the frame it shows, as the next number of the shared sequence tells them.
    auto nextDrawAfterShowing = [](ParticleCallback behaviour, s16 spawn) {
        // Both runs start from the same point of the sequence, without which their next numbers
        // could not be compared.
        GuRandom::Reset();
        Particle* p = Spawn(behaviour, spawn);
        EffectEntryWorld::Step(p);
        // The test for a live particle ends the loop if the bubble dies without ever being shown.
        while (p->allocated != 0 && !Particle_IsRenderingEnabled(p)) {
            EffectEntryWorld::Step(p);
        }
        EffectEntryWorld::ClearPools();
        const int next = guRandom();
        EXPECT_NE(guRandom(), next); // the sequence moves, so equal next numbers mean equal draws
        return next;
    };
    for (ParticleCallback behaviour :
         {BattleAnim_RunMove061BubblesSlow, BattleAnim_RunMove061BubblesFast, BattleAnim_RunMove145Bubbles}) {
        EXPECT_EQ(nextDrawAfterShowing(behaviour, 5), nextDrawAfterShowing(behaviour, 0));
    }
    GuRandom::Reset();
}

// The sixteen spawns start a sixteenth of a turn apart, 4096 each. The casts are needed because
// the angles are signed 16-bit: spawn 8 is stored as -32768, and 0xC000 as -16384.
TEST_F(WaterBeamFx, SpinBounceBubblesTurnBackThenRiseOrSink) {
    for (s16 spawn = 0; spawn < 16; spawn++) {
        Particle* p = Spawn(BattleAnim_CallbackEnd34And53Desc45SpinBounceFade, spawn);
        EffectEntryWorld::Step(p);
        EXPECT_EQ(p->rotation.x, static_cast<s16>(spawn * 4096));
        EXPECT_EQ(p->rotationTarget.y, static_cast<s16>(-0x8000));
        s16 yawTarget = 0;
        while (p->allocated != 0 && p->lifecycle == 2) {
            // The target is saved before each step, since the step that enters lifecycle 3 may
            // write new targets. After the loop this holds the yaw target of the last lifecycle-2
            // frame.
            yawTarget = p->rotationTarget.y;
            EffectEntryWorld::Step(p);
        }
        // This also catches a bubble that was freed before it reached its second stage, which
        // would end the loop as well.
        ASSERT_EQ(p->lifecycle, 3);
        // The yaw at the change of stage decides the pitch: short of the saved target it heads for
        // a quarter turn, otherwise for three quarters.
        EXPECT_EQ(p->rotationTarget.x, static_cast<s16>(p->rotation.y < yawTarget ? 0x4000 : 0xC000));
        // The limit given to Lifetime is 200, so a smaller result means that the bubble ended by
        // itself.
        EXPECT_LT(EffectEntryWorld::Lifetime(p, 200), 200);
    }
}

TEST_F(WaterBeamFx, Move57SprayRisesAndCirclesOutward) {
    Particle* p = Spawn(BattleAnim_RunMove057HitSpark, 2, 51);
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    EXPECT_EQ(FirstShown(trace), 3);
    // Hidden, it stays put; shown, it climbs by its motion step every frame.
    EXPECT_EQ(trace[1].motionOffset.y, 0.0f);
    EXPECT_GT(trace[10].motionOffset.y, trace[5].motionOffset.y);
    // Ten frames of count, frames 0-3 one a frame, detached.
    EXPECT_EQ(trace.size(), 18u);
}

TEST_F(WaterBeamFx, UnusedRotatingSparkPastItsVariantsFliesStraight) {
    Particle* straight = Spawn(BattleAnim_CallbackUnusedRotatingSpark, 0, 0, 4);
    Particle* turning = Spawn(BattleAnim_CallbackUnusedRotatingSpark, 0, 0, 0);
    EffectEntryWorld::Step(straight);
    EffectEntryWorld::Step(turning);
    // Copied after the first step, so the rotation that set-up gives is the baseline and not
    // mistaken for turning.
    const Vec3s start = straight->rotation;
    EXPECT_EQ(straight->scratchA, 0);
    EXPECT_EQ(straight->scratchB, 0);
    for (int f = 0; f < 10; f++) {
        EffectEntryWorld::Step(straight);
        EffectEntryWorld::Step(turning);
    }
    // Ten more steps must leave x and z as they were. The twin with a second byte of 0 ran for the
    // same number of steps and has to show a turn in z, so the test can tell the two apart.
    EXPECT_EQ(straight->rotation.x, start.x);
    EXPECT_EQ(straight->rotation.z, start.z);
    EXPECT_EQ(straight->phase, 2);
    EXPECT_NE(turning->rotation.z, 0);
}

} // namespace
