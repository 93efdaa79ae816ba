/*
 * Checks one family of effects at three levels. The entry tests run entry functions in a fake
 * world and compare the emitters they request with tables; the behaviour tests spawn single
 * particles, step them by hand and check their fields, visibility and lifetime; the booted test
 * plays the entries in a real battle loop and asks that the behaviours produce particles.
 * Particles live in the global gParticleSystem rather than in the test, so tests that spawn
 * several groups clear the pools between them.
 */
#include "fakes/EffectEntryBoot.h"
#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/spin_scatter_effects.h"
#include "game/battle/effects/start_effects.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;
using EffectEntryTesting::EmitterRow;

using SpinScatterStartEntries = ::testing::Test;

// The rows of the family's own behaviours (and the hit-spark behaviours its entries name), in request order.
std::vector<EmitterRow> SpinFamilyRows(const std::vector<EmitterRow>& rows) {
    // Tints and other emitters outside this set are dropped before the comparison, so the tables
    // below say nothing about them. A behaviour added to one of the tables has to be added here
    // too, or its rows are filtered out and the case fails.
    static const std::set<ParticleCallback> kSpinFamily = {
        BattleAnim_CallbackOrphanDescriptor2BSpinFade,
        BattleAnim_CallbackOrphanDescriptor2EScatterFade,
        BattleAnim_RunMove080LingeringHitEffect,
        BattleAnim_RunSlowFallingHitEffect,
        BattleAnim_Move163GrowFade,
        BattleAnim_RunMove163MoveWhiteMove148Overlay,
        BattleAnim_CallbackStartEffect137RiseFade,
        BattleAnim_CallbackStart139Desc42FallingScaleFade,
        BattleAnim_RunSparkleHit,
        BattleAnim_CallbackStart141Desc1CGridRiseFade,
        BattleAnim_CallbackStart135ExpandingMove148Fade,
        BattleAnim_CallbackStart135Desc1CRisingScaleFade,
        BattleAnim_Move153OrbitSwirl,
        BattleAnim_Move153BurstEmitter,
    };
    std::vector<EmitterRow> out;
    // copy_if keeps the relative order, so the filtered rows can still be compared position by
    // position.
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [](const EmitterRow& r) { return kSpinFamily.count(r.behaviour) != 0; });
    return out;
}

// Takes its arguments in the field order of EmitterRow itself, so a row reads from left to right
// as the struct does.
EmitterRow SpinRow(s16 delay, s16 interval, s8 repeats, ParticleCallback cb, int desc, s16 p0, s16 count, u8 mode,
                   u8 b0, u8 b1, u8 b2) {
    return {delay, interval, repeats, cb, desc, p0, count, mode, b0, b1, b2};
}

// Rows shared by start effects 133 and 134. The identical pairs are deliberate: the entry has to
// request the emitter twice, and a single request would fail. The last argument, b2, is the orbit
// variant, going from 1 through 2 to 3 as the delays grow from 0 through 24 to 30. `shift` moves
// the whole group in time.
std::vector<EmitterRow> SpinOrbits134(s16 shift) {
    const auto orbit = BattleAnim_Move153OrbitSwirl;
    return {SpinRow(shift, 4, 5, orbit, 68, 0, 4, 9, 0, 60, 1), SpinRow(shift, 4, 5, orbit, 68, 0, 4, 9, 0, 60, 1),
            SpinRow(static_cast<s16>(24 + shift), 1, 4, orbit, 68, 0, 8, 9, 0, 60, 2),
            SpinRow(static_cast<s16>(30 + shift), 1, 8, orbit, 68, 0, 8, 9, 0, 60, 3),
            SpinRow(static_cast<s16>(30 + shift), 1, 8, orbit, 68, 0, 8, 9, 0, 60, 3)};
}

