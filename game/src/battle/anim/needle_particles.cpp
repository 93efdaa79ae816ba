/*
 * Sets up needle particles and grows them from update to update.
 * BattleAnim_InitStingerMoveParticle binds an update callback and a descriptor by kind; on its
 * first stage that callback applies the shared colours and starting scale, and it then raises the
 * scale while the particle runs. The fading kind ends itself, the held kind has no ending here.
 */
#include "game/battle/anim/needle_particles.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_stages.h"
#include "game/battle/battle_faults.h"

namespace {

constexpr s32 kNeedleFadingDescriptor = 26;
constexpr s32 kNeedleHeldDescriptor = 23;

// Numbers count from 1, as the default descriptor is stored apart: 26 is array index 25. Passing 0
// would index before the array.
ParticleDescriptor* NeedleDescriptor(s32 n) {
    return &gParticleDescriptors.battleAnimParticleDescriptors[n - 1];
}

} // namespace

extern "C" {

void BattleAnim_InitStingerMoveParticle(Particle* p, u8 kind) {
    switch (kind) {
    case BATTLE_ANIM_NEEDLE_FADING:
        p->updateCallback = BattleAnim_UpdateNeedleBlueFadeGrow;
        p->descriptor = NeedleDescriptor(kNeedleFadingDescriptor);
        break;
    case BATTLE_ANIM_NEEDLE_HELD:
        p->updateCallback = BattleAnim_UpdateSecondaryOwnerParticleBlueGrow;
        p->descriptor = NeedleDescriptor(kNeedleHeldDescriptor);
        break;
    default:
        // No behaviour for it: the pool could never end it.
        Battle_ReportFault(BattleFault::NeedleKind, "battle effects: needle particle of kind {} ended", kind);
        Particle_DisableAndDetach(p);
        break;
    }
}

void BattleAnim_InitStingerTrailColor(Particle* p) {
    Particle_SetScaleScaled(p, 0.1f);
    Particle_SetPrimColor(p, 255, 255, 255);
    Particle_SetEnvColor(p, 100, 200, 255);
    Particle_SetPrimAlpha(p, 255);
    // Leaves the first stage, so the set-up is not repeated on the next update and the scale can
    // grow.
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_InitStingerTrailColorDuplicate(Particle* p) {
    BattleAnim_InitStingerTrailColor(p);
}

void BattleAnim_UpdateNeedleBlueFadeGrow(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_InitStingerTrailColor,
        [&] {
            Particle_ApproachPrimAlpha(p, 32, 8);
            Particle_AnimateFramesForwardLoopedThenAdvance(p, 0, 7, 1, 2, 1);
        },
        Particle_MarkInactive);
    // Growth stands outside the stage list and depends only on the particle still running.
    if (Particle_IsRunning(p)) {
        Particle_ApproachScale(p, 0.5f, 0.05f);
    }
}

void BattleAnim_UpdateSecondaryOwnerParticleBlueGrow(Particle* p) {
    if (p->lifecycle == 1) {
        BattleAnim_InitStingerTrailColorDuplicate(p);
    }
    if (Particle_IsRunning(p)) {
        Particle_ApproachScale(p, 0.8f, 0.08f);
    }
}

} // extern "C"
