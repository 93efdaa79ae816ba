// The hit-spark entries and the move 86 sparks named by a move's effect lists play in a booted battle: each entry
// runs from the lifted tables on the battle's own loop, and every behaviour it emits has particles in the pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/hit_spark_effects.h"
#include "game/battle/effects/particle_models.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

class HitSparkBoot : public EffectEntryTesting::BootedEffectTest {};

TEST_F(HitSparkBoot, SparkClawChargeAndMove86EntriesPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunDefaultHitSpark,
        BattleAnim_RunPhysicalHitPurpleSmoke,
        BattleAnim_CallbackSharedDescriptor29ScaleAnimFade,
        BattleAnim_Move076Move102BurstEmitter,
        BattleAnim_CallbackMove86StartDescriptor24,
        BattleAnim_RunMove086HitEffect,
    };
    const BootedPlay play =
        PlayEntries({&BattleAnim_InitializeMove015Effect, &BattleAnim_InitializeMove102Move160Use,
                     &BattleAnim_InitializeMove086Use},
                    {&BattleAnim_RunStrongContactMoveHitSpark, &BattleAnim_InitializeMove086Hit}, behaviours, 120, 40);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

} // namespace
