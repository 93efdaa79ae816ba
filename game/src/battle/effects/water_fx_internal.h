#ifndef GAME_BATTLE_EFFECTS_WATER_FX_INTERNAL_H
#define GAME_BATTLE_EFFECTS_WATER_FX_INTERNAL_H

/* Steps the water, bubble and beam behaviours share. */

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/effect_entries.h"

/* "random turn": (rand 0x10000, rand 0x10000, 0) added to the rotation, pitch drawn first. */
inline void WaterFx_RandomTurn(Particle* p) {
    const auto pitch = static_cast<s16>(ParticleMath_RandomRange(0x10000));
    const auto yaw = static_cast<s16>(ParticleMath_RandomRange(0x10000));
    Particle_AddRotationXYZ(p, pitch, yaw, 0);
}

/* "frames a-b /t": once through, then the next lifecycle. */
inline s32 WaterFx_FramesOnce(Particle* p, s16 first, s16 last, s16 period) {
    return Particle_AnimateFramesForwardLoopedThenAdvance(p, first, last, 1, period, 1);
}

/* The aim of the bubbles: MathUtil_Atan2s(|dx|, dy) for d = the target's bone 9 minus the user's anchor. */
s16 WaterFx_AimAngle(void);

/* The colour fade that ends the move 55 and move 56 splashes. */
void WaterFx_SplashColourFade(Particle* p);

/* The spray shape of the hit sparks: L1 after its colours, L2 and the per-frame part. */
void WaterFx_SpraySetup(Particle* p, f32 scale, f32 step);
void WaterFx_SprayRun(Particle* p, void (*setup)(Particle*), f32 stepTarget, f32 stepSpeed);

#endif
