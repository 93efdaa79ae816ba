#ifndef GAME_BATTLE_ANIM_PARTICLE_POOL_H
#define GAME_BATTLE_ANIM_PARTICLE_POOL_H

/* The particle and emitter pools as the effect engine drives them: set up once per battle, spawning enabled, the
 * spawn delay of the next emitter requests, and the per-frame tick of the emitters and update of the particles.
 * The pools themselves are not built yet: the tick, the update and the draw passes have nothing to do. Game-state
 * thread. */

#include "game/math/color.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

extern s32 gBattleAnimSpawnDelay;   /* frames added to the delay of every emitter requested from now on */
extern s32 gBattleAnimSpawnEnabled; /* 0 while effect spawning is turned off */

void BattleAnim_InitParticleSystem(void);
void BattleAnim_EnableEffectSpawning(void);
void BattleAnim_ResetSpawnDelayAlias(void);
void BattleAnim_TickEffectSlots(void);
void BattleAnim_UpdateParticlePool(void);
void BattleAnim_DrawWorldParticleChains(CameraNode* camera);
void BattleAnim_DrawScreenParticles(CameraNode* camera);

/* The colour the stage is drawn with; its alpha byte is never written. */
extern Color_RGBA8_u32 sStageTintColor;
void Battle_SetStageTintColor(u8 r, u8 g, u8 b);

#ifdef __cplusplus
}
#endif

#endif
