#ifndef GAME_BATTLE_GEOMETRY_NODE_TRAILS_H
#define GAME_BATTLE_GEOMETRY_NODE_TRAILS_H

/* Ribbons streaming behind a flying object: petals (move 80), leaves (move 75) and spikes (move 131). The head
 * moves by its own rule and every other node takes the state its predecessor had at the start of the frame, so the
 * chain replays the head's path one frame late per node. Pools ignore a start when full. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TRAIL50_POOL 50
#define TRAIL50_NODES 10
#define FOUR_STREAM_POOL 4
#define FOUR_STREAM_NODES 15

typedef struct Trail50EffectNode {
    u8 alpha;
    f32 halfWidth;
    f32 angle; /* radians */
    Vec3f position;
    Vec3f velocity;
    Vec3f swirlVelocity;
    f32 prevHalfWidth;
    f32 prevAngle;
    Vec3f prevPosition;
    Vec3f prevVelocity;
} Trail50EffectNode;

typedef struct Trail50Effect {
    s16 active;
    s16 phase; /* 0 swirl, 1 fly */
    s16 frame;
    s16 duration;  /* frames of the fly phase */
    s16 direction; /* sign of the sideways acceleration while flying */
    Color_RGB8 color;
    f32 scale; /* half the user's species base scale */
    f32 maxHalfWidth;
    f32 angleStep;
    Vtx* vtx;
    Vec3f startPos;
    Trail50EffectNode nodes[TRAIL50_NODES]; /* node 0 is the head */
} Trail50Effect;

typedef struct FourStreamTrailNode {
    u8 alpha;
    f32 halfWidth;
    f32 angle;
    Vec3f position;
    Vec3f velocity;
    f32 prevHalfWidth;
    f32 prevAngle;
    Vec3f prevPosition;
    Vec3f prevVelocity;
} FourStreamTrailNode;

typedef struct OwnerLinkedFourStream {
    s16 active;
    s16 frame;
    s16 duration;
    s16 direction;
    Color_RGB8 color;
    f32 maxHalfWidth;
    f32 angleStep;
    f32 heading; /* degrees */
    Vtx* vtx;
    Vec3f targetPos; /* the start point; its y is the height the head is pulled toward */
    u8 unused[12];
    Particle* particle; /* rides on the head; may be the pool's failure marker */
    FourStreamTrailNode nodes[FOUR_STREAM_NODES];
} OwnerLinkedFourStream;

/* The battle data's head objects and strip set-up lists (null: none called). */
extern Gfx* sMove080HeadDisplayList;
extern Gfx* sMove080StripDisplayList;
extern Gfx* sMove075HeadDisplayList;
extern Gfx* sMove075StripDisplayList;
extern Gfx* sMove131HeadDisplayList;
extern Gfx* sMove131StripDisplayList;

/* ---- move 80 (petals) ---- */
void Move080Trail_Init(void);
void Move080Trail_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                        f32 halfWidth, f32 maxHalfWidth, s16 duration);
/* The update of the whole pool; always 0. */
s32 Move080Trail_IsComplete(void);
void Move080Trail_AdvanceNodes(Trail50Effect* trail);
void Move080Trail_Update(f32 angle, Vec3f* out, f32 radius);
Gfx* Move080Trail_Draw(Gfx* gfx);

/* ---- move 75 (leaves) ---- */
void Move075Trail_Init(void);
void Move075Trail_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                        f32 halfWidth, f32 maxHalfWidth, s16 duration);
s32 Move075Trail_IsComplete(void);
void Move075Trail_AdvanceNodes(Trail50Effect* trail);
void Move075Trail_Update(f32 angle, Vec3f* out, f32 radius);
Gfx* Move075Trail_Draw(Gfx* gfx);

/* ---- move 131 (spikes) ---- */
void Move131FourStream_Init(void);
void Move131FourStream_Start(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                             f32 halfWidth, f32 maxHalfWidth, s16 duration);
s32 Move131FourStream_IsComplete(void);
void Move131FourStream_UpdateNodeChain(OwnerLinkedFourStream* stream);
void Move131FourStream_Update(f32 angle, Vec3f* out, f32 radius);
Gfx* Move131FourStream_Draw(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
