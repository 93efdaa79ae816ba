#ifndef GAME_BATTLE_EFFECTS_BURST_EFFECTS_H
#define GAME_BATTLE_EFFECTS_BURST_EFFECTS_H

/* Behaviours that rise or fall in columns and arcs: the shared vertical fade (dust, steam, aura and spray columns
 * of many entries), the splash of move 57, the dust and rocks of move 91, burst emitters throwing arcs under
 * gravity, the growing disc and the charge spiral. Their entries live with the families that emit them. Byte
 * parameter 2 picks the vertical-fade variant; a value past the table sets nothing more. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BURST_VERTICAL_FADE_VARIANTS 13

/* Battle-fragment data, filled by the data lifting. */
typedef struct BurstEffectFactors {
    f32 qiChargeShrink;  /* the charge child's size decrement per spawn index */
    f32 desc26Growth;    /* the descriptor-26 child's size increment per spawn index */
    f32 sparkStepFactor; /* the growing spark's scale step, times its scale */
} BurstEffectFactors;
extern BurstEffectFactors sBurstEffectFactors;

/* ---- Shared set-ups ---- */

/* The vertical-fade set-up by byte parameter 2; hides the particle and advances it to lifecycle 2. */
void BattleAnim_InitSharedVerticalFadeParticle(Particle* p);
/* Places the splash by the owner's species and sets the step increase to 0.4. */
void BattleAnim_ApplySpeciesKeyedSpawnOffset(Particle* p);

/* ---- Columns and debris ---- */

void BattleAnim_CallbackSharedAnimatedVerticalFade(Particle* p);
void BattleAnim_RunMove150OfWater(Particle* p);
void BattleAnim_RunMove091HitDust(Particle* p);
void BattleAnim_RunMove091HitRocks(Particle* p);
/* Grows toward 0.25 by 0.02, as the descriptor-80 burst child. */
void BattleAnim_CallbackVerticalFadeBurstChild(Particle* p);

/* ---- Bursts ---- */

void BattleAnim_CallbackDescriptor50BurstEmitter(Particle* p);
void BattleAnim_CallbackDesc50BurstEmitter_InitParticle(Particle* p);
void BattleAnim_CallbackDescriptor50BurstChild(Particle* p);
void BattleAnim_CallbackDesc50BurstChild_InitParticle(Particle* p);
void BattleAnim_RunMove140UseEffect2(Particle* p);
void BattleAnim_SetupMove140UseEffect2(Particle* p);
/* The disc lasts until the effects are cleaned up. */
void BattleAnim_RunMove076UseEffect(Particle* p);
void BattleAnim_SetupMove076UseEffect(Particle* p);
void BattleAnim_CallbackDescriptor26BurstEmitter(Particle* p);
void BattleAnim_CallbackDesc26BurstEmitter_InitParticle(Particle* p);
void BattleAnim_CallbackDescriptor26BurstChild(Particle* p);
void BattleAnim_CallbackDesc26BurstChild_InitParticle(Particle* p);
void BattleAnim_CallbackUnusedGrowingSparkVariant(Particle* p);
void BattleAnim_SetupUnusedGrowingSparkVariant(Particle* p);

/* ---- Charge spiral ---- */

/* Emits five spiral children and detaches. */
void BattleAnim_Move076Move102BurstEmitter(Particle* p);
void BattleAnim_SetupQiCharge(Particle* p);
void BattleAnim_RunQiChargeChild(Particle* p);
void BattleAnim_SetupQiChargeChild(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
