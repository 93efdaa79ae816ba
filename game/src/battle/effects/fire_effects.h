#ifndef GAME_BATTLE_EFFECTS_FIRE_EFFECTS_H
#define GAME_BATTLE_EFFECTS_FIRE_EFFECTS_H

/* The fire family: flames, embers, fireballs, smoke and bomb explosions of the fire moves' use and hit effects,
 * and the flame and spark behaviours other families reuse (the ring of flames under a participant, the expanding
 * hit spark, the small explosion). Entries make emitter requests for the current owner; behaviours step one
 * particle a frame by its lifecycle. Every table indexed by a byte parameter is bounded: a value past it takes the
 * "other" column or changes nothing. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Rows of the two colour tables by byte parameter 1; 4 is the "other" column. */
#define FIRE_COLOR_TABLE_ROWS 4
/* Rows of the bomb size table by byte parameter 2. */
#define FIRE_BOMB_SIZE_ROWS 3
#define FIRE_FLAME_STEP_TABLE_SIZE 24

/* Battle-fragment data, filled by the data lifting: the step magnitudes of the unused colour-cycle flame (it
 * reads the first). */
extern f32 sFireFlameStepTable[FIRE_FLAME_STEP_TABLE_SIZE];

/* ---- Colour tables ---- */

/* Palette pair of the explosion colour, and of the fade colour, for byte parameter 1 (any value). */
u8 BattleAnim_FireExplosionPair(s32 index);
u8 BattleAnim_FireFadePair(s32 index);
/* Stores `index` as byte parameter 1 and sets both colours from the explosion column. */
void BattleAnim_GetMove153ParticleColor(Particle* p, s32 index);
/* Both colours toward the fade pair of byte parameter 1 by 16. */
void BattleAnim_Move007Move052Move121ColorChange(Particle* p);

/* ---- Entries ---- */

void BattleAnim_InitializeMove052Use(void);
void BattleAnim_InitializeMove052Hit(void);
void BattleAnim_InitializeMove007Hit(void);
void BattleAnim_InitializeMove126Move053UseSmoke(void);
void BattleAnim_InitializeMove082Use(void);
void BattleAnim_InitializeMove083Use(void);
void BattleAnim_InitializeMove053Hit(void);
void BattleAnim_InitializeMove082Hit(void);
void BattleAnim_InitializeMove126Hit(void);
void BattleAnim_InitializeMove083HitFlames(void);
void BattleAnim_InitializeMove121Hit(void);

/* ---- Breath flames (byte parameter 1: 0 ordinary flame, 1 the move-82 flame, other: white, no colour fades) ---- */

void BattleAnim_RunFireBreathFlameFading(Particle* p);
void BattleAnim_SetupFireBreathFlameFading(Particle* p);
void BattleAnim_ContinueFireBreathFlameFading(Particle* p);
void BattleAnim_CallbackFireSmokeParticle(Particle* p);
void BattleAnim_SetupFireBreathFlameGeometry(Particle* p);
void BattleAnim_ContinueFireBreathFlameGeometry(Particle* p);
/* Ends the frame it reaches the floor, whatever its stage. */
void BattleAnim_FlameRotatingFallColorCycle(Particle* p);
void BattleAnim_SetupFireBreathFlameColoration(Particle* p);
void BattleAnim_ContinueFireBreathFlameColoration(Particle* p);
void BattleAnim_CallbackUnusedDesc4FColorCycleScaleFade(Particle* p);
void BattleAnim_SetupUnusedDesc4FColorCycleScaleFade(Particle* p);
void BattleAnim_MotionUnusedDesc4FColorCycleScaleFade(Particle* p);
void BattleAnim_CallbackEnd15And22And59Desc3DSpinFade(Particle* p);
void BattleAnim_SetupMove126HitFrontFlames(Particle* p);
void BattleAnim_ContinueMove126HitFrontFlames(Particle* p);
/* Variant 0 weak, 1 strong. */
void BattleAnim_RunMove053HitRotation(Particle* p, s32 variant);
void BattleAnim_SetupMove053HitRotation(Particle* p, s32 variant);
void BattleAnim_RunMove053HitRotationWeak(Particle* p);
void BattleAnim_RunMove053HitRotationStrong(Particle* p);
/* Byte parameter 1 is the arm, 0 to 4. */
void BattleAnim_RunMove126FiveArm(Particle* p);
void BattleAnim_SetupMove126FiveArm(Particle* p);
void BattleAnim_ContinueMove126FiveArm(Particle* p);
void BattleAnim_RunMove126FiveArmColoration(Particle* p);
void BattleAnim_SetupMove126FiveArmColoration(Particle* p);

/* ---- Sparks and flame rings ---- */

/* Primitive colour = palette colour byte parameter 1. */
void BattleAnim_RunExpandingHitSpark(Particle* p);
void BattleAnim_SetupExpandingHitSpark(Particle* p);
void BattleAnim_RunMove060HitSparkDrift(Particle* p);
void BattleAnim_CallbackUnusedGrowFadeVariant(Particle* p);
void BattleAnim_RunOscillatingFlameUnderneathVorplin(Particle* p);
void BattleAnim_SetupOscillatingFlameUnderneathVorplin(Particle* p);
/* The ring lasts until the effects are cleaned up. */
void BattleAnim_Move083ParticleUpdate(Particle* p);
void BattleAnim_SetupMove083Flame(Particle* p);
void BattleAnim_CallbackUnusedVariant2(Particle* p);
void BattleAnim_SetupUnusedVariant2(Particle* p);

/* ---- Fireballs, smoke and bombs ---- */

void BattleAnim_RunMove052Projectile(Particle* p);
void BattleAnim_SetupMove052Projectile(Particle* p);
void BattleAnim_Move052ParticleUpdateB(Particle* p);
void BattleAnim_SetupMove052ProjectileAfterimages(Particle* p);
void BattleAnim_Move052ParticleUpdateA(Particle* p);
void BattleAnim_SetupMove052BurstEmitter(Particle* p);
void BattleAnim_RunMove052UseEffect(Particle* p);
void BattleAnim_SetupMove052UseEffect(Particle* p);
void BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade(Particle* p);
void BattleAnim_SetupMove052HitFireball(Particle* p);
void BattleAnim_Move052SpreadScaleAlphaRise(Particle* p);
void BattleAnim_SetupMove052HitSmoke(Particle* p);
void BattleAnim_RunMove007LingeringHitSpark(Particle* p);
void BattleAnim_SetupMove007LingeringHitSpark(Particle* p);
void BattleAnim_RunSecondaryBombMove153(Particle* p);
void BattleAnim_SetupSecondaryBombMove153(Particle* p);
void BattleAnim_RunAfterImpactSmoke(Particle* p);
void BattleAnim_SetupAfterImpactSmoke(Particle* p);
void BattleAnim_RunMove007HitEffect(Particle* p);
void BattleAnim_SetupMove007HitEffect(Particle* p);
/* Size from the bomb size table by byte parameter 2 (other values: the particle's own). */
void BattleAnim_RunBackgroundBombMove153(Particle* p);
void BattleAnim_SetupBackgroundBombMove153(Particle* p);
/* Grows toward the middle bomb size (target 1.5, step 0.15). */
void BattleAnim_RunBoomSmallMove153(Particle* p);
void BattleAnim_SetupBoomSmallMove153(Particle* p);
void BattleAnim_CallbackEnd40Desc48SpreadScaleAlphaFade(Particle* p);
void BattleAnim_SetupMove121HitEffect(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
