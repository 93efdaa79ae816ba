// The biting, slime, spotlight and move-140 props: the values keyed by the slime moves, the entries that use them,
// and the models held in front of the camera, traced frame by frame.

#include "PropEffectTestWorld.h"

#include "fakes/LogCapture.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/bite_effects.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/particle_models.h"

#include <cmath>
#include <string>

namespace {

using namespace PropEffectTesting;

// Adds nothing to PropWorld; it gives these tests a suite name of their own.
class BiteEffects : public PropWorld {};

TEST_F(BiteEffects, SlimeValuesFollowTheQueuedMove) {
    struct SlimeCase {
        s16 move;
        s32 variant, tint, trail;
    };
    // Moves 51, 92 and 122 each have their own variant and tint but share trail 51. Any other move
    // in the table, including 0, falls back to variant 0, tint 16 and trail 8.
    const SlimeCase cases[] = {{51, 1, 41, 51}, {92, 2, 59, 51}, {122, 3, 54, 51},
                               {7, 0, 16, 8},   {0, 0, 16, 8},   {165, 0, 16, 8}};
    for (const SlimeCase& c : cases) {
        gBattleAnimQueue.battleAnimQueuedMoveId = c.move;
        EXPECT_EQ(BattleAnim_GetSlimeVariantIndex(), c.variant) << "move " << c.move;
        EXPECT_EQ(BattleAnim_GetMoveKeyedTintRampParam(), c.tint) << "move " << c.move;
        EXPECT_EQ(BattleAnim_GetMoveKeyedTrailVariantParam(), c.trail) << "move " << c.move;
    }
}

TEST_F(BiteEffects, SlimeBurstPlacesFourPuddlesAndColumnsByTheMove) {
    const auto puddle = BattleAnim_RunSlimePuddle;
    const auto column = BattleAnim_CallbackSharedAnimatedVerticalFade;
    // Move 92 takes the keyed values and move 10 the fallback ones, so both branches go through
    // the same burst.
    for (const s32 move : {92, 10}) {
        const u8 variant = move == 92 ? 2 : 0;
        const u8 tint = move == 92 ? 59 : 16;
        const u8 trail = move == 92 ? 51 : 8;
        // A lambda that becomes a plain function pointer cannot capture, so the tint travels
        // through a static. The pointers below are set up once, but their lambdas read the static
        // on each call and so see the second move's tint too.
        static s32 sTintColour = 0;
        sTintColour = tint;
        static void (*const rampIn)() = [] { BattleAnim_SpawnOwnerTintRampDetach(4, sTintColour, 0, 255, 16); };
        static void (*const rampOut)() = [] { BattleAnim_SpawnOwnerTintRampDetach(40, sTintColour, 255, 0, 16); };
        // The expected ramp rows come from running the spawner itself, which keeps this list right
        // if the ramp's own row layout changes.
        std::vector<EmitterRow> expected = Run(rampIn);
        for (u8 k = 0; k < 4; k++) {
            // The rows are not in order of delay: the puddles at 0, 4, 8 and 12 sit between the
            // two ramps, and the columns at 6 and 7 come last. Each puddle carries its index k and
            // the move's variant.
            expected.push_back(PropRow(static_cast<s16>(4 * k), puddle, 1, 0, 10, k, 0, variant));
        }
        const std::vector<EmitterRow> out = Run(rampOut);
        expected.insert(expected.end(), out.begin(), out.end());
        // The two columns overlap: one repeats 10 times 4 frames apart from frame 6, the other 5
        // times 8 frames apart from frame 7.
        expected.push_back(PropRow(6, column, 1, 62, 9, 0, 0, trail, 0, 10, 4));
        expected.push_back(PropRow(7, column, 1, 62, 9, 0, 0, trail, 0, 5, 8));
        EXPECT_EQ(Run(ParticleEffect_PaletteMultiBurst, move), expected) << "move " << move;
    }
    // The last byte is 3, the slime variant of move 122.
    EXPECT_EQ(Run(BattleAnim_InitializeSlimeMove, 122),
              (std::vector<EmitterRow>{PropRow(0, BattleAnim_Move124ModelAnimFinish, 1, 0, 17, kAnchor, 0, 3)}));
}

TEST_F(BiteEffects, SlimePuddleFadesAfterThirtyFramesAndEndsWhenItsAlphaArrives) {
    Particle* p = Spawn(BattleAnim_RunSlimePuddle, {.b0 = 1, .b1 = 2, .anchorMode = 10});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 80);
    // Set-up, 30 frames of waiting, 16 of fading (the scale is still above 0), then it ends.
    EXPECT_EQ(trace[30].prim[3], 255);
    // Frame 31 is the first fading step. Fifteen steps of 16 leave 15, and the sixteenth would
    // pass below 0, so the alpha stops at 0 on frame 46.
    EXPECT_EQ(trace[31].prim[3], 255 - 16);
    EXPECT_EQ(trace[46].prim[3], 0);
    EXPECT_GT(trace[46].scale, 0.0f);
    EXPECT_FALSE(trace.back().alive);
    // Frame 0 is the set-up and frame 47 the one that ends it. Trace was allowed 80 frames but
    // stops with the particle's end.
    EXPECT_EQ(trace.size(), 48u);
}

