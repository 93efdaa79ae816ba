#ifndef GAME_BATTLE_GEOMETRY_RADIAL_MESH_H
#define GAME_BATTLE_GEOMETRY_RADIAL_MESH_H

/* The radial mesh: a tube swept along a chain of 20 nodes that leave a start point one after another, each node a
 * ring of vertices round the direction of travel, consecutive rings joined by quads. Ten kinds (0..9) differ in
 * ring shape, colours, node motion and draw passes. A pool of 10 sharing one auxiliary effect slot; a start while
 * all are busy is ignored. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RADIAL20_POOL 10
#define RADIAL20_NODES 20
#define RADIAL20_KINDS 10

typedef struct Radial20Node {
    f32 startDelay; /* frames before the node moves */
    u8 alpha;
    f32 halfWidth; /* ring radius */
    f32 angle;     /* radians, the ring's turn about the x axis */
    Vec3f position;
    Vec3f velocity;
} Radial20Node;

typedef struct Radial20 {
    s16 active;
    s16 auxEffectId; /* shared by the pool; -1 when none could be had */
    s16 frame;
    s16 duration;
    s16 variant; /* mesh kind 0..9 */
    Color_RGBA8 color;
    f32 maxHalfWidth;
    f32 angleStep;
    Vtx* vtx;
    Radial20Node nodes[RADIAL20_NODES];
} Radial20;

/* Battle data: the mesh set-up list (null: none called), kind 9's three radius factors and its 3 x 3 colour table
 * (channel k of arm x at byte 4 k + x). */
extern Gfx* sRadial20SetupDisplayList;
extern f32 sRadial20Kind9RadiusFactors[3];
extern u8 sRadial20Kind9Colors[12];

/* Takes an auxiliary slot and clears the pool; returns the slot (-1 when none was free). */
s16 Radial20_ResetPool(void);
void Move161Radial_EmitVariantA(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha,
                                f32 angleStep, f32 halfWidth, f32 maxHalfWidth, s16 duration);
void Radial20_VariantB(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration);
void Radial20_VariantC(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration);
void Radial20_VariantD(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration);
void Radial20_VariantE(f32 x, f32 y, f32 z, f32 vx, f32 vy, f32 vz, s16 kind, u8 r, u8 g, u8 b, u8 alpha, f32 angleStep,
                       f32 halfWidth, f32 maxHalfWidth, s16 duration);
/* 0 while any record moved this frame, -1 when none did. */
s32 Radial20_IsComplete(void);
void Radial20_UpdateNode(Radial20* mesh);
void Radial20_RotateVertexOffset(f32 angle, Vec3f* out, f32 radius);
Gfx* Radial20_Draw(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
