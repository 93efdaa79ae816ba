#ifndef GAME_BATTLE_GEOMETRY_STREAM_TRAILS_H
#define GAME_BATTLE_GEOMETRY_STREAM_TRAILS_H

/* Streams of 15 nodes whose head flies while each other node replays the node in front one frame late, drawn as a
 * ribbon of 14 quads with a small model at the head. The four-stream (move 49) slows down along x, turns back and
 * steers toward its start point in y and z, scaled by the user's size; the owner-anchored stream (Stinger)
 * speeds up the way it started and carries one of the user's particles. Four of each at once; a start into a full
 * pool is dropped. The stepping calls never report completion: the move wrappers end them by frame count.
 * Game-state thread only. */

#include "game/battle/anim/particle_pool.h"
#include "game/battle/geometry/node_trails.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define STREAM_TRAIL_VERTICES (2 * FOUR_STREAM_NODES)

typedef struct FourStreamTrail {
    s16 active;
    s16 frame;
    s16 duration;
    s16 direction; /* sign of the start velocity's x, 0 counting as +1 */
    Color_RGB8 color;
    f32 scale; /* 0.75 x the user's model scale, set by the pool initialisation */
    f32 maxHalfWidth;
    f32 angleStep;
    Vtx* vtx;
    Vec3f targetPos; /* the start point, steered toward in y and z */
    FourStreamTrailNode nodes[FOUR_STREAM_NODES];
} FourStreamTrail;

typedef struct OwnerAnchoredFourStream {
    s16 active;
    s16 frame;
    s16 duration;
    s16 direction;
    Color_RGB8 color;
    f32 maxHalfWidth;
    f32 angleStep;
    Vtx* vtx;
    Particle* particle; /* rides on the head; may be the pool's failure marker */
    FourStreamTrailNode nodes[FOUR_STREAM_NODES];
} OwnerAnchoredFourStream;

/* The battle data's head models and ribbon render-state lists (null: none called). */
extern Gfx* sFourStreamHeadDL;
extern Gfx* sFourStreamStripMaterialDL;
extern Gfx* sOwnerAnchoredHeadDL;
extern Gfx* sOwnerAnchoredStripMaterialDL;

/* ---- four-stream (move 49) ---- */
void FourStreamTrail_Init(void);
void FourStreamTrail_Start(f32 startX, f32 startY, f32 startZ, f32 velX, f32 velY, f32 velZ, u8 r, u8 g, u8 b, u8 alpha,
                           f32 angleStep, f32 startHalfWidth, f32 maxHalfWidth, s16 duration);
/* Steps every active stream, freeing those past their duration; always 0. */
s32 FourStreamTrail_IsComplete(void);
void FourStreamTrail_UpdateNodeChain(FourStreamTrail* stream);
Gfx* FourStreamTrail_Draw(Gfx* gfx);
void FourStreamTrail_Update(f32 angle, Vec3f* out, f32 halfWidth, f32 scale);

/* ---- owner-anchored stream (Stinger) ---- */
void OwnerAnchoredFourStream_Init(void);
void OwnerAnchoredFourStream_Start(f32 startX, f32 startY, f32 startZ, f32 velX, f32 velY, f32 velZ, u8 r, u8 g, u8 b,
                                   u8 alpha, f32 angleStep, f32 startHalfWidth, f32 maxHalfWidth, s16 duration);
s32 OwnerAnchoredFourStream_IsComplete(void);
void OwnerAnchoredFourStream_UpdateNodeChain(OwnerAnchoredFourStream* stream);
Gfx* OwnerAnchoredFourStream_Draw(Gfx* gfx);
void OwnerAnchoredFourStream_Update(f32 angle, Vec3f* out, f32 halfWidth);

#ifdef __cplusplus
}
#endif

#endif