TEST_F(BiteEffects, BitingModelSitsAlongTheViewByItsEntry) {
    // Camera and target share height 60 and the view runs along -z, so the model's distance from
    // the eye can be read straight from its z offset.
    PlaceCamera({0.0f, 60.0f, 500.0f}, {0.0f, 60.0f, 0.0f});
    struct BiteCase {
        std::string name;
        void (*entry)();
        f32 distance;
    };
    const BiteCase cases[] = {
        {"biting", BattleAnim_InitializeBitingMoveUse, 140.0f},
        {"move 128 and 11", BattleAnim_InitializeMove128Move011Use, 170.0f},
        {"move 12", BattleAnim_InitializeMove012Use, 170.0f},
    };
    for (const BiteCase& c : cases) {
        Run(c.entry);
        // The entry only queues an emitter; the particle exists after the emitters are ticked,
        // which is why the pool is searched afterwards.
        BattleAnim_TickEffectSlots();
        Particle* p = nullptr;
        // The particle is found by its callback, because the entry does not hand back a pointer to
        // it.
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0 &&
                gParticleSystem.particlePool[i].updateCallback == BattleAnim_CallbackStart71And74And111ColorCycle) {
                p = &gParticleSystem.particlePool[i];
            }
        }
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->anchorMode, 20) << c.name;
        const ParticleFrame f = EffectEntryWorld::Step(p);
        // The model stands in front of the eye: with the eye at z 500, a distance of 140 gives 360
        // and one of 170 gives 330.
        EXPECT_FLOAT_EQ(f.motionOffset.z, 500.0f - c.distance) << c.name;
        EXPECT_FLOAT_EQ(f.motionOffset.y, 60.0f) << c.name;
        // It keeps the kind-7 list that survives a move's ordinary clean-up.
        EXPECT_EQ(p->effectList, BATTLE_ANIM_LIST_KEPT_BY_MODE1) << c.name;
    }
}

