// The water, bubble and beam entries named by a move's effect lists play in a booted battle: each entry runs from
// the lifted tables on the battle's own loop, and every behaviour it emits has particles in the pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/effects/bubble_beam_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/water_effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

// Each test names the behaviours it expects, hands PlayEntries a list of use entries and a list of
// hit entries, and checks two results. entriesRun must hold the index of every entry in order,
// with the hits numbered on from the uses. mostParticles runs parallel to the behaviour list, and
// each of its counts must be above zero.
class WaterBeamBoot : public EffectEntryTesting::BootedEffectTest {};

// The second and third behaviours are the ring and droplet that the move 55 jet sheds. No entry
// asks for them itself, so they appear if the jet's own particle has been updated by the battle.
TEST_F(WaterBeamBoot, JetBubbleAndBeamEntriesPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunMove055Projectile,
        BattleAnim_CallbackStart6Desc08MetadataBurstChild,
        BattleAnim_CallbackStart6Desc0ABurstChild,
        BattleAnim_RunMove145Bubbles,
        BattleAnim_RunPulsingBeamEmanator,
        BattleAnim_Move058ParticleUpdateA,
        BattleAnim_RunMove055HitEffect,
        BattleAnim_RunStrongBeamHitEffect,
        BattleAnim_RunMove161HitSpark,
        BattleAnim_CallbackEnd34And53Desc45SpinBounceFade,
    };
    const BootedPlay play = PlayEntries(
        {&BattleAnim_InitializeMove055Use, &BattleAnim_InitializeMove145Use, &BattleAnim_InitializeMove058Use},
        {&BattleAnim_InitializeMove055Hit, &BattleAnim_InitializeMove058Hit, &BattleAnim_InitializeMove161Hit,
         &BattleAnim_InitializeMove061Hit},
        behaviours, 120, 40);
    // Three uses and four hits give the indices 0 to 6.
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // The sizes have to agree before the loop indexes one list by the length of the other.
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

// The end effect 71 emits none of the behaviours listed here, so index 7 in entriesRun is what
// shows that it ran.
TEST_F(WaterBeamBoot, Move63AndTheOtherBeamsPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunInitialBeamEmanator,       BattleAnim_RunPulsingBeamEmanator,
        BattleAnim_RunMove025AndPunchProjectile, BattleAnim_RunMove056BurstEmitter,
        BattleAnim_RunMove061BubblesFast,        BattleAnim_RunMove062HitSpark,
        BattleAnim_RunMove060HitSparkFlicker,    BattleAnim_RunWeakBeamHitEffect,
    };
    const BootedPlay play =
        PlayEntries({&BattleAnim_InitializeMove063Use, &BattleAnim_InitializeMove025Use,
                     &BattleAnim_InitializeMove056Use, &BattleAnim_InitializeMove061Use},
                    {&BattleAnim_InitializeMove063Hit, &BattleAnim_InitializeMove062Hit,
                     &BattleAnim_InitializeMove060Hit, &BattleAnim_End71PaletteApproachExpandingScaleFades},
                    behaviours, 120, 40);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

// Several of these entries share their behaviours: moves 60 and 62 and effect 70 all make the
// pulsing emanator. A count above zero therefore does not tell which entry made the particles, and
// the list of entries run covers that.
TEST_F(WaterBeamBoot, StartEffectsAndTheRemainingUsesAndHitsPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunMove025AndPunchProjectile,
        BattleAnim_RunInitialBeamEmanator,
        BattleAnim_RunPulsingBeamEmanator,
        BattleAnim_RunStrongOutwardMovingLargeHitSpark,
        BattleAnim_RunMove056Move055ProjectileHit,
        BattleAnim_RunDefaultHitSpark,
        BattleAnim_CallbackEnd34And53Desc45SpinBounceFade,
        BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade,
    };
    const BootedPlay play = PlayEntries(
        {&BattleAnim_StartMove005Effect, &BattleAnim_InitializeMove060Use, &BattleAnim_InitializeMove062Use,
         &BattleAnim_StartEffect70PulsingBeam, &BattleAnim_InitializeMove161Use},
        {&BattleAnim_InitializeMove056Hit, &BattleAnim_InitializeMove145Hit, &BattleAnim_InitializeMove127UseB},
        behaviours, 120, 40);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    // Just the presence of particles is asked for. Exact emitter rows and frame values are
    // compared in the entry and behaviour tests.
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

} // namespace
