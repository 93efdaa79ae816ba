#ifndef GAME_BATTLE_EFFECTS_BOOM_EFFECTS_H
#define GAME_BATTLE_EFFECTS_BOOM_EFFECTS_H

/* The Boom effects: the use entry (a held particle model, a pulse, four expanding models, outward and rising puffs
 * on the user) and the hit entry (two expanding models, particle models, small explosions and two kinds of ground
 * puffs on the target), each over a fixed sequence of screen and owner tints. The expanding models' scratchB is
 * their material's environment alpha. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Entries ---- */

void BattleAnim_InitializeBoomUse(void);
void BattleAnim_InitializeBoomHit(void);

/* ---- Behaviours ---- */

void BattleAnim_RunBoomUseEffect1(Particle* p);
void BattleAnim_RunBoomUseEffect2(Particle* p);
void BattleAnim_CallbackStart50And82Pulse_InitParticle(Particle* p);
void BattleAnim_CallbackStart50And82ModelScalePalFade(Particle* p);
/* Byte parameter 2 picks the offset: 0, 1 and 2 as the use timeline places them, other values none. */
void BattleAnim_RunBoomUseEffect6(Particle* p);
void BattleAnim_RunBoomHitEffect1(Particle* p);
void BattleAnim_RunBoomUseEffect3(Particle* p);
void BattleAnim_SetupBoomUseEffect3(Particle* p);
void BattleAnim_RunBoomUseEffect4(Particle* p);
void BattleAnim_SetupBoomUseEffect4(Particle* p);
void BattleAnim_RunBoomHitEffect2(Particle* p);
void BattleAnim_SetupBoomHitEffect2(Particle* p);
void BattleAnim_RunBoomHitEffect3(Particle* p);
void BattleAnim_SetupBoomHitEffect3(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
