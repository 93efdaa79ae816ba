// The prop, Boom and slime entries named by a move's effect lists play in a booted battle: each entry runs from the
// lifted tables on the battle's own loop, and the particle behaviours they emit have particles in the pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/effects/bite_effects.h"
#include "game/battle/effects/boom_effects.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/prop_effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

class PropEffectBoot : public EffectEntryTesting::BootedEffectTest {};

TEST_F(PropEffectBoot, BoomSeedRockAndSlimeEntriesPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunBoomUseEffect3, BattleAnim_RunBoomUseEffect4, BattleAnim_CallbackSharedAnimatedVerticalFade,
        BattleAnim_RunBoomHitEffect2, BattleAnim_RunBoomHitEffect3, BattleAnim_HeavyHitAnimatedRiseFade,
        BattleAnim_RunMove059,
    };
    const BootedPlay play = PlayEntries(
        {&BattleAnim_InitializeBoomUse, &BattleAnim_InitializeMove073Use, &ParticleEffect_PaletteMultiBurst},
        {&BattleAnim_InitializeBoomHit, &BattleAnim_InitializeMove157Move088Hit, &BattleAnim_InitializeMove059Hit},
        behaviours, 100, 30);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

} // namespace
