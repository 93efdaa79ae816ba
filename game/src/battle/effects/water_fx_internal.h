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

/* One emitter request in the entries' notation: `count` particles on descriptor `desc` under anchor mode `mode`
 * (anchor number `anchor`), param0 `p0`, byte parameters 1 and 2; `repeats` emissions `every` frames apart. */
struct WaterFxEmitter {
    s32 delay;
    ParticleCallback behaviour;
    s16 count;
    s32 desc;
    u8 mode;
    u8 anchor = 0;
    s16 p0 = 0;
    u8 b1 = 0;
    u8 b2 = 0;
    s8 repeats = 1;
    s32 every = 0;
};

inline void WaterFx_Emit(const WaterFxEmitter& e) {
    if (e.repeats == 1 && e.every == 0) {
        BattleAnim_RequestEmitter(e.delay, e.behaviour, e.desc, e.p0, e.count, e.mode, e.anchor, e.b1, e.b2);
        return;
    }
    BattleAnim_RequestRepeatEmitter(e.delay, e.every, e.repeats, e.behaviour, e.desc, e.p0, e.count, e.mode, e.anchor,
                                    e.b1, e.b2);
}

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
