#ifndef GAME_BATTLE_EFFECTS_WATER_EFFECTS_H
#define GAME_BATTLE_EFFECTS_WATER_EFFECTS_H

/* The water family: the move 5 and move 25 projectile, the move 55 and move 56 jets with the droplets they shed,
 * their emitter fades, hit sprays and colour-shifting splashes, and the sprays other families reuse (the move 57 hit
 * spark, the move 59 cold air, the small grow-fade sparks of the beam hits). Entries run once when their effect list
 * runs and only make emitter requests and tints; the behaviours keep all their state in their particles. Reached
 * through the lifted per-id tables by console address. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Entries ---- */
void BattleAnim_StartMove005Effect(void);
void BattleAnim_InitializeMove025Use(void);
void BattleAnim_InitializeMove055Use(void);
void BattleAnim_InitializeMove055Hit(void);
void BattleAnim_InitializeMove056Use(void);
void BattleAnim_InitializeMove056Hit(void);

/* ---- The move 5 and move 25 projectile: four particles one frame apart ---- */
void BattleAnim_SetupMove025AndPunchProjectile(Particle* p);
void BattleAnim_RunMove025AndPunchProjectile(Particle* p);

/* ---- The move 55 jet: three body rings and four droplets a frame for 32 frames ---- */
void BattleAnim_SetupMove055Projectile(Particle* p);
void BattleAnim_RunMove055Projectile(Particle* p);
void BattleAnim_SetupMove055ProjectileMetadata(Particle* p);
void BattleAnim_CallbackStart6Desc08MetadataBurstChild(Particle* p);
void BattleAnim_SetupMove055ProjectileChild(Particle* p);
void BattleAnim_CallbackStart6Desc0ABurstChild(Particle* p);

/* ---- The move 56 jet: the same shape, larger, for 20 frames ---- */
void BattleAnim_SetupMove056BurstEmitter(Particle* p);
void BattleAnim_RunMove056BurstEmitter(Particle* p);
void BattleAnim_SetupMove056MetadataBurstChild(Particle* p);
void BattleAnim_CallbackStart58Desc08MetadataBurstChild(Particle* p);
void BattleAnim_SetupMove056BurstChild(Particle* p);
void BattleAnim_CallbackStart58Desc0ABurstChild(Particle* p);

/* ---- Emitter fades and sprays ---- */
void BattleAnim_SetupMove055AndMove056EmitterFade(Particle* p);
void BattleAnim_RunMove055AndMove056EmitterFade(Particle* p);
/* One spray shape with different sizes and speeds. */
void BattleAnim_SetupMove055HitEffect(Particle* p);
void BattleAnim_RunMove055HitEffect(Particle* p);
void BattleAnim_SetupStrongOutwardMovingLargeHitSpark(Particle* p);
void BattleAnim_RunStrongOutwardMovingLargeHitSpark(Particle* p);
void BattleAnim_SetupMove059HitUpwardColdAir(Particle* p);
void BattleAnim_RunMove059HitUpwardColdAir(Particle* p);
/* The spray shape recoloured by b1 (0 set A, 1 set B every eighth frame, 2 set B pairs every frame). */
void BattleAnim_SetupWeakBeamHitEffect(Particle* p);
void BattleAnim_RunWeakBeamHitEffect(Particle* p);
void BattleAnim_SetupStrongOutwardMovingSmallHitSpark(Particle* p);
void BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade(Particle* p);

/* ---- Splashes that shift colour ---- */
void BattleAnim_SetupMove056ColorShiftFade(Particle* p);
void BattleAnim_RunMove056ColorShiftFade(Particle* p);
void BattleAnim_SetupMove055EmitterColoration(Particle* p);
void BattleAnim_RunMove055EmitterColoration(Particle* p);
void BattleAnim_SetupMove056Move055ProjectileHit(Particle* p);
void BattleAnim_RunMove056Move055ProjectileHit(Particle* p);

/* ---- The move 57 hit spray: rises and circles outward ---- */
void BattleAnim_SetupMove057HitSpark(Particle* p);
void BattleAnim_RunMove057HitSpark(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