TEST_F(BiteEffects, BitingModelRisesThenFadesThenWaitsForItsAnimation) {
    PlaceCamera({0.0f, 0.0f, 300.0f}, {0.0f, 0.0f, 0.0f});
    Particle* p = Spawn(BattleAnim_CallbackStart71And74And111ColorCycle, {.b1 = 1, .anchorMode = 20});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 40);
    EXPECT_EQ(trace[0].prim[3], 0);
    // 14 frames up (alpha by 19, arriving at 255), 16 down by 17 (arriving at 0).
    EXPECT_EQ(trace[14].prim[3], 255);
    EXPECT_EQ(trace[14].lifecycle, 3);
    EXPECT_EQ(trace[15].prim[3], 255 - 17);
    EXPECT_EQ(trace[30].prim[3], 0);
    EXPECT_EQ(trace[30].lifecycle, 4);
    // Still there while its animation plays; it ends once it has finished.
    ASSERT_TRUE(trace.back().alive);
    // The animation frame is kept in 16.16 fixed point, so this sets it to frame 1000, past the
    // animation's end, and the next step sees it as finished.
    p->displayObject->transformAnim.frameFixed = 1000 << 16;
    EXPECT_FALSE(EffectEntryWorld::Step(p).alive);
}

// No camera is placed here, unlike in the neighbouring tests. The particle must end on its first
// step, log the reason once and give its context back.
TEST_F(BiteEffects, BitingModelWithoutAnEffectCameraIsSkipped) {
    // The capture has to exist before the particle is stepped, since the message is written during
    // that step.
    Fakes::LogCapture log;
    Particle* p = Spawn(BattleAnim_CallbackStart71And74And111ColorCycle, {.b1 = 1, .anchorMode = 20});
    const ParticleFrame f = EffectEntryWorld::Step(p);
    EXPECT_FALSE(f.alive);
    EXPECT_EQ(log.Count("no effect camera"), 1u);
    // Its display context went back with it.
    for (int i = 0; i < BATTLE_ANIM_PARTICLE_CONTEXTS; i++) {
        EXPECT_EQ(gBattleAnimAssets.particleDisplayContextInUse[i], 0) << "context " << i;
    }
}

TEST_F(BiteEffects, BitingModelWithAllFourParticleContextsLentDoesNotShow) {
    PlaceCamera({0.0f, 0.0f, 300.0f}, {0.0f, 0.0f, 0.0f});
    std::vector<Particle*> held;
    for (int i = 0; i < BATTLE_ANIM_PARTICLE_CONTEXTS; i++) {
        held.push_back(Spawn(BattleAnim_CallbackStart71And74And111ColorCycle, {.anchorMode = 20}));
        // A context is taken on a particle's first step, not when it is spawned, so each holder
        // must be stepped and stay alive to keep its context lent.
        ASSERT_TRUE(EffectEntryWorld::Step(held.back()).alive);
    }
    // With no context left, the extra model ends on its first step instead of running without one.
    Particle* p = Spawn(BattleAnim_CallbackStart71And74And111ColorCycle, {.b1 = 1, .anchorMode = 20});
    EXPECT_FALSE(EffectEntryWorld::Step(p).alive);
}

TEST_F(BiteEffects, WeakSpearOfMove30IsLargerAndFortyBehind) {
    Particle* own = Spawn(BattleAnim_RunWeakSpear, {.b1 = 32, .anchorMode = 17});
    const ParticleFrame ownFrame = EffectEntryWorld::Step(own);
    // Byte 2 picks the large spear. The rotation of 0x4000 is a quarter turn, which brings the
    // spear's backward offset onto the x axis, where it can be measured as -40.
    Particle* big = Spawn(BattleAnim_RunWeakSpear, {.b1 = 32, .b2 = 1, .anchorMode = 17, .rotation = {0, 0x4000, 0}});
    const ParticleFrame bigFrame = EffectEntryWorld::Step(big);
    EXPECT_FLOAT_EQ(bigFrame.scale, 1.5f);
    EXPECT_NEAR(bigFrame.positionOffset.x - ownFrame.positionOffset.x, -40.0f, 0.01f);
    EXPECT_NE(ownFrame.scale, 1.5f);
    // Three spears 2 frames apart for moves 31 and 64, one for move 30.
    EXPECT_EQ(Run(BattleAnim_InitializeMove031Move064Use),
              (std::vector<EmitterRow>{PropRow(0, BattleAnim_RunWeakSpear, 1, 0, 17, 7, 0, 32, 0, 3, 2)}));
    EXPECT_EQ(Run(BattleAnim_InitializeMove030Use),
              (std::vector<EmitterRow>{PropRow(0, BattleAnim_RunWeakSpear, 1, 0, 17, 7, 0, 32, 1)}));
}

