#ifndef GAME_BATTLE_EFFECTS_BITE_EFFECTS_H
#define GAME_BATTLE_EFFECTS_BITE_EFFECTS_H

/* Model props, second half: the biting and clamping models held in front of the camera, the sludge and
 * slime-puddle models, the spotlights, the move-140 thrower and projectile, the move-149 wave model, and the
 * particle models with colour fades of the spear, large-hit, landing and burrow entries. Models placed along the
 * view are skipped (logged) when there is no effect camera. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Values keyed by the queued move (51, 92, 122, any other) ---- */

s32 BattleAnim_GetSlimeVariantIndex(void);
s32 BattleAnim_GetMoveKeyedTintRampParam(void);
s32 BattleAnim_GetMoveKeyedTrailVariantParam(void);

/* ---- Entries ---- */

void BattleAnim_InitializeMove128Move011Use(void);
void BattleAnim_InitializeMove012Use(void);
void BattleAnim_InitializeBitingMoveUse(void);
void BattleAnim_InitializeBitingMoveHit(void);
void BattleAnim_InitializeMove012Hit(void);
void BattleAnim_InitializeSlimeMove(void);
void ParticleEffect_PaletteMultiBurst(void);
void ParticleEffect_WaterAnimBurst(void);
void BattleAnim_EndEffect51GlobalTintFade(void);
void BattleAnim_InitializeMove109Use(void);
void BattleAnim_InitializeMove109Hit(void);
void BattleAnim_InitializeMove140Use(void);
void BattleAnim_InitializeMove140Hit(void);
void BattleAnim_InitializeMove149Use(void);
void BattleAnim_InitializeMove149Hit(void);
void BattleAnim_InitializeMove031Move064Use(void);
void BattleAnim_InitializeMove030Use(void);
void BattleAnim_InitializeLargePhysicalHitSpark(void);
void BattleAnim_InitializeVerticalLandingHitSpark(void);
void BattleAnim_InitializeMove091BurrowUse(void);

/* ---- Behaviours ---- */

/* 140 along the view when byte parameter 1 is not 0 (biting), 170 otherwise. */
void BattleAnim_CallbackStart71And74And111ColorCycle(Particle* p);
void BattleAnim_Move124ModelAnimFinish(Particle* p);
void BattleAnim_RunSlimePuddle(Particle* p);
void BattleAnim_CallbackStart21And93ModelAlphaAnchor(Particle* p);
void BattleAnim_Move109ParticleUpdate(Particle* p);
void BattleAnim_CallbackStartEffect101ModelBurstEmitter(Particle* p);
void BattleAnim_SetupMove140UseEffect1(Particle* p);
void BattleAnim_CallbackStart101End65Desc4ABurstChild(Particle* p);
void BattleAnim_SetupMove140Effect(Particle* p);
void BattleAnim_CallbackMove140End65EmitDesc4A(Particle* p);
void BattleAnim_RunMove149Effect(Particle* p);
void BattleAnim_RunWeakSpear(Particle* p);
void BattleAnim_MegaHitModelFade(Particle* p);
void BattleAnim_CallbackEnd79DefaultDescPaletteFade(Particle* p);
void BattleAnim_CallbackStartEffect69ModelPhaseWait(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