// The flash used alone by start effect 135 with shift 0 and as the tail of start effect 133 with
// shift 80. Three single flashes share everything but the descriptor; the fourth row makes rings
// of 16 sparks, four times over.
std::vector<EmitterRow> SpinFlash135(s16 shift) {
    const auto flash = BattleAnim_CallbackStart135ExpandingMove148Fade;
    return {SpinRow(shift, 0, 1, flash, 34, 8, 1, 2, 0, 60, 0), SpinRow(shift, 0, 1, flash, 36, 8, 1, 2, 0, 60, 0),
            SpinRow(shift, 0, 1, flash, 24, 8, 1, 2, 0, 60, 0),
            SpinRow(shift, 1, 4, BattleAnim_CallbackStart135Desc1CRisingScaleFade, 29, 5, 16, 7, 0, 54, 0)};
}

TEST_F(SpinScatterStartEntries, EmittersAsTheirTablesWriteThem) {
    EffectEntryWorld w;
    const auto spiral = BattleAnim_CallbackOrphanDescriptor2BSpinFade;
    const auto scatter = BattleAnim_CallbackOrphanDescriptor2EScatterFade;
    const auto feather = BattleAnim_RunSlowFallingHitEffect;
    const auto burst = BattleAnim_Move153BurstEmitter;
    const auto orbit = BattleAnim_Move153OrbitSwirl;
    // Start effect 133 is built from three parts in request order: the five orbit rows, a burst at
    // 40 and the four flash rows moved to 80, ten rows in all.
    std::vector<EmitterRow> start133 = SpinOrbits134(0);
    start133.push_back(SpinRow(40, 0, 1, burst, 57, 24, 1, 2, 0, 60, 0));
    for (const EmitterRow& r : SpinFlash135(80)) {
        start133.push_back(r);
    }
    // The same orbits as 133, but the burst comes at 45 with p0 26 instead of at 40 with 24, and
    // no flash follows.
    std::vector<EmitterRow> start134 = SpinOrbits134(0);
    start134.push_back(SpinRow(45, 0, 1, burst, 57, 26, 1, 2, 0, 60, 0));
    // Start effects 137 and 138 are both held to this one list, so a change meant for just one of
    // them needs a list of its own.
    const std::vector<EmitterRow> risePair = {
        SpinRow(0, 1, 30, BattleAnim_CallbackStartEffect137RiseFade, 35, 16, 1, 30, 0, 59, 0),
        SpinRow(0, 1, 30, BattleAnim_CallbackStart139Desc42FallingScaleFade, 67, 16, 2, 30, 0, 59, 0)};
    // The five sparkle repeats start at 11 with an interval of 1, which puts the last at 15, just
    // before the grid at 16. The grid's count of 64 gives spawn indexes 0 to 63, eight rows of
    // eight.
    const std::vector<EmitterRow> gridRise = {
        SpinRow(11, 1, 5, BattleAnim_RunSparkleHit, 67, 0, 5, 30, 0, 59, 8),
        SpinRow(16, 0, 1, BattleAnim_CallbackStart141Desc1CGridRiseFade, 29, 0, 64, 30, 0, 8, 0)};
    struct Case {
        const char* name;
        void (*entry)();
        std::vector<EmitterRow> rows;
    };
    const Case cases[] = {
        {"2B and 2E",
         BattleAnim_OrphanDescriptor2BAnd2EEmitterSequence,
         {SpinRow(0, 0, 1, spiral, 44, 0, 16, 10, 0, 0, 0), SpinRow(2, 0, 1, spiral, 44, 0, 16, 10, 0, 0, 0),
          SpinRow(4, 0, 1, spiral, 44, 0, 16, 10, 0, 0, 0), SpinRow(8, 0, 1, spiral, 44, 0, 8, 10, 0, 0, 0),
          SpinRow(58, 0, 1, scatter, 47, 0, 16, 2, 0, 0, 0), SpinRow(58, 0, 1, scatter, 47, 0, 16, 2, 0, 0, 0),
          SpinRow(58, 0, 1, scatter, 47, 0, 16, 2, 0, 0, 0), SpinRow(58, 0, 1, scatter, 47, 0, 16, 2, 0, 0, 0)}},
        {"move 80 hit",
         BattleAnim_InitializeMove080Hit,
         {SpinRow(0, 2, 20, BattleAnim_RunMove080LingeringHitEffect, 45, 0, 4, 14, 0, 0, 0)}},
        {"move 17 hit",
         BattleAnim_InitializeMove017Hit,
         {SpinRow(0, 2, 5, feather, 46, 0, 1, 14, 0, 0, 1), SpinRow(0, 4, 5, feather, 46, 0, 1, 14, 0, 0, 1)}},
        {"move 22 hit",
         BattleAnim_InitializeMove022Hit,
         {SpinRow(3, 0, 1, BattleAnim_Move163GrowFade, 43, 0, 1, 16, 9, 13, 2),
          SpinRow(3, 0, 1, BattleAnim_RunMove163MoveWhiteMove148Overlay, 66, 0, 1, 24, 0, 13, 1),
          SpinRow(0, 1, 5, feather, 44, 0, 2, 14, 0, 0, 0), SpinRow(0, 1, 5, feather, 44, 0, 2, 14, 0, 0, 0),
          SpinRow(0, 2, 15, feather, 44, 0, 1, 14, 0, 0, 0)}},
        {"start 137", BattleAnim_StartEffect137RiseFadePair, risePair},
        {"start 138", BattleAnim_StartEffect138, risePair},
        {"start 139", BattleAnim_StartEffect139SparkleGridRise, gridRise},
        {"start 140", BattleAnim_StartEffect140, gridRise},
        {"start 135", BattleAnim_Start135ExpandingMove148AndRisingScale, SpinFlash135(0)},
        {"start 134", BattleAnim_StartEffect134ModeOrbitAndMetadataBurst, start134},
        {"start 143",
         BattleAnim_StartEffect143ModeOrbitAndMetadataBurst,
         {SpinRow(0, 1, 4, orbit, 68, 0, 8, 9, 0, 60, 2), SpinRow(6, 1, 8, orbit, 68, 0, 8, 9, 0, 60, 3),
          SpinRow(6, 1, 8, orbit, 68, 0, 8, 9, 0, 60, 3), SpinRow(20, 0, 1, burst, 57, 26, 1, 2, 0, 60, 0)}},
        {"start 133", BattleAnim_Start133OrbitBurstThenStart135, start133},
        {"start 122", BattleAnim_StartEffect122GlobalAndOwnerTintFade, {}},
    };
    // The cases run one after another in the same world, so each RunEntry has to return the rows
    // of its own entry alone.
    for (const Case& c : cases) {
        EXPECT_EQ(SpinFamilyRows(w.RunEntry(c.entry)), c.rows) << c.name;
    }
    // Start effect 122 is two tints and nothing else.
    EXPECT_EQ(w.RunEntry(BattleAnim_StartEffect122GlobalAndOwnerTintFade).size(), 2u);
    // The move 80 hit goes on with the hit-spark sequence after its petals.
    EXPECT_GT(w.RunEntry(BattleAnim_InitializeMove080Hit).size(), 1u);
}

