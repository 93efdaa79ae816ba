#ifndef GAME_BATTLE_ANIM_PARTICLE_GFX_H
#define GAME_BATTLE_ANIM_PARTICLE_GFX_H

/* The display-list commands particle draws append at gDisplayListHead. Game-state thread only. */

#include "liblumo/libhexos/ultratypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

void ParticleGfx_PipeSync(void);
void ParticleGfx_SetPrimColor(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetEnvColor(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetFogColor(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetBlendColor(u8 r, u8 g, u8 b, u8 a);
/* A call of a battle-data display list, translated first; null calls nothing. */
void ParticleGfx_CallList(const Gfx* list);

#ifdef __cplusplus
}
#endif

#endif
