#ifndef GAME_BATTLE_EFFECTS_START_EFFECTS_H
#define GAME_BATTLE_EFFECTS_START_EFFECTS_H

/* Entries of the effect lists that open and close scene effects: rising and falling sparkle pairs about the ball,
 * a rising fan of 64 sparkles, an expanding flash with a ring of rising sparks, and the explosion of orbiting sparks
 * ending in a sparkle burst. Which scene effect uses which entry is the battle data's effect table. Game-state thread
 * only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Entries ---- */
void BattleAnim_StartEffect137RiseFadePair(void);
void BattleAnim_StartEffect138(void);
void BattleAnim_StartEffect139SparkleGridRise(void);
void BattleAnim_StartEffect140(void);
void BattleAnim_Start135ExpandingMove148AndRisingScale(void);
void BattleAnim_StartEffect134ModeOrbitAndMetadataBurst(void);
void BattleAnim_StartEffect143ModeOrbitAndMetadataBurst(void);
void BattleAnim_Start133OrbitBurstThenStart135(void);
void BattleAnim_StartEffect122GlobalAndOwnerTintFade(void);
/* A Draw filler of the start tables. */
void BattleAnim_DefaultStartEffect_Draw(void);

/* ---- The explosion: orbiting sparks (b2 picks the variant) and the burst that ends it ---- */
void BattleAnim_InitMove153Orbit(Particle* p);
void BattleAnim_Move153OrbitSwirl(Particle* p);
void BattleAnim_InitMove153Burst(Particle* p);
void BattleAnim_Move153BurstEmitter(Particle* p);

/* ---- Behaviours and their lifecycle-1 set-ups ---- */
void BattleAnim_InitStart135Desc1CRisingScale(Particle* p);
void BattleAnim_CallbackStart135Desc1CRisingScaleFade(Particle* p);
void BattleAnim_InitStartEffect135ExpandingMove148(Particle* p);
void BattleAnim_CallbackStart135ExpandingMove148Fade(Particle* p);
void BattleAnim_InitStartEffect139Descriptor22SpinFade(Particle* p);
void BattleAnim_CallbackStartEffect137RiseFade(Particle* p);
void BattleAnim_InitStart139Desc42FallingScale(Particle* p);
void BattleAnim_CallbackStart139Desc42FallingScaleFade(Particle* p);
void BattleAnim_InitStartEffect141Descriptor1CGridRise(Particle* p);
void BattleAnim_CallbackStart141Desc1CGridRiseFade(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