// Covers anchor mode 30 from request to particle: the entry fills an emitter slot, the slot is
// dispatched by hand, and the particle's origin is compared with the ball's aim point before and
// after the ball moves.
TEST_F(SpinScatterStartEntries, StartEffectsAroundTheBallTakeItsAimPointOnce) {
    EffectEntryWorld w;
    ActiveVorplin owner{};
    owner.vorpBall.position = Vec3f{5.0f, 7.0f, 9.0f};
    w.RunEntry(BattleAnim_StartEffect137RiseFadePair, 9, 0, &owner);
    // Slot 0 holds the entry's first request, the rise-fade emitter. The mode check below stops
    // the test if something else is there.
    BattleAnimEffectSlot* slot = &gParticleSystem.battleAnimEffectSlots[0];
    ASSERT_EQ(slot->anchorMode, 30);
    // Dispatched directly instead of through the battle loop, so the particle is made while the
    // ball is still at (5, 7, 9).
    BattleAnim_DispatchParticleEmission(slot);
    Particle* p = nullptr;
    // Dispatch gives back no pointer, so the new particle is found by its callback. Free pool
    // entries are skipped because they may still hold an old callback.
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        if (gParticleSystem.particlePool[i].allocated != 0 &&
            gParticleSystem.particlePool[i].updateCallback == slot->updateCallback) {
            p = &gParticleSystem.particlePool[i];
        }
    }
    ASSERT_NE(p, nullptr);
    Vec3f aim;
    // Worked out before the ball is moved, since the later checks compare against this saved
    // point.
    ActiveVorplin_GetVorpBallAimPoint(&owner, &aim);
    EXPECT_EQ(p->origin.x, aim.x);
    EXPECT_EQ(p->origin.y, aim.y);
    EXPECT_EQ(p->origin.z, aim.z);
    // Not followed: the ball moving on leaves the particle where it was made.
    owner.vorpBall.position = Vec3f{100.0f, 100.0f, 100.0f};
    // One update gives a following particle the chance to pick up the ball's new place; the origin
    // has to stay at the old one.
    BattleAnim_UpdateParticlePool();
    EXPECT_EQ(p->origin.x, aim.x);
    EXPECT_EQ(p->origin.y, aim.y);
}

