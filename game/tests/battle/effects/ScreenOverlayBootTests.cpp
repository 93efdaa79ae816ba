// The screen overlays and particle-model entries named by a move's effect lists play in a booted battle: each entry
// runs from the lifted tables on the battle's own loop, and every behaviour it emits has particles in the pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/electric_effects.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/screen_overlays.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

class ScreenOverlayBoot : public EffectEntryTesting::BootedEffectTest {};

TEST_F(ScreenOverlayBoot, PowderGasDescriptor58AndSpeedLineEntriesPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunMove147PowderMoveOverlay,
        BattleAnim_RunGasAttack,
        BattleAnim_PowderCloudScaleMotion,
        BattleAnim_CallbackStart127And128Desc39ScaleFade,
        BattleAnim_CallbackStart132Desc39DelayedRiseFade,
        BattleAnim_CallbackInitModelAnimWait,
    };
    const BootedPlay play =
        PlayEntries({&ParticleEffect_RegisterParticleNodes, &BattleAnim_InitializeMove114Move139Move108Use,
                     &BattleAnim_StartEffect127Descriptor39ScaleFade},
                    {&ParticleEffect_CreateDual, &BattleAnim_InitializeMove038Move036Use}, behaviours, 120, 40);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

// The psychic background, the fill-screen layer and the contact entries that end with the overlay and model parts.
TEST_F(ScreenOverlayBoot, PsychicFillScreenAndCallingContactEntriesPlay) {
    const std::vector<ParticleCallback> behaviours = {
        BattleAnim_RunPsychedelicOverlay,
        BattleAnim_RunFillScreenOverlay,
        BattleAnim_RunOscillatingFlameUnderneathVorplin,
        BattleAnim_CallbackSharedAnimatedVerticalFade,
    };
    const BootedPlay play = PlayEntries({&BattleAnim_InitializeMove096Use, &BattleAnim_InitializeMove117Move099Use},
                                        {&BattleAnim_InitializeMove087Hit}, behaviours, 120, 40);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(play.mostParticles.size(), behaviours.size());
    for (size_t i = 0; i < behaviours.size(); i++) {
        EXPECT_GT(play.mostParticles[i], 0) << "behaviour " << i;
    }
}

} // namespace