TEST_F(BiteEffects, SpotlightFacesTheCameraAndHolds) {
    // Sixty frames do not end the spotlight: it reaches full alpha and then stays.
    PlaceCamera({400.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Particle* p = Spawn(BattleAnim_CallbackStart21And93ModelAlphaAnchor, {.anchorMode = 10});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    EXPECT_EQ(trace.back().prim[3], 255);
    EXPECT_TRUE(trace.back().alive);
    EXPECT_EQ(p->scratchA, 200);
    // Half a turn on top of the view's yaw makes the model face back toward the viewer. The cast
    // wraps the sum into 16 bits, so 0x4000 becomes -0x4000.
    EXPECT_EQ(trace.back().rotation.y, static_cast<s16>(ParticleMath_ComputeViewRotationY() + 0x8000));
}

TEST_F(BiteEffects, Move140ThrowerShowsItsModelThenThrowsAndEnds) {
    Particle* p = Spawn(BattleAnim_CallbackStartEffect101ModelBurstEmitter, {.anchorMode = 17});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    // The first frame only sets the particle up, so its model appears on the second.
    EXPECT_FALSE(trace[0].shown);
    EXPECT_TRUE(trace[1].shown);
    // 10 frames of holding, a throw of 12 puffs and a trail child, then 15 frames of flight with a trail each.
    EXPECT_EQ(EffectEntryWorld::CountParticles(BattleAnim_RunMove140UseEffect2), 12);
    // One trail child comes from the throw and one from each of the 15 frames of flight. They are
    // counted after the thrower has ended, so they must outlive it.
    EXPECT_EQ(EffectEntryWorld::CountParticles(BattleAnim_CallbackStart101End65Desc4ABurstChild), 1 + 15);
    EXPECT_FALSE(trace.back().alive);
}

TEST_F(BiteEffects, EntriesRequestTheirTablesEmitters) {
    const auto spark = BattleAnim_RunDefaultHitSpark;
    EXPECT_EQ(Run(BattleAnim_InitializeMove140Hit),
              (std::vector<EmitterRow>{PropRow(0, BattleAnim_CallbackMove140End65EmitDesc4A, 1, 0, 17, kAnchor),
                                       PropRow(5, spark, 1, 53, 17, 9, 0, 0, 6),
                                       PropRow(7, BattleAnim_RunPhysicalHitPurpleSmoke, 8, 62, 17, 9)}));
    // The last two numbers of a row are repeats and spacing: the dust comes 10 times 2 frames
    // apart, the rocks 6 times 5 frames apart, each starting while the earlier part is under way.
    EXPECT_EQ(Run(BattleAnim_InitializeMove091BurrowUse),
              (std::vector<EmitterRow>{PropRow(0, BattleAnim_CallbackStartEffect69ModelPhaseWait, 1, 0, 10, 0, 0, 41),
                                       PropRow(5, BattleAnim_RunMove091HitDust, 2, 74, 10, 0, 0, 68, 9, 10, 2),
                                       PropRow(10, BattleAnim_RunMove091HitRocks, 3, 49, 10, 0, 0, 68, 11, 6, 5)}));
    // Move 109's later tints come 33 frames on.
    const std::vector<EmitterRow> use = Run(BattleAnim_InitializeMove109Use);
    // Asserted, not just expected, because the lines below index up to row 6.
    ASSERT_EQ(use.size(), 7u);
    EXPECT_EQ(use[4], PropRow(12, spark, 4, 53, 9, 0, 0, 24, 13));
    EXPECT_EQ(use[5].delay, 33);
    EXPECT_EQ(use[6].delay, 33);
}

} // namespace