using SpinScatterStartBehaviours = ::testing::Test;

// The variant is chosen by b2, and the set-up step leaves the radius in scratchA, the shrink in
// scratchB and the hold in countdown. The radius bounds are inclusive; variant 3 at spawn index 8
// has to give exactly 22. Variant 7 is not used by the entry tables above and stands for values
// without settings of their own.
TEST_F(SpinScatterStartBehaviours, ExplosionOrbitVariantsAndTheirSphere) {
    EffectEntryWorld w;
    struct Case {
        u8 b2;
        s16 spawn;
        s16 radiusMin, radiusMax;
        s16 shrink, hold;
    };
    const Case cases[] = {{1, 0, 20, 59, 1, 16}, {2, 0, 20, 49, 2, 10}, {3, 8, 22, 22, 2, 10}, {7, 0, 20, 39, 0, 8}};
    for (const Case& c : cases) {
        EffectEntryWorld::ClearPools();
        Particle* p = w.Spawn(BattleAnim_Move153OrbitSwirl, {.spawnIndex = c.spawn, .b1 = 60, .b2 = c.b2});
        EffectEntryWorld::Step(p);
        EXPECT_GE(p->scratchA, c.radiusMin) << int(c.b2);
        EXPECT_LE(p->scratchA, c.radiusMax) << int(c.b2);
        EXPECT_EQ(p->scratchB, c.shrink) << int(c.b2);
        EXPECT_EQ(p->countdown, c.hold) << int(c.b2);
        EXPECT_FALSE(EffectEntryWorld::FrameOf(p).shown);
        // Saved now because the check at the end compares the position with the starting radius,
        // while scratchA may change as the particle is stepped.
        const s16 radius = p->scratchA;
        // Once shown and in phase 1 it sits on the sphere of its radius, raised by 10.
        for (int i = 0; i < 2 * c.spawn + 2; i++) {
            // The number of steps grows by two for each spawn index: index 0 gets 2 and index 8
            // gets 18, enough for the later particle to have come into view.
            EffectEntryWorld::Step(p);
        }
        ASSERT_TRUE(EffectEntryWorld::FrameOf(p).shown) << int(c.b2);
        const Vec3f o = p->positionOffset;
        // Taking 10 from y moves the centre back to the origin, so what is left is the plain
        // distance. For variant 3 it has to be 22 within 0.01.
        EXPECT_NEAR(std::sqrt(o.x * o.x + (o.y - 10.0f) * (o.y - 10.0f) + o.z * o.z), radius, 0.01f) << int(c.b2);
    }
}

