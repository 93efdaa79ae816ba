#ifndef GAME_BATTLE_GEOMETRY_GRID_SHEETS_H
#define GAME_BATTLE_GEOMETRY_GRID_SHEETS_H

/* The waving sheets that hang in front of the camera: a 16 x 16 grid of nodes with normals, re-shaped every frame
 * and drawn as 15 x 15 quads with alternating diagonals. The ripple sheet (move 47) carries a wave phase per node
 * seeded by ripples; the radial-wave sheet (moves 134 and 48) is a travelling wave of the distance from the
 * grid's origin. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GRID_SHEET_SIDE 16
#define GRID_SHEET_NODES (GRID_SHEET_SIDE * GRID_SHEET_SIDE)

typedef struct Trail40VariantNode {
    Vec3f position;
    Vec3f normal;
    s16 texS;
    s16 texT;
    f32 wavePhase; /* radians */
} Trail40VariantNode;

typedef struct Trail40Node {
    Vec3f position;
    Vec3f normal;
    s16 texS;
    s16 texT;
} Trail40Node;

typedef struct Trail40VariantSheet {
    s16 frame;
    s16 duration;
    s16 alpha;     /* 0..128 */
    f32 amplitude; /* kept, never read */
    Vtx* vertices;
    Mtx* matrix;
    Trail40VariantNode nodes[GRID_SHEET_NODES]; /* node (i, k) at 16 i + k */
} Trail40VariantSheet;

typedef struct Trail40Sheet {
    s16 frame;
    s16 duration;
    s16 alpha; /* 0..80 */
    f32 amplitude;
    Vtx* vertices;
    Mtx* matrix;
    Trail40Node nodes[GRID_SHEET_NODES];
} Trail40Sheet;

/* The battle data's set-up lists of the two sheets (null: none called). */
extern Gfx* sRippleSheetSetupDisplayList;
extern Gfx* sRadialWaveSheetSetupDisplayList;

/* ---- Ripple sheet (move 47) ---- */
void Move047Trail_InitPool(s16 duration);
void Move047Trail_ApplyRippleAtPoint(s16 k, s16 i);
/* -1 once the frame passes the duration, else 0. */
s32 Move047Trail_AdvanceTimer(void);
void Move047Trail_UpdateNodes(s32 i, s32 k);
void Move047Trail_WriteVertex(Trail40VariantNode* node, Vtx* vtx);
void Trail40Variant_SetupCameraTransform(void);
Gfx* Move047Trail_BuildGfx(Gfx* gfx);

/* ---- Radial-wave sheet (moves 134 and 48) ---- */
void Trail40GridAlt_Init(s16 duration);
s32 Trail40GridAlt_IsComplete(void);
void Trail40GridAlt_Start(s32 i, s32 k);
void Trail40GridAlt_FillVertex(Trail40Node* node, Vtx* vtx);
void Trail40GridAlt_Reset(void);
Gfx* Trail40GridAlt_Draw(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
