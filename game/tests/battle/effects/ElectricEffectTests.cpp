/*
 * Checks the electric entries in two layers: which emitters an entry requests, and how single
 * particles behave once alive. The first layer runs an entry in an EffectEntryWorld and splits its
 * requests into the family's behaviours, compared field by field, and the rest, compared by delay
 * alone. The second spawns particles directly or through one emitter, steps them and reads scale,
 * alpha, rotation, offset and lifecycle. For a directly spawned particle the first step runs the
 * set-up, so whatever the set-up reads must be in place between Spawn and Step.
 */
#include "fakes/EffectEntryWorld.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/electric_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;
using EffectEntryTesting::EmitterRow;
using EffectEntryTesting::ParticleFrame;

// The family's own behaviours; every other row an entry makes is a tint or marker of the spawners.
const std::set<ParticleCallback>& ElectricBehaviours() {
    // Built once on first use and returned by reference. A behaviour missing here makes its rows
    // count as tints, so both the row list and the delay list of an entry that uses it stop
    // matching.
    static const std::set<ParticleCallback> kOwn = {
        BattleAnim_RunDeterministicRotatingBoltOfLightning,
        BattleAnim_RunRandomRotatingBoltOfLightning,
        BattleAnim_CallbackStart18And73Desc11ScatterRise,
        BattleAnim_RunMove087Move085UseEffect,
        BattleAnim_CallbackSharedDirectionalSprayFade,
        BattleAnim_CallbackSharedDesc13DirSprayScaledFade,
        BattleAnim_CallbackStart59End28DirStreamFade,
        BattleAnim_CallbackEndEffect28StreamA,
        BattleAnim_CallbackEndEffect28StreamB,
        BattleAnim_CallbackStart73Desc15ColorImpulseFade,
    };
    return kOwn;
}

// The two lists are compared separately, so the order within each is fixed but not how particle
// and tint requests interleave.
struct ElectricEntryCase {
    const char* name;
    void (*entry)();
    std::vector<EmitterRow> particles; // in request order
    std::vector<s16> tintDelays;       // delays of the other requests, in request order
};

class ElectricEntries : public ::testing::TestWithParam<ElectricEntryCase> {
protected:
    EffectEntryWorld mWorld;
};

TEST_P(ElectricEntries, RequestTheirEmittersInOrder) {
    const ElectricEntryCase& c = GetParam();
    std::vector<EmitterRow> particles;
    std::vector<s16> tints;
    for (const EmitterRow& r : mWorld.RunEntry(c.entry)) {
        if (ElectricBehaviours().count(r.behaviour) != 0) {
            particles.push_back(r);
        } else {
            tints.push_back(r.delay);
        }
    }
    EXPECT_EQ(particles, c.particles);
    EXPECT_EQ(tints, c.tintDelays);
}

constexpr auto kElectricDet = BattleAnim_RunDeterministicRotatingBoltOfLightning;
constexpr auto kElectricRand = BattleAnim_RunRandomRotatingBoltOfLightning;
constexpr auto kElectricScatter = BattleAnim_CallbackStart18And73Desc11ScatterRise;
constexpr auto kElectricSpray = BattleAnim_CallbackSharedDirectionalSprayFade;
constexpr auto kElectricScaledSpray = BattleAnim_CallbackSharedDesc13DirSprayScaledFade;
// Reading a row: {0, 3, 8, kElectricScatter, 18, 8, 4, 2, 0, 37, 0} has no delay, repeats 8 times
// at an interval of 3, uses descriptor 18 with p0 = 8, and has count 4, mode 2, anchor 0 and b1 =
// 37. Anchor 9 appears only in the Move009Use rows, which carry the anchor given by the runner;
// the other rows hold 0.
constexpr auto kElectricStream = BattleAnim_CallbackStart59End28DirStreamFade;

