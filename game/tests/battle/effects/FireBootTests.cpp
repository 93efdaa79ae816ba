// The fire entries named by a move's effect lists play in a booted battle: each entry runs from the lifted tables on
// the battle's own loop, and every behaviour it emits has particles alive in the battle's pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/fire_effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

// Each test hands PlayEntries its entries in two lists, plus the behaviours to watch, and judges
// the battle only by the BootedPlay record that comes back.
class FireBoot : public EffectEntryTesting::BootedEffectTest {
protected:
    // The two lists run in parallel: mostParticles[i] belongs to behaviours[i], so the sizes are
    // compared before indexing. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    static void ExpectEveryBehaviourSeen(const BootedPlay& play, const std::vector<ParticleCallback>& behaviours) {
        ASSERT_EQ(play.mostParticles.size(), behaviours.size());
        for (size_t i = 0; i < behaviours.size(); i++) {
            EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
        }
    }
};

TEST_F(FireBoot, BreathFireballAndPunchEntriesPlay) {
    // The place in this list is the number a failure prints, so "behaviour 2" means the rotating
    // falling flame.
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunFireBreathFlameFading,
        BattleAnim_CallbackFireSmokeParticle,
        BattleAnim_FlameRotatingFallColorCycle,
        BattleAnim_Move052ParticleUpdateA,
        BattleAnim_RunMove052UseEffect,
        BattleAnim_RunMove052Projectile,
        BattleAnim_Move052ParticleUpdateB,
        BattleAnim_RunMove053HitRotationWeak,
        BattleAnim_RunMove053HitRotationStrong,
        BattleAnim_CallbackEnd15And22And59Desc3DSpinFade,
        BattleAnim_CallbackSharedAnimatedVerticalFade,
        BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade,
        BattleAnim_RunMove007LingeringHitSpark,
        BattleAnim_Move052SpreadScaleAlphaRise,
        BattleAnim_RunMove007HitEffect,
        BattleAnim_RunAfterImpactSmoke,
    };
    const BootedPlay play = PlayEntries(
        {&BattleAnim_InitializeMove126Move053UseSmoke, &BattleAnim_InitializeMove052Use},
        {&BattleAnim_InitializeMove053Hit, &BattleAnim_InitializeMove052Hit, &BattleAnim_InitializeMove007Hit},
        behaviours, 130, 30);
    // Entries are numbered through the first list and on into the second: 0 and 1 are the use
    // entries, 2 to 4 the hit entries. Comparing the whole vector also catches an entry that ran
    // twice or out of order.
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4}));
    ExpectEveryBehaviourSeen(play, behaviours);
    EXPECT_GE(play.frames, 130);
}

TEST_F(FireBoot, MoveEightyTwoEightyThreeAndExplosionEntriesPlay) {
    // The 082 and 083 use entries also emit smoke and falling flames, and the 082 hit entry shares
    // its swirl with 053. Those behaviours are watched in the test above, so they are not repeated
    // here.
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunFireBreathFlameFading,
        BattleAnim_RunMove126FiveArm,
        BattleAnim_RunMove126FiveArmColoration,
        BattleAnim_Move083ParticleUpdate,
        BattleAnim_RunOscillatingFlameUnderneathVorplin,
        BattleAnim_RunExpandingHitSpark,
        BattleAnim_RunBackgroundBombMove153,
        BattleAnim_CallbackEnd40Desc48SpreadScaleAlphaFade,
        BattleAnim_RunSecondaryBombMove153,
        BattleAnim_RunAfterImpactSmoke,
    };
    const BootedPlay play = PlayEntries({&BattleAnim_InitializeMove082Use, &BattleAnim_InitializeMove083Use},
                                        {&BattleAnim_InitializeMove082Hit, &BattleAnim_InitializeMove126Hit,
                                         &BattleAnim_InitializeMove083HitFlames, &BattleAnim_InitializeMove121Hit},
                                        behaviours, 100, 30);
    // Two use entries and four hit entries give the numbers 0 to 5.
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ExpectEveryBehaviourSeen(play, behaviours);
}

} // namespace
