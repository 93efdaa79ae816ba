#ifndef GAME_BATTLE_GEOMETRY_EFFECT_SERVICES_H
#define GAME_BATTLE_GEOMETRY_EFFECT_SERVICES_H

/* What the move geometry asks of the effect system: the shared effect matrix every geometry draw loads, and the launch
 * vector from the move's user to its target (the particles that ride on a trail's head are the effect engine's).
 * Game-state thread only. */

#include "game/battle/anim/particle_pool.h"
#include "game/math/matrix.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The battle data's diagnostic for a user anchor on the target's body, printed by the debug monitor. */
extern char sAtToDmZeroDirectionText[64];

void BattleAnim_ResetSharedEffectMatrix(void);
/* Appends the load of the shared effect matrix into the model view (no push). */
Gfx* BattleAnim_LoadSharedEffectMatrix(Gfx* gfx);
/* Start point = the user's effect anchor; direction = the unit vector from it to the target's body, (0, 0, 0) with the
 * diagnostic above when both are one point. */
void BattleAnim_CalcVectorAtToDm(f32* px, f32* py, f32* pz, f32* dx, f32* dy, f32* dz);

#ifdef __cplusplus
}
#endif

#endif
