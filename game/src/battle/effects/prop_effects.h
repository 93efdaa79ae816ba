#ifndef GAME_BATTLE_EFFECTS_PROP_EFFECTS_H
#define GAME_BATTLE_EFFECTS_PROP_EFFECTS_H

/* Model props, first half: three staggered models over the owner, the sparkling burst model, the move-73 seeds
 * that fly and sprout on the target's anchors, falling and rising rocks, the draining, move-19 and move-100 models,
 * and the wind and move-59 models held in front of the camera. Each prop is an effect model whose set-up ends its
 * particle at once when no display context is free; the entries go on without it. Props placed along the view need
 * the effect camera: without one they are skipped (logged). Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Most sprouts the move-73 hit grows, one per body anchor. */
#define PROP_SPROUT_ANCHORS_MAX 8

/* ---- Entries ---- */

void BattleAnim_InitializeMove133Use(void);
void ParticleEffect_CreateTypeX(void);
void BattleAnim_StartEffect123ModelBurst(void);
void BattleAnim_InitializeMove073Use(void);
/* One sprout per anchor of the current owner's body, at most 8; none without a body. */
void BattleAnim_InitializeMove073Hit(void);
void BattleAnim_InitializeMove146Hit(void);
void ParticleEffect_RegisterColorAnim(void);
/* The hue change only for moves 141, 72 and 71. */
void BattleAnim_InitializeDrainingMoveHit(void);
void BattleAnim_InitializeMove019Use(void);
void BattleAnim_InitializeMove100Use(void);
void BattleAnim_InitializeMove088Move157Use(void);
void BattleAnim_InitializeMove070Use(void);
void BattleAnim_InitializeMove157Move088Hit(void);
void BattleAnim_InitializeMove070Hit(void);
void BattleAnim_InitializeStrongWind(void);
void BattleAnim_InitializeMove013Use(void);
void BattleAnim_InitializeMove059Use(void);
/* Sets (does not add) the running spawn delay to 4 before its later emitters. */
void BattleAnim_InitializeMove059Hit(void);

/* ---- Behaviours ---- */

void BattleAnim_Move109Move133ModelAnimWait(Particle* p);
/* Bursts of 8 sparkles every 16 frames until advanced from outside. */
void BattleAnim_CallbackStartEffect125ModelBurstEmitter(Particle* p);
void BattleAnim_CallbackStartEffect8ModelBurstEmitter(Particle* p);
void BattleAnim_SetupMove073UseEffect2(Particle* p);
void BattleAnim_Move073ParticleUpdate(Particle* p);
void BattleAnim_SetupMove073UseEffect1(Particle* p);
void BattleAnim_CallbackMove73End31SpawnDesc42(Particle* p);
void BattleAnim_RunMove146HitEffect(Particle* p);
void BattleAnim_CallbackEnd49Model33Anim34WaitCleanup(Particle* p);
void BattleAnim_CallbackEndEffect21ModelAnimWait(Particle* p);
void BattleAnim_RunMove019UpwardMovementEffect(Particle* p);
void BattleAnim_RockModelAnimWait(Particle* p);
void BattleAnim_RockModelFadeIn(Particle* p);
void BattleAnim_RunFallingRock(Particle* p);
void BattleAnim_CallbackStartEffect10Model60AlphaFadeIn(Particle* p);
void BattleAnim_Move059ParticleUpdate(Particle* p);
void BattleAnim_RunMove059(Particle* p);
void BattleAnim_SetupMove059(Particle* p);

/* ---- Placement along the view (shared with the biting and clamping models) ---- */

/* Puts the particle's motion offset `distance` from the camera eye toward its target. 0 (and the particle
 * untouched) when there is no effect camera. */
s32 BattleAnim_PlacePropAlongView(Particle* p, f32 distance);

#ifdef __cplusplus
}
#endif

#endif
