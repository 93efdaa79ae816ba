#ifndef GAME_BATTLE_EFFECTS_OWNER_TINTS_H
#define GAME_BATTLE_EFFECTS_OWNER_TINTS_H

/* Body tints of model bursts: the owner's body takes a palette colour and fades in to half alpha, holds, and fades
 * out when a later stage is set from outside. The spawned tints of the palette (drain, random and rainbow cycles,
 * invisibility, the screen quads) live with their spawners in anim/particle_tints.h. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* L1 colour = palette colour byte 1, alpha 0; L2 alpha toward 128 by 4 and holds; L3 (set from outside) alpha toward
 * 0 by 8, then detach. The body colour is written every call, also on the first. */
void BattleAnim_CallbackModelBurstAlphaFade(Particle* p);
void BattleAnim_SetupParticleRecolorTransparent(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
