#ifndef GAME_BATTLE_STAGE_THICK_LINE_H
#define GAME_BATTLE_STAGE_THICK_LINE_H

/* One glowing beam segment between two points: a flat ten-vertex mesh turned toward the viewer, bright along the
 * centre line. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define THICK_LINE_VERTEX_COUNT 10

/* The vertex template (texture coordinates and outer colours) and the beam set-up list: battle-fragment data, null
 * until lifted; without a template the vertices start zeroed. */
extern const Vtx* sThickLineVertexTemplate;
extern const void* sThickLineSetupDL;

/* Appends the beam's commands at `list`; when the frame's buffer has no room for its matrix and vertices, appends
 * nothing (logged once) and returns `list`. */
Gfx* Gfx_DrawThickLine(Gfx* list, Vec3f* p1, Vec3f* p2, Vec3f* viewer, f32 width, u8 r, u8 g, u8 b, u8 a);

#ifdef __cplusplus
}
#endif

#endif
