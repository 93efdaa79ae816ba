#ifndef GAME_BATTLE_GEOMETRY_LASSO_STRIP_H
#define GAME_BATTLE_GEOMETRY_LASSO_STRIP_H

/* The lasso of the binding moves: one ribbon of up to 200 vertex pairs that winds round the target and tightens in
 * repeated pulls. A single shared record: starting it again restarts it. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define STRIP400_POINTS 400
#define STRIP400_PAIRS 200

typedef struct Strip400State {
    s16 frame;
    s16 loopCount;
    s16 duration;
    Vec3f startPos;
    f32 startRadius;
    f32 minRadius;
    f32 scale;
    f32 fadeScale;
    s16 pointCount; /* vertex pairs in use, 0..200 */
    s16 alpha;
    Vtx* vtx;
    Color_RGB8 innerColor;
    Color_RGB8 outerColor;
} Strip400State;

/* Entry 2i is the inner edge of pair i, 2i + 1 its outer edge; only the inner entry's radius is read. */
typedef struct Strip400Node {
    Vec3f position;
    f32 radius;
} Strip400Node;

/* The battle data's strip set-up list (null: none called). */
extern Gfx* sStrip400SetupDisplayList;

void LassoHit_Init(f32 x, f32 y, f32 z, f32 scale, u8 innerR, u8 innerG, u8 innerB, u8 outerR, u8 outerG, u8 outerB);
/* -1 once the strip has ended. */
s32 LassoHit_Update(void);
Gfx* Strip400_Draw(Gfx* gfx);
/* How far the strip has tightened: 2 x the first radius / (min + start radius) once pulling, else 1.0. */
f32 Strip400_GetTailFadeRatio(void);

#ifdef __cplusplus
}
#endif

#endif
