#ifndef GAME_BATTLE_EFFECTS_SCREEN_OVERLAYS_H
#define GAME_BATTLE_EFFECTS_SCREEN_OVERLAYS_H

/* Effects built from whole-screen layers: the powder and gas screens (they survive the ordinary clean-up through
 * effect list 7), the psychedelic background models, the fill-screen colour layers of the psychic, draining, focus
 * and water entries, and the expanding and rising particles of descriptor 58. Entries run once from an effect list
 * and only make emitter requests and tints; behaviours step their particle every frame. Reached through the lifted
 * per-id tables by console address. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Behaviours ---- */

/* Powder screen: colours by the queued move (77, 79, any other), alpha up to 255 by 4, then holds. */
void BattleAnim_RunMove147PowderMoveOverlay(Particle* p);
void BattleAnim_InitEffect65Overlay(Particle* p);
/* Gas screen: pair b1, alpha up to 180 by 8, then holds. */
void BattleAnim_RunGasAttack(Particle* p);
void BattleAnim_InitEffect28Overlay(Particle* p);
/* Psychedelic background model of row b0: 0 and 1 rise to 128 by 8, 3 is opaque at once, others rise by 4. */
void BattleAnim_RunPsychedelicOverlay(Particle* p);
void BattleAnim_RunMove093Move094HitEffect(Particle* p);
/* Descriptor-58 particles: three fixed offsets by spawn index, shown 8 frames apart. */
void BattleAnim_CallbackStart127And128Desc39ScaleFade(Particle* p);
void BattleAnim_CallbackStart127And128Desc39_Init(Particle* p);
void BattleAnim_CallbackStart132Desc39DelayedRiseFade(Particle* p);
void BattleAnim_CallbackStart132Desc39Rise_InitParticle(Particle* p);

/* ---- Entries: overlays and fill-screen layers ---- */

void ParticleEffect_RegisterParticleNodes(void);
void BattleAnim_InitializeMove114Move139Move108Use(void);
void BattleAnim_InitializeMove123Use(void);
void BattleAnim_InitializeMove054Use(void);
void BattleAnim_InitializeMove138Use(void);
void BattleAnim_InitializeMove138Hit(void);
void BattleAnim_InitializeMove096Use(void);
void BattleAnim_InitializeMove101Use(void);
void BattleAnim_InitializeMove101Hit(void);
/* Only for the queued moves 71, 72 and 141; any other move makes neither the tint nor the layer. */
void BattleAnim_CreateDrainingMoveOverlay(void);
void BattleAnim_InitializeMove094Use(void);
void BattleAnim_InitializeMove093Use(void);
void BattleAnim_InitializeMove094Hit(void);
void BattleAnim_InitializeMove093Hit(void);
void BattleAnim_InitializeMove116Use(void);
void BattleAnim_InitializeMove117Move099UseSequence(void);
void BattleAnim_InitializeMove076Use2(void);
void BattleAnim_InitializeMove127Use(void);
void BattleAnim_InitializeMove127Hit(void);
void BattleAnim_InitializeMove057UseSpray(void);
void BattleAnim_InitializeMove057Hit(void);
void BattleAnim_StartEffect127Descriptor39ScaleFade(void);
void BattleAnim_StartEffect128Descriptor39ScaleFade(void);
void ParticleEffect_CreateDual(void);
void ParticleEffect_CreateSmoke(void);
void ParticleEffect_CreateSmokeHighPriority(void);
void BattleAnim_InitializeScreenMove(void);

#ifdef __cplusplus
}
#endif

#endif