TEST_F(SpinScatterStartBehaviours, RisingRingSparksAreSpacedEvenlyInYaw) {
    EffectEntryWorld w;
    std::vector<s16> yaws;
    for (s16 i = 0; i < 16; i++) {
        // param1 is the number of sparks in the ring, so 16 sparks divide the full 16-bit turn of
        // 0x10000 into steps of 0x1000.
        Particle* p = w.Spawn(BattleAnim_CallbackStart135Desc1CRisingScaleFade, {.spawnIndex = i, .param1 = 16});
        EffectEntryWorld::Step(p);
        yaws.push_back(p->rotation.y);
    }
    for (size_t i = 1; i < yaws.size(); i++) {
        // The cast to u16 makes the difference wrap as angles do. From 0x7000 to 0x8000 the s16
        // value jumps from 28672 to -32768; the difference of -61440 becomes 0x1000 again.
        EXPECT_EQ(static_cast<u16>(yaws[i] - yaws[i - 1]), 0x1000u) << i;
    }
    // Spark 15 shows 14 frames after spark 0 (a wait of 0 and of 1 both end on their first frame).
    EffectEntryWorld::ClearPools();
    Particle* first = w.Spawn(BattleAnim_CallbackStart135Desc1CRisingScaleFade, {.spawnIndex = 0, .param1 = 16});
    Particle* last = w.Spawn(BattleAnim_CallbackStart135Desc1CRisingScaleFade, {.spawnIndex = 15, .param1 = 16});
    int shownFirst = 0;
    int shownLast = 0;
    for (int frame = 1; frame <= 30; frame++) {
        // Step stands first in the condition, so the particle is stepped on every frame even after
        // its first appearance has been recorded. Frames count from 1, which leaves 0 to mean not
        // shown yet.
        if (EffectEntryWorld::Step(first).shown && shownFirst == 0) {
            shownFirst = frame;
        }
        if (EffectEntryWorld::Step(last).shown && shownLast == 0) {
            shownLast = frame;
        }
    }
    EXPECT_EQ(shownLast - shownFirst, 14);
}

TEST_F(SpinScatterStartBehaviours, FeatherLifetimesByVariant) {
    EffectEntryWorld w;
    // b2 2 gets nothing of its own: its countdown ends at once, it ends the frame after, and keeps its spawn scale.
    Particle* bare = w.Spawn(BattleAnim_RunSlowFallingHitEffect, {.b2 = 2, .origin = {0, 500, 0}});
    // The limit of 10 is well above the expected 4 frames, so a particle that lives too long shows
    // up as a longer trace.
    const std::vector<EffectEntryTesting::ParticleFrame> trace = EffectEntryWorld::Trace(bare, 10);
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[1].scale, 1.0f);
    EffectEntryWorld::ClearPools();
    Particle* slow = w.Spawn(BattleAnim_RunSlowFallingHitEffect, {.b2 = 1, .origin = {0, 5000, 0}});
    // Lifetime gives a value above its limit for a particle still alive at the end, so with 200 a
    // feather that never ends breaks the upper bound of 133. The bounds leave room for a life that
    // is not fixed.
    const int life = EffectEntryWorld::Lifetime(slow, 200);
    EXPECT_GE(life, 103);
    EXPECT_LE(life, 133);
}

TEST_F(SpinScatterStartBehaviours, PetalsEndWhenTheySinkBelowTheFloor) {
    EffectEntryWorld w;
    Particle* high = w.Spawn(BattleAnim_RunMove080LingeringHitEffect, {.origin = {0, 5000, 0}});
    // A result above the limit of 60 means the petal outlived the whole run. The second petal
    // differs only in its starting height, so its early end comes from the floor and not from a
    // timer.
    EXPECT_GT(EffectEntryWorld::Lifetime(high, 60), 60);
    EffectEntryWorld::ClearPools();
    Particle* low = w.Spawn(BattleAnim_RunMove080LingeringHitEffect, {.origin = {0, -200, 0}});
    // Shown on its second frame, below the floor on its next.
    EXPECT_LE(EffectEntryWorld::Lifetime(low, 60), 4);
}

