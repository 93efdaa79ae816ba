// The electric entries named by a move's effect lists play in a booted battle: each runs from the lifted tables on the
// battle's own loop, and every behaviour they emit has particles alive in the battle's pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/electric_effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

class ElectricBoot : public EffectEntryTesting::BootedEffectTest {};

TEST_F(ElectricBoot, UseAndHitEntriesPlay) {
    const std::vector<ParticleCallback> behaviours = {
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
    const BootedPlay play = PlayEntries(
        {&BattleAnim_InitializeMove087Move085Use, &BattleAnim_InitializeMove084Use, &BattleAnim_InitializeMove009Use},
        {&BattleAnim_InitializeMove084Move085Hit, &BattleAnim_InitializeMove087Hit,
         &BattleAnim_EndEffect28ThreePartStream, &BattleAnim_InitializeMove063HitSequence},
        behaviours, 110, 60);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
    // The stage runs on through its fade-out after the winner is set.
    EXPECT_GE(play.frames, 110);
}

} // namespace
