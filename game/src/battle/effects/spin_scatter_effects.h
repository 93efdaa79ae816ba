#ifndef GAME_BATTLE_EFFECTS_SPIN_SCATTER_EFFECTS_H
#define GAME_BATTLE_EFFECTS_SPIN_SCATTER_EFFECTS_H

/* Petals and feathers that circle, drift and fall (the move 80, move 17 and move 22 hits), a spiral that gives way
 * to a scatter of two descriptors, and a fade no entry emits. Entries run once when their effect list runs and only
 * make emitter requests; the behaviours step their particles every frame. Reached through the lifted per-id tables by
 * console address. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Entries ---- */
void BattleAnim_OrphanDescriptor2BAnd2EEmitterSequence(void);
void BattleAnim_InitializeMove080Hit(void);
void BattleAnim_InitializeMove017Hit(void);
void BattleAnim_InitializeMove022Hit(void);

/* ---- Behaviours and their lifecycle-1 set-ups ---- */
void BattleAnim_SetupMove080LingeringHitEffect(Particle* p);
void BattleAnim_RunMove080LingeringHitEffect(Particle* p);
void BattleAnim_SetupSlowFallingHitEffect(Particle* p);
void BattleAnim_RunSlowFallingHitEffect(Particle* p);
void BattleAnim_SetupOrphanDescriptor2BSpinFade(Particle* p);
void BattleAnim_CallbackOrphanDescriptor2BSpinFade(Particle* p);
void BattleAnim_SetupOrphanDescriptor2EScatterFade(Particle* p);
void BattleAnim_CallbackOrphanDescriptor2EScatterFade(Particle* p);
void BattleAnim_UnusedResetAppearanceAndAdvance(Particle* p);
void BattleAnim_CallbackUnusedGenericFadeApproach(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
