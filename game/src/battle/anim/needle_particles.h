#ifndef GAME_BATTLE_ANIM_NEEDLE_PARTICLES_H
#define GAME_BATTLE_ANIM_NEEDLE_PARTICLES_H

/* The small glowing particle at the head of a needle move's node chain: white with a light-blue environment colour,
 * growing in place while the chain moves it. Kind 1 fades out over its frames; kind 2 lives until the chain ends it.
 * The chain code asks for it through BattleAnim_SpawnSecondaryOwnerParticle, so it lives beside the effect engine
 * rather than with the per-move entries. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_ANIM_NEEDLE_FADING 1
#define BATTLE_ANIM_NEEDLE_HELD 2
/* The anchor mode of a particle placed by its chain: no anchor rule moves it. */
#define PARTICLE_ANCHOR_CHAIN_HEAD 21

/* Kind 1 or 2 gives the particle its behaviour and descriptor (26 and 23). Any other kind would leave it without a
 * behaviour: the particle is ended instead, logged once. */
void BattleAnim_InitStingerMoveParticle(Particle* p, u8 kind);
/* Scale 0.1, white, environment (100, 200, 255), opaque; advances to lifecycle 2. */
void BattleAnim_InitStingerTrailColor(Particle* p);
void BattleAnim_InitStingerTrailColorDuplicate(Particle* p);
void BattleAnim_UpdateNeedleBlueFadeGrow(Particle* p);
void BattleAnim_UpdateSecondaryOwnerParticleBlueGrow(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
