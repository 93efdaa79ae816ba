#ifndef GAME_BATTLE_EFFECTS_EFFECT_MODELS_H
#define GAME_BATTLE_EFFECTS_EFFECT_MODELS_H

/* Effect models: particles that show a small model from the running move's asset table instead of a quad. Each
 * set-up borrows a display context (an owner context unless it says otherwise), ends its particle at once when none
 * is free, binds the model and its animation, sets scale, offsets, angles and colours, and advances the lifecycle.
 * The pool copies the particle's transform and alpha into the display object each frame and gives the context back
 * when the particle ends. Also the per-species placement corrections that effect and particle models apply.
 * Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Set-ups ---- */

/* Model 33 (34) at 0.2; i of 0, 1, 2 places it at x -10, 0, 10 across the owner with rolls 0x1400, 0, 0xEC00. */
void BattleAnim_InitModelAnimationSlot(Particle* p, s32 i);
void BattleAnim_InitEffect125Model(Particle* p);
void BattleAnim_InitEffect31Model(Particle* p);
void BattleAnim_InitMove146Model(Particle* p);
/* Model 51 (52), played backwards from its last frame when byte 1 is not 0. */
void BattleAnim_InitEffect49Model(Particle* p);
void BattleAnim_SetupMove019UpwardMovementEffect(Particle* p);
void BattleAnim_InitRockModel(Particle* p);
void BattleAnim_InitEffects10And50Model(Particle* p);
void BattleAnim_InitRockModel38(Particle* p);
void BattleAnim_SetupMove059HitSpark(Particle* p);
void BattleAnim_SetupStrongWinds(Particle* p);
void BattleAnim_SetupBitingEffect(Particle* p);
void BattleAnim_Move124ModelAnimFinish_InitParticle(Particle* p);
void BattleAnim_SetupSlimePuddle(Particle* p);
void BattleAnim_CallbackStart95To97End62And63Fade_Init(Particle* p);
void BattleAnim_SetupMove109UseSpotlight(Particle* p);
void BattleAnim_SetupMove109HitSpotlight(Particle* p);
void BattleAnim_SetupMove149Effect(Particle* p);
/* Advances before it borrows: a particle without a context still ends. */
void BattleAnim_SetupMove140HitEffect(Particle* p);

/* ---- Species placement corrections (by the owner's model number) ---- */

void BattleAnim_OffsetParticleForSpecies(Particle* p);
void BattleAnim_ApplyEffect125ModelScaleOffset(Particle* p);
void BattleAnim_ApplyRockSpeciesScaleOffset(Particle* p);
/* Species 95 also moves the particle left by 20. */
f32 BattleAnim_GetSpeciesScaleAdjust(Particle* p);
f32 BattleAnim_GetLargeSpeciesParticleScale(Particle* p);
/* Offsets the particle and answers the scale factor. */
f32 BattleAnim_OffsetAndScaleParticleForLargeSpecies(Particle* p);

/* ---- Empty hooks for callback slots that need no action ---- */

void BattleAnim_ModelEffectNop(ActiveVorplin* participant, s32 value);
void BattleAnim_SwayNop(ActiveVorplin* owner, ActiveVorplin* animated);
void BattleAnim_DefaultEndEffect_Draw(void);

#ifdef __cplusplus
}
#endif

#endif