// Rows: {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2}. The anchor the runner gives is 9.
INSTANTIATE_TEST_SUITE_P(
    Table, ElectricEntries,
    ::testing::Values(
        // The spawn delay of 25 moves every later request, the alpha tint's 8 to 33 too.
        ElectricEntryCase{"Move087Move085Use",
                          BattleAnim_InitializeMove087Move085Use,
                          {{0, 3, 8, kElectricScatter, 18, 8, 4, 2, 0, 37, 0},
                           {25, 0, 1, BattleAnim_RunMove087Move085UseEffect, 22, 14, 1, 2, 0, 37, 0},
                           {25, 0, 1, BattleAnim_RunMove087Move085UseEffect, 23, 14, 1, 2, 0, 37, 0},
                           {33, 4, 2, kElectricDet, 16, 20, 4, 7, 0, 37, 0},
                           {33, 4, 2, kElectricRand, 16, 20, 4, 7, 0, 37, 0},
                           {33, 4, 2, kElectricScaledSpray, 20, 20, 4, 7, 0, 37, 0},
                           {33, 4, 2, kElectricSpray, 20, 20, 4, 7, 0, 37, 0}},
                          {100, 0, 33}},
        ElectricEntryCase{"Move084Move085Hit",
                          BattleAnim_InitializeMove084Move085Hit,
                          {{0, 8, 5, kElectricSpray, 19, 8, 3, 3, 0, 37, 0},
                           {0, 4, 2, kElectricDet, 16, 20, 4, 3, 0, 37, 0},
                           {0, 4, 2, kElectricRand, 16, 20, 4, 3, 0, 37, 0}},
                          {44, 48}},
        ElectricEntryCase{"Move087Hit",
                          BattleAnim_InitializeMove087Hit,
                          {{0, 8, 5, kElectricSpray, 19, 8, 3, 3, 0, 37, 0},
                           {0, 4, 2, kElectricDet, 16, 20, 4, 3, 0, 37, 0},
                           {0, 4, 2, kElectricRand, 16, 20, 4, 3, 0, 37, 0}},
                          // The alpha tint, the hit body's tint, then the hit sequence's model at its end.
                          {0, 48, 0}},
        ElectricEntryCase{"Move084Use",
                          BattleAnim_InitializeMove084Use,
                          {{0, 8, 3, kElectricStream, 21, 2, 1, 2, 0, 37, 0},
                           {0, 5, 5, kElectricStream, 20, 2, 1, 2, 0, 37, 0},
                           {35, 4, 2, kElectricScaledSpray, 20, 20, 4, 2, 0, 37, 0},
                           {35, 5, 2, kElectricSpray, 20, 20, 4, 2, 0, 37, 0},
                           {35, 6, 2, kElectricDet, 16, 20, 2, 1, 0, 37, 0},
                           {35, 4, 2, kElectricRand, 16, 20, 2, 1, 0, 37, 0}},
                          {100, 0, 43}},
        ElectricEntryCase{"EndEffect28ThreePartStream",
                          BattleAnim_EndEffect28ThreePartStream,
                          {{0, 10, 2, BattleAnim_CallbackEndEffect28StreamA, 17, 12, 1, 3, 0, 37, 0},
                           {0, 5, 3, BattleAnim_CallbackEndEffect28StreamB, 17, 12, 2, 3, 0, 37, 0},
                           {0, 8, 2, kElectricStream, 20, 12, 3, 3, 0, 37, 0}},
                          {34, 0, 48}},
        ElectricEntryCase{"Move009Use",
                          BattleAnim_InitializeMove009Use,
                          {{0, 4, 5, kElectricScatter, 18, 8, 4, 16, 9, 37, 0},
                           {0, 1, 36, BattleAnim_CallbackStart73Desc15ColorImpulseFade, 22, 0, 1, 17, 9, 0, 0}},
                          {}},
        ElectricEntryCase{"Move063HitSequence",
                          BattleAnim_InitializeMove063HitSequence,
                          {{8, 4, 2, kElectricScaledSpray, 20, 20, 4, 7, 0, 44, 0},
                           {8, 4, 2, kElectricSpray, 20, 20, 3, 7, 0, 15, 0},
                           {8, 0, 1, kElectricDet, 16, 20, 1, 7, 0, 44, 0},
                           {8, 0, 1, kElectricRand, 16, 20, 1, 7, 0, 15, 0}},
                          {}}),
    [](const ::testing::TestParamInfo<ElectricEntryCase>& caseInfo) { return std::string(caseInfo.param.name); });

class ElectricEffects : public ::testing::Test {
protected:
    EffectEntryWorld mWorld;
};

