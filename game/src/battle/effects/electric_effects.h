#ifndef GAME_BATTLE_EFFECTS_ELECTRIC_EFFECTS_H
#define GAME_BATTLE_EFFECTS_ELECTRIC_EFFECTS_H

/* The electric family: the sparks, bolts, sprays and streams of moves 84, 85, 87 and 9 and the spray of the move 63
 * hit. Its particles mostly stay where they spawn and live by their orientation: a flat shape turned by its rotation,
 * grown for the emitter's param0 frames, then faded. The entries are reached through the per-id tables by console
 * address; each builds its effect from emitter requests and tints. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Entries ---- */
void BattleAnim_InitializeMove087Move085Use(void);
void BattleAnim_InitializeMove084Move085Hit(void);
void BattleAnim_InitializeMove087Hit(void);
void BattleAnim_InitializeMove084Use(void);
void BattleAnim_EndEffect28ThreePartStream(void);
void BattleAnim_InitializeMove009Use(void);
void BattleAnim_InitializeMove063HitSequence(void);

/* The owner's species moves the particle back from its facing (15 or 10 for a few species), then 5 sideways. */
void BattleAnim_ApplyMove087Move085UseRadialOffset(Particle* p);

/* ---- Bolts ---- */
void BattleAnim_SetupDelayedRisingColumnFade(Particle* p);
void BattleAnim_RunDeterministicRotatingBoltOfLightning(Particle* p);
void BattleAnim_SetupDelayedRisingColumnRandomScale(Particle* p);
void BattleAnim_RunRandomRotatingBoltOfLightning(Particle* p);
void BattleAnim_SetupStrongElectricSpark(Particle* p);
void BattleAnim_CallbackStart18And73Desc11ScatterRise(Particle* p);
void BattleAnim_SetupMove087Move085UseEffect(Particle* p);
void BattleAnim_RunMove087Move085UseEffect(Particle* p);

/* ---- Sprays and streams ---- */
void BattleAnim_SetupSharedDirectionalSprayFade(Particle* p);
void BattleAnim_CallbackSharedDirectionalSprayFade(Particle* p);
void BattleAnim_SetupDirectionalSprayScaledFade(Particle* p);
void BattleAnim_CallbackSharedDesc13DirSprayScaledFade(Particle* p);
void BattleAnim_SetupMove084OuterJolts(Particle* p);
void BattleAnim_CallbackStart59End28DirStreamFade(Particle* p);
void BattleAnim_SetupUnregisteredStraightDirStreamFade(Particle* p);
void BattleAnim_CallbackUnregisteredStraightStreamFade(Particle* p);
void BattleAnim_SetupEnd28Desc10UpwardBurstFade(Particle* p);
void BattleAnim_CallbackEndEffect28StreamA(Particle* p);
void BattleAnim_SetupEnd28Desc10WideScatterBurstFade(Particle* p);
void BattleAnim_CallbackEndEffect28StreamB(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
