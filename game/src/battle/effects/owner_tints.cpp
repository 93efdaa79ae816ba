/*
 * Drives a body tint through three stages kept in the particle's lifecycle, then copies the
 * particle's prim colour to the owner's material, so the fades work on the particle alone.
 */
#include "game/battle/effects/owner_tints.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_stages.h"
#include "game/models/display_object_textures.h"

extern "C" {

// Serves as the first stage; the closing advance hands the next call to the fade-in.
void BattleAnim_SetupParticleRecolorTransparent(Particle* p) {
    ParticleGfx_RecolorPrim(p, p->byteParam1);
    Particle_SetPrimAlpha(p, 0);
    Particle_AdvanceLifecycle(p);
}

void BattleAnim_CallbackModelBurstAlphaFade(Particle* p) {
    Particle_RunStages(
        p, BattleAnim_SetupParticleRecolorTransparent, [&] { Particle_ApproachPrimAlpha(p, 128, 4); },
        [&] {
            // Nonzero means the target is reached: from 128 that takes 16 steps of 8.
            if (Particle_ApproachPrimAlpha(p, 0, 8) != 0) {
                Particle_DisableAndDetach(p);
            }
        });
    // Whatever the stage, also on the first call: the body starts at alpha 0 and ends there.
    if (p->vorplin != nullptr) {
        Model_SetMaterialColor(&p->vorplin->displayObject, p->prim_r, p->prim_g, p->prim_b, p->prim_a);
    }
}

} // extern "C"