TEST_F(ElectricEffects, BoltEmitterOfFourShowsOnThreeFramesAnEighthOfATurnApart) {
    // Starts with empty pools so that the scan below finds this emitter's bolts alone.
    EffectEntryWorld::ClearPools();
    BattleAnim_RequestEmitter(0, BattleAnim_RunDeterministicRotatingBoltOfLightning, 16, 20, 4, 3, 0, 37, 0);
    std::vector<Particle*> bolts;
    // Waits up to four updates for the emitter and stops at the first frame with a bolt, so the
    // count of four also shows that all were spawned in the same frame.
    for (int f = 0; f < 4 && bolts.empty(); f++) {
        EffectEntryWorld::Update();
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0 &&
                gParticleSystem.particlePool[i].updateCallback == BattleAnim_RunDeterministicRotatingBoltOfLightning) {
                bolts.push_back(&gParticleSystem.particlePool[i]);
            }
        }
    }
    ASSERT_EQ(bolts.size(), 4u);
    // Pool position need not follow spawn order, and the checks below compare neighbours by spawn
    // index.
    std::sort(bolts.begin(), bolts.end(), [](Particle* a, Particle* b) { return a->spawnIndex < b->spawnIndex; });
    std::vector<std::vector<bool>> shown;
    for (int f = 0; f < 5; f++) {
        // Frame 0 is the spawn frame, which the search loop has already run.
        if (f > 0) {
            EffectEntryWorld::Update();
        }
        std::vector<bool> now;
        for (Particle* b : bolts) {
            now.push_back(Particle_IsRenderingEnabled(b) != 0);
        }
        shown.push_back(now);
        // An eighth of a turn between neighbours, all turning 1024 a frame from their spawn frame on.
        for (size_t k = 1; k < bolts.size(); k++) {
            // Yaw is 16 bits wide and wraps, so the difference is taken as u16; 0x2000 is 65536 /
            // 8.
            EXPECT_EQ(static_cast<u16>(bolts[k]->rotation.y - bolts[k - 1]->rotation.y), 0x2000u);
        }
        // The spawn frame already turns the bolt once, hence f + 1: 1024 at f = 0 and 5120 at f =
        // 4.
        EXPECT_EQ(static_cast<u16>(bolts[0]->rotation.y), static_cast<u16>(1024 * (f + 1)));
    }
    // Set up hidden on the spawn frame; then indices 0 and 1 together, then 2, then 3.
    const std::vector<std::vector<bool>> expected = {{false, false, false, false},
                                                     {true, true, false, false},
                                                     {true, true, true, false},
                                                     {true, true, true, true},
                                                     {true, true, true, true}};
    // Index k shows from frame max(1, k) on: index 0 cannot appear before frame 1, since the
    // set-up frame is hidden.
    EXPECT_EQ(shown, expected);
}

// The growth stage differs by behaviour because a bolt has an extra stage between set-up and
// growth, in which it waits to be shown: it grows in lifecycle 3, a spray in 2.
struct ElectricShortGrowthCase {
    const char* name;
    ParticleCallback behaviour;
    s16 param0;
    int growthStage; // the lifecycle that grows
};

class ElectricShortGrowth : public ::testing::TestWithParam<ElectricShortGrowthCase> {
protected:
    EffectEntryWorld mWorld;
};

TEST_P(ElectricShortGrowth, GrowsOneFrameThenFades) {
    const ElectricShortGrowthCase& c = GetParam();
    Particle* p = EffectEntryWorld::Spawn(c.behaviour, {.param0 = c.param0, .b1 = 37});
    std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 8);
    int grown = -1;
    for (size_t i = 0; i < trace.size(); i++) {
        // Later matches overwrite earlier ones, so grown ends as the last recorded frame still in
        // the growth stage.
        if (trace[i].lifecycle == c.growthStage) {
            grown = static_cast<int>(i);
        }
    }
    ASSERT_GE(grown, 0);
    // The frame it entered the growth stage had not grown yet: one growth step, on the next frame.
    ASSERT_GT(trace.size(), static_cast<size_t>(grown + 2));
    // With g for the index found: at g the scale is still the old one; at g + 1 it has grown, the
    // lifecycle has moved on and alpha is still 255; at g + 2 the scale holds while alpha drops. A
    // param0 of 0 behaves as 1 does, giving one step rather than none.
    const f32 before = trace[grown].scale;
    EXPECT_GT(trace[grown + 1].scale, before);
    EXPECT_EQ(trace[grown + 1].lifecycle, c.growthStage + 1);
    EXPECT_EQ(trace[grown + 1].prim[3], 255);
    EXPECT_FLOAT_EQ(trace[grown + 2].scale, trace[grown + 1].scale);
    EXPECT_LT(trace[grown + 2].prim[3], 255);
}

