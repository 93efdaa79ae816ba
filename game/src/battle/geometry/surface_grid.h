#ifndef GAME_BATTLE_GEOMETRY_SURFACE_GRID_H
#define GAME_BATTLE_GEOMETRY_SURFACE_GRID_H

/* The rippling surface of moves 95 and 103: a 16 x 16 grid hung in front of the camera, rippling outward from its
 * centre and fading in and out; heights and normals are recomputed every step. Game-state thread only. */

#include "game/battle/geometry/grid_sheets.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The sheet's render-state list from the battle data (null: none called). */
extern Gfx* sWaterSurfaceMaterialDL;

void Move095Move103Trail_Init(s16 duration);
/* One step; -1 once the frame passes the duration, else 0. */
s32 Move095Move103Trail_IsComplete(void);
/* Recomputes the normal of point (i, j). */
void Move095Move103Trail_Start(s32 i, s32 j);
Gfx* Move095Move103Trail_Draw(Gfx* gfx);
void Move095Move103TrailNode_FillVertex(Trail40Node* node, Vtx* vtx);
void Trail40_Reset(void);

#ifdef __cplusplus
}
#endif

#endif
