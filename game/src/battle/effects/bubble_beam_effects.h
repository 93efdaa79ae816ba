#ifndef GAME_BATTLE_EFFECTS_BUBBLE_BEAM_EFFECTS_H
#define GAME_BATTLE_EFFECTS_BUBBLE_BEAM_EFFECTS_H

/* The bubble and beam family: the bubbles of moves 145 and 61, the emanators at the user of the beam moves (58, 60,
 * 62, 63, 161, start effect 70) and the sparks at their targets (the hits of moves 58, 60, 61, 62, 63, 161, the
 * move 127 use and end effect 71). The trails themselves belong to the trail bindings. Entries run once when their
 * effect list runs and only make emitter requests and tints; the behaviours keep all their state in their
 * particles. Reached through the lifted per-id tables by console address. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Bubble entries ---- */
void BattleAnim_InitializeMove145Use(void);
void BattleAnim_InitializeMove145Hit(void);
void BattleAnim_InitializeMove061Use(void);

/* ---- Beam entries at the user ---- */
void BattleAnim_InitializeMove058Use(void);
void BattleAnim_InitializeMove060Use(void);
void BattleAnim_InitializeMove062Use(void);
void BattleAnim_InitializeMove063Use(void);
void BattleAnim_StartEffect70PulsingBeam(void);
void BattleAnim_InitializeMove161Use(void);

/* ---- Hit entries at the target ---- */
/* Also run by the move 127 hit entry. */
void BattleAnim_InitializeMove127UseB(void);
void BattleAnim_InitializeMove058Hit(void);
void BattleAnim_InitializeMove060Hit(void);
void BattleAnim_InitializeMove061Hit(void);
void BattleAnim_InitializeMove062Hit(void);
void BattleAnim_InitializeMove063Hit(void);
/* Also run by the move 143 hit entry. */
void BattleAnim_End71PaletteApproachExpandingScaleFades(void);
void BattleAnim_InitializeMove161Hit(void);

/* ---- Bubbles ---- */
void BattleAnim_SetupMove145Bubbles(Particle* p);
void BattleAnim_RunMove145Bubbles(Particle* p);
void BattleAnim_SetupMove061BubblesSlow(Particle* p);
/* The per-frame steering of the slow bubbles: pitch falls toward scratch B, then a move. */
void BattleAnim_ContinueMove061BubblesSlow(Particle* p);
void BattleAnim_RunMove061BubblesSlow(Particle* p);
void BattleAnim_SetupMove061BubblesFast(Particle* p);
void BattleAnim_RunMove061BubblesFast(Particle* p);
void BattleAnim_SetupMove145Move061SharedEffect(Particle* p);
void BattleAnim_CallbackEnd34And53Desc45SpinBounceFade(Particle* p);
void BattleAnim_SetupMove058ColdBreath(Particle* p);
void BattleAnim_ContinueMove058ColdBreath(Particle* p);
void BattleAnim_Move058ParticleUpdateA(Particle* p);

/* ---- Beam emanators and hit sparks ---- */
void BattleAnim_SetupInitialBeamEmanator(Particle* p);
void BattleAnim_RunInitialBeamEmanator(Particle* p);
void BattleAnim_SetupPulsingBeamEmanator(Particle* p);
/* Throbs between 0.7 and 0.2 until its param0 runs out, then detaches. */
void BattleAnim_RunPulsingBeamEmanator(Particle* p);
void BattleAnim_SetupStrongBeamHitEffect(Particle* p);
void BattleAnim_RunStrongBeamHitEffect(Particle* p);
void BattleAnim_SetupMove060HitSparkFlicker(Particle* p);
void BattleAnim_RunMove060HitSparkFlicker(Particle* p);
void BattleAnim_SetupMove062HitSpark(Particle* p);
void BattleAnim_RunMove062HitSpark(Particle* p);
void BattleAnim_SetupMove161HitSpark(Particle* p);
void BattleAnim_RunMove161HitSpark(Particle* p);

/* ---- Behaviours no entry emits ---- */
void BattleAnim_SetupUnusedRotatingSparkVariant(Particle* p);
void BattleAnim_MotionUnusedRotatingSparkVariant(Particle* p);
void BattleAnim_CallbackUnusedRotatingSpark(Particle* p);
void BattleAnim_SetupUnusedAimedSparkVariant(Particle* p);
void BattleAnim_CallbackUnusedAimedSparkVariant(Particle* p);
void BattleAnim_SetupUnusedIndexedFadeVariantA(Particle* p);
void BattleAnim_CallbackUnusedIndexedFadeA(Particle* p);
void BattleAnim_SetupUnusedIndexedFadeVariantB(Particle* p);
void BattleAnim_CallbackUnusedIndexedFadeB(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
