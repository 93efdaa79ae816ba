#ifndef GAME_BATTLE_EFFECTS_FIRE_FX_INTERNAL_H
#define GAME_BATTLE_EFFECTS_FIRE_FX_INTERNAL_H

/* Steps the fire and burst behaviours share. */

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/effect_entries.h"

/* The flame variant of byte parameter 1: 0 the ordinary flame, 1 the move-82 flame, other none. */
inline s32 FireFx_Variant(Particle* p) {
    return p->byteParam1 <= 1 ? p->byteParam1 : -1;
}

/* Pair by flame variant; any other variant keeps the fresh particle's white. */
inline void FireFx_VariantPair(Particle* p, u16 pair0, u16 pair1) {
    const s32 v = FireFx_Variant(p);
    if (v >= 0) {
        ParticleGfx_RecolorPrimEnvFromPalettePair(p, v == 0 ? pair0 : pair1);
    }
}

/* "8192 - rand 0x4000" on pitch and yaw, the rotation target following them. */
inline void FireFx_AddTrackedRotation(Particle* p, s16 dx, s16 dy) {
    Particle_AddRotationXYZ(p, dx, dy, 0);
    Particle_AddRotationTargetXY(p, dx, dy);
    Particle_SetRotationStep(p, 0, 0, 0);
}

inline s16 FireFx_SpreadAngle() {
    return static_cast<s16>(8192 - static_cast<s32>(ParticleMath_RandomRange(0x4000)));
}

#endif