TEST_F(SpinScatterStartBehaviours, GridRiseFansOutRowByRow) {
    EffectEntryWorld w;
    struct Case {
        s16 spawn;
        s16 pitch, yaw, row;
    };
    // The row is the spawn index divided by 8 and the column is the remainder. Each row lowers the
    // pitch by 3072, and the yaw runs from -0x5000 in column 0 to 0x2000 in column 7. Index 63 is
    // row 7, column 7, with pitch 24576 - 21504 = 3072.
    const Case cases[] = {{0, 0x6000, -0x5000, 0},
                          {7, 0x6000, 0x2000, 0},
                          {8, 0x6000 - 3072, -0x5000, 1},
                          {63, static_cast<s16>(0x6000 - 3072 * 7), 0x2000, 7}};
    for (const Case& c : cases) {
        Particle* p = w.Spawn(BattleAnim_CallbackStart141Desc1CGridRiseFade, {.spawnIndex = c.spawn});
        // A single step is enough: the set-up frame writes the angles, the row number in param0
        // and the alpha.
        EffectEntryWorld::Step(p);
        EXPECT_EQ(p->rotation.x, c.pitch) << c.spawn;
        EXPECT_EQ(p->rotation.y, c.yaw) << c.spawn;
        EXPECT_EQ(p->param0, c.row) << c.spawn;
        EXPECT_EQ(p->prim_a, 200);
    }
}

class SpinScatterStartBooted : public EffectEntryTesting::BootedEffectTest {};

TEST_F(SpinScatterStartBooted, EveryEntryPlaysInABattle) {
    // Only the family's own behaviours are listed. The sparkle and the two move 163 behaviours
    // that the entries also request are left out, so this test does not ask for them.
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_CallbackStartEffect137RiseFade,
        BattleAnim_CallbackStart139Desc42FallingScaleFade,
        BattleAnim_CallbackStart141Desc1CGridRiseFade,
        BattleAnim_CallbackStart135ExpandingMove148Fade,
        BattleAnim_CallbackStart135Desc1CRisingScaleFade,
        BattleAnim_Move153OrbitSwirl,
        BattleAnim_Move153BurstEmitter,
        BattleAnim_CallbackOrphanDescriptor2BSpinFade,
        BattleAnim_CallbackOrphanDescriptor2EScatterFade,
        BattleAnim_RunMove080LingeringHitEffect,
        BattleAnim_RunSlowFallingHitEffect,
    };
    const EffectEntryTesting::BootedPlay play = PlayEntries(
        {BattleAnim_StartEffect137RiseFadePair, BattleAnim_StartEffect138,
         BattleAnim_StartEffect134ModeOrbitAndMetadataBurst, BattleAnim_StartEffect143ModeOrbitAndMetadataBurst,
         BattleAnim_StartEffect122GlobalAndOwnerTintFade, BattleAnim_StartEffect139SparkleGridRise,
         BattleAnim_StartEffect140, BattleAnim_Start135ExpandingMove148AndRisingScale,
         BattleAnim_Start133OrbitBurstThenStart135, BattleAnim_DefaultStartEffect_Draw},
        {BattleAnim_OrphanDescriptor2BAnd2EEmitterSequence, BattleAnim_InitializeMove080Hit,
         BattleAnim_InitializeMove017Hit, BattleAnim_InitializeMove022Hit},
        behaviours, 130, 30);
    // Ten entries in the first list and four in the second make 14, expected to run once each and
    // in order. Adding an entry to either list means raising the 14 here and in the loop.
    std::vector<int> all(14);
    for (int i = 0; i < 14; i++) {
        all[i] = i;
    }
    EXPECT_EQ(play.entriesRun, all);
    // mostParticles runs parallel to `behaviours`, so a failing index names the behaviour that
    // never had a particle in the pool.
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << i;
    }
}

} // namespace