INSTANTIATE_TEST_SUITE_P(
    ParamZeroOrOne, ElectricShortGrowth,
    ::testing::Values(ElectricShortGrowthCase{"SprayZero", BattleAnim_CallbackSharedDirectionalSprayFade, 0, 2},
                      ElectricShortGrowthCase{"SprayOne", BattleAnim_CallbackSharedDirectionalSprayFade, 1, 2},
                      ElectricShortGrowthCase{"ScaledSprayOne", BattleAnim_CallbackSharedDesc13DirSprayScaledFade, 1,
                                              2},
                      ElectricShortGrowthCase{"BoltZero", BattleAnim_RunDeterministicRotatingBoltOfLightning, 0, 3},
                      ElectricShortGrowthCase{"BoltOne", BattleAnim_RunRandomRotatingBoltOfLightning, 1, 3}),
    [](const ::testing::TestParamInfo<ElectricShortGrowthCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(ElectricEffects, BoltGrowsToItsTargetThenFadesAndDetaches) {
    // Here param0 is the number of growth frames, and b1 picks the colour pair.
    Particle* p = EffectEntryWorld::Spawn(BattleAnim_RunDeterministicRotatingBoltOfLightning, {.param0 = 40, .b1 = 5});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 100);
    ASSERT_FALSE(trace.back().alive);
    EXPECT_FLOAT_EQ(trace.front().positionOffset.y, 15.0f);
    EXPECT_EQ(trace.front().prim[0], EffectEntryTesting::PairPrim(5)[0]);
    f32 largest = 0.0f;
    for (const ParticleFrame& f : trace) {
        largest = std::max(largest, f.scale);
    }
    // The scale peaks at 3 after its 40 growth frames. Alpha then falls through 191, 127 and 63 to
    // 0, so the whole life is 47 frames, well inside the 100 traced.
    EXPECT_FLOAT_EQ(largest, 3.0f);
    // Set-up, show, 40 frames of growth, 4 of fading (255 by 64) and the detach.
    EXPECT_EQ(trace.size(), 1u + 1u + 40u + 4u + 1u);
}

struct ElectricSideOffsetCase {
    s32 species;
    // Distance moved against the facing, at size scale 1; a species without a correction has 0.
    f32 back;
};

class ElectricSpeciesSideOffset : public ::testing::TestWithParam<ElectricSideOffsetCase> {
protected:
    EffectEntryWorld mWorld;
};

TEST_P(ElectricSpeciesSideOffset, MovesBackFromTheFacingThenFiveSideways) {
    const ElectricSideOffsetCase c = GetParam();
    // The particle keeps a plain pointer to the owner, so the owner must outlive it; the particle
    // is destroyed before this goes out of scope.
    auto owner = std::make_unique<ActiveVorplin>();
    owner->displayObject.objectType = static_cast<s16>(c.species);
    Particle* p = EffectEntryWorld::Spawn(BattleAnim_RunMove087Move085UseEffect, {});
    // Owner and size scale are set after Spawn and before Step because the set-up, which depends
    // on both, runs in the first Step.
    p->vorplin = owner.get();
    EffectEntryWorld::SetSizeScale(p, 1.0f);
    EffectEntryWorld::Step(p);
    // Facing +z (yaw 0): back is -z, the quarter turn is +x.
    EXPECT_NEAR(p->positionOffset.x, 5.0f, 1e-3f);
    // For species 6 the offset is 5 in x and -15 in z; species 1 keeps the 5 sideways with no step
    // back.
    EXPECT_NEAR(p->positionOffset.z, -c.back, 1e-3f);
    EXPECT_EQ(p->prim_r, EffectEntryTesting::PairPrim(23)[0]);
    BattleAnim_DestroyParticle(p);
}

INSTANTIATE_TEST_SUITE_P(Species, ElectricSpeciesSideOffset,
                         ::testing::Values(ElectricSideOffsetCase{6, 15}, ElectricSideOffsetCase{115, 15},
                                           ElectricSideOffsetCase{31, 10}, ElectricSideOffsetCase{34, 10},
                                           ElectricSideOffsetCase{113, 10}, ElectricSideOffsetCase{135, 10},
                                           ElectricSideOffsetCase{149, 10}, ElectricSideOffsetCase{1, 0},
                                           ElectricSideOffsetCase{150, 0}));

TEST_F(ElectricEffects, SprayFansOutOverSixteenRollsAndPointsUp) {
    std::set<s32> rolls;
    // With sixteen equally likely rolls, 200 independent draws miss one of them in about 4 of
    // 100,000 runs, so a lower count points at the roll itself and not at chance.
    for (int i = 0; i < 200; i++) {
        Particle* p = EffectEntryWorld::Spawn(BattleAnim_CallbackSharedDirectionalSprayFade, {});
        EffectEntryWorld::Step(p);
        // 0xC000 is three quarters of a turn, the same as -90 degrees about x.
        EXPECT_EQ(static_cast<u16>(p->rotation.x), 0xC000u);
        // Removes the base roll of 0xC000 and wraps to u16, so a stored 0xC800 gives 0x0800, which
        // is 1/32 of a turn.
        const u16 roll = static_cast<u16>(p->rotation.z - static_cast<s16>(0xC000));
        EXPECT_EQ(roll % 0x800, 0);
        rolls.insert(roll);
        // Each particle is freed at once, so the 200 spawns do not pile up in the pool.
        BattleAnim_DestroyParticle(p);
    }
    EXPECT_EQ(rolls.size(), 16u);
}

} // namespace
