#ifndef GAME_BATTLE_GEOMETRY_STAT_RIBBONS_H
#define GAME_BATTLE_GEOMETRY_STAT_RIBBONS_H

/* The curtain of light round a creature whose stat rises or falls (and for move 114 and one end effect): a closed
 * band of 31 vertex pairs on a circle whose edges ripple and drift up (rise) or down (fall) while two textures
 * scroll across it. A pool of 4; a spawn while all are busy does nothing. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define STAT_RIBBON_POOL 4
#define STAT_RIBBON_PAIRS 31
#define STAT_RIBBON_VERTICES (STAT_RIBBON_PAIRS * 2)

typedef struct RibbonMeshVertexState {
    Vec3f position;
    s16 texS;
    s16 texT;
    Color_RGBA8 color;
    f32 angle;
    f32 wavePhase;
} RibbonMeshVertexState;

typedef struct RibbonMesh {
    s32 active;
    Vec3f origin;
    f32 radius;
    f32 scale;
    s16 frame;
    s16 duration;    /* drives only the environment fade */
    s16 direction;   /* +1 rising, -1 falling (kind 1) */
    s16 auxEffectId; /* kind 0 only, else -1 */
    f32 riseSpeed;
    s32 primLodFrac;
    s32 primR, primG, primB, primA;
    s32 envR, envG, envB, envA;
    Vtx vertices[STAT_RIBBON_VERTICES]; /* 2j lower edge, 2j + 1 upper edge of pair j */
    RibbonMeshVertexState points[STAT_RIBBON_VERTICES];
} RibbonMesh;

/* Battle data: the phase constants K1..K8 (K2 is single precision there) and the pool's set-up list. */
extern f64 sStatRibbonPhaseConstants[8];
extern Gfx* sStatRibbonSetupDisplayList;

void StatRibbon_Init(void);
void StatRibbon_Configure(RibbonMesh* mesh, s32 primR, s32 primG, s32 primB, s32 envR, s32 envG, s32 envB,
                          s32 primLodFrac, s32 primA, s32 envA);
void StatRibbon_Spawn(f32 x, f32 y, f32 z, f32 radius, f32 scale, s32 kind);
void StatRibbon_UpdateEnvAlpha(RibbonMesh* mesh);
/* -1 when the ribbon is finished, else 0. */
s32 StatRibbon_Update(RibbonMesh* mesh);
/* -1 when none is left running. */
s32 StatRibbon_UpdatePool(void);
Gfx* StatRibbon_Draw(Gfx* gfx, RibbonMesh* mesh);
Gfx* StatRibbon_DrawPool(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
