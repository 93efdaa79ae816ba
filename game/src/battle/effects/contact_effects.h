#ifndef GAME_BATTLE_EFFECTS_CONTACT_EFFECTS_H
#define GAME_BATTLE_EFFECTS_CONTACT_EFFECTS_H

/* The particle behaviours of physical hits and of the cutting, sand, powder, ice and sparkle effects: impact sparks
 * and their smoke, claw and slash marks, screen slashes, leaves and petals, sand fans, powder clouds coloured by the
 * move, ice shards, sparkles, the move 129 star burst, the fist glows and flames and the move 151 bubbles. The
 * entries that emit them live with their families; each behaviour is called once a frame with its particle, and its
 * set-up (lifecycle 1) is a function of its own that advances the lifecycle. Variant bytes outside their tables take
 * the "other" column or change nothing. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Battle-fragment data, filled by the data lifting: the two float constants of the move 151 behaviours. */
typedef struct ContactEffectConstants {
    f32 move151Step;       /* the rising step of the move 151 glow */
    f32 move151BubbleUnit; /* the bubbles' step is 0.5 + rand 50 times this */
} ContactEffectConstants;
extern ContactEffectConstants sContactEffectConstants;

/* The move being shown picks the powder's palette pair (67 for a move the table does not list). */
void BattleAnim_RecolorParticleByQueuedMoveId(Particle* p);

/* ---- Impact sparks and smoke ---- */
void BattleAnim_SetupDefaultHitSpark(Particle* p);
void BattleAnim_RunDefaultHitSpark(Particle* p);
void BattleAnim_SetupHeavyHitSparksAndSmoke(Particle* p);
void BattleAnim_RunHeavyHitSparksAndSmoke(Particle* p);
void BattleAnim_HeavyHitBurstChild_InitParticle(Particle* p);
void BattleAnim_HeavyHitBurstChild(Particle* p);
void BattleAnim_SetupPhysicalHitPurpleSmoke(Particle* p);
void BattleAnim_RunPhysicalHitPurpleSmoke(Particle* p);
void BattleAnim_SetupPointyMoveHitSpark(Particle* p);
void BattleAnim_RunPointyMoveHitSpark(Particle* p);
void BattleAnim_SetupPointyMoveHitSparkChild(Particle* p);
void BattleAnim_RunPointyMoveHitSparkChild(Particle* p);
void BattleAnim_SetupUnusedGlitterVariant(Particle* p);
void BattleAnim_CallbackAccelerateFadeParticle(Particle* p);
void BattleAnim_SetupGroundedCircularHitSpark(Particle* p);
void BattleAnim_RunGroundedCircularHitSpark(Particle* p);
void BattleAnim_HeavyHitAnimatedRiseFade_InitParticle(Particle* p);
void BattleAnim_HeavyHitAnimatedRiseFade(Particle* p);
void BattleAnim_CallbackOrphanDesc34Fade_InitParticle(Particle* p);
void BattleAnim_CallbackOrphanDesc34ColorFadeDetach(Particle* p);
void BattleAnim_SetupMove009HitEffect(Particle* p);
void BattleAnim_RunMove009HitEffect(Particle* p);

/* ---- Claws, cuts, leaves and screen slashes ---- */
void BattleAnim_SetupSlashingMoveUse(Particle* p);
void BattleAnim_CallbackSharedDescriptor29ScaleAnimFade(Particle* p);
void BattleAnim_SetupMove013HitEffect(Particle* p);
void BattleAnim_RunMove013HitEffect(Particle* p);
void BattleAnim_SetupMove080Move075HitEffect(Particle* p);
void BattleAnim_RunMove080Move075HitEffect(Particle* p);
void BattleAnim_SetupSlashingMoveFullScreenMove148(Particle* p);
void BattleAnim_RunSlashingMoveFullScreenMove148(Particle* p);
void BattleAnim_SetupMove163MoveWhiteMove148Overlay(Particle* p);
void BattleAnim_RunMove163MoveWhiteMove148Overlay(Particle* p);
void BattleAnim_Move163GrowFade_InitParticle(Particle* p);
void BattleAnim_Move163GrowFade(Particle* p);

/* ---- Sand fans: the spread is divided by the particle's param1 (a burst child's 0 counts as 1) ---- */
void BattleAnim_SetupSmallSand(Particle* p);
void BattleAnim_RunSmallSand(Particle* p);
void BattleAnim_SetupLargeSand(Particle* p);
void BattleAnim_RunLargeSand(Particle* p);
void BattleAnim_SetupMove028UseEffect(Particle* p);
void BattleAnim_Move028ParticleUpdate(Particle* p);
void BattleAnim_InitSpreadingParticle(Particle* p);
void BattleAnim_CallbackSpreadingParticle(Particle* p);
void BattleAnim_SetupMove028HitEffect(Particle* p);
void BattleAnim_RunMove028HitEffect(Particle* p);

/* ---- Ice, sparkles and the move 129 stars ---- */
void BattleAnim_SetupMove058Move008Effect(Particle* p);
void BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade(Particle* p);
void BattleAnim_SetupSharedScalePulseFallSetup(Particle* p);
void BattleAnim_RunSparkleHit(Particle* p);
void BattleAnim_Move058ParticleUpdateB(Particle* p);
void BattleAnim_SetupMove059HitEffect(Particle* p);
void BattleAnim_RunMove059HitEffect(Particle* p);
void BattleAnim_SetupMove129HitEffect2(Particle* p);
void BattleAnim_RunMove129HitEffect2(Particle* p);
void BattleAnim_Move129BurstChild_InitParticle(Particle* p);
void BattleAnim_Move129BurstChild(Particle* p);

/* ---- Fists, powder and bubbles ---- */
void BattleAnim_SetupMove007UseEffect1(Particle* p);
void BattleAnim_RunMove007UseEffect1(Particle* p);
void BattleAnim_SetupMove007UseEffect2(Particle* p);
void BattleAnim_Move007ParticleUpdate(Particle* p);
void BattleAnim_SetupMove009UseEffect(Particle* p);
void BattleAnim_CallbackStart73Desc15ColorImpulseFade(Particle* p);
void BattleAnim_PowderCloudScaleMotion_InitParticle(Particle* p);
void BattleAnim_PowderCloudScaleMotion(Particle* p);
void BattleAnim_Move151ParticleUpdateB(Particle* p);
void BattleAnim_Move151ParticleUpdateA(Particle* p);
void BattleAnim_SetupMove151UseEffect2(Particle* p);
void BattleAnim_RunMove151UseEffect2(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
