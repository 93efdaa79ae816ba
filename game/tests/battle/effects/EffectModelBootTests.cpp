/*
 * Plays two model effects through a booted battle and checks the first from inside its own
 * behaviour. PlayEntries runs the start entry on the battle loop, and the behaviour, which that
 * loop calls, leaves what it saw in a file-level record that the test reads once play has ended.
 */
#include "fakes/EffectEntryBoot.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/effect_models.h"
#include "game/battle/effects/owner_tints.h"

#include <gtest/gtest.h>

namespace {

// What the model particle saw in the battle (game-state thread; read after it).
struct EffectModelBootSeen {
    bool lent = false;
    int framesShown = 0;
};
EffectModelBootSeen sEffectModelBootSeen;

// A model that fades in for 20 frames, then ends and gives its context back.
void EffectModelBootBehaviour(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_SetupMove149Effect(p);
        // The flag latches, so a later set-up that got no context cannot clear an earlier success.
        sEffectModelBootSeen.lent = sEffectModelBootSeen.lent || p->displayObject != nullptr;
        return;
    }
    if (p->lifecycle == 2) {
        sEffectModelBootSeen.framesShown++;
        // Alpha starts at 0 and needs 16 steps of 16 to reach 255, so the model is opaque before
        // the 20th frame ends it.
        Particle_ApproachPrimAlpha(p, 255, 16);
        if (sEffectModelBootSeen.framesShown >= 20) {
            Particle_MarkInactive(p);
        }
    }
}

void EffectModelBootStartEntry() {
    BattleAnim_CreateEffectSlotForCurrentOwner(0, EffectModelBootBehaviour,
                                               &gParticleDescriptors.defaultParticleDescriptor, 0, 1, 26, 0, 0, 0);
    BattleAnim_CreateEffectSlotForCurrentOwner(4, BattleAnim_CallbackModelBurstAlphaFade,
                                               &gParticleDescriptors.defaultParticleDescriptor, 0, 1, 26, 0, 10, 0);
    BattleAnim_SpawnInvisibility(0, 255, 0, 16);
}

class EffectModelBoot : public EffectEntryTesting::BootedEffectTest {};

TEST_F(EffectModelBoot, ModelsAndBodyTintsPlayInABootedBattle) {
    // The record is static, so a repeated run in one process would otherwise add to the last run's
    // count.
    sEffectModelBootSeen = {};
    const EffectEntryTesting::BootedPlay play = PlayEntries(
        {&EffectModelBootStartEntry}, {},
        {&EffectModelBootBehaviour, &BattleAnim_CallbackModelBurstAlphaFade, &BattleAnim_CallbackOwnerModelAlphaFade},
        60, 30);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0}));
    EXPECT_EQ(play.mostParticles, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(sEffectModelBootSeen.lent) << "the model borrowed an owner context";
    EXPECT_EQ(sEffectModelBootSeen.framesShown, 20);
}

} // namespace
