#ifndef GAME_BATTLE_ANIM_PARTICLE_MATRIX_H
#define GAME_BATTLE_ANIM_PARTICLE_MATRIX_H

/* The frame's particle matrix pool and the matrices particles are drawn with. The effects render cuts the pool from
 * the frame's display-list arena; every particle draw builds a float matrix (row vectors: row 3 is the position) and
 * pushes it as a fixed-point model-view matrix. Entries 0 to 363 take particle transforms, entry 366 the screen
 * pass's projection; a push past entry 363, or into a frame without a pool, emits nothing and the particle is drawn
 * with the matrix the list already holds. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PARTICLE_MATRIX_POOL_BYTES 23520
#define PARTICLE_MATRIX_PUSH_LIMIT 364
#define PARTICLE_MATRIX_ORTHO_SLOT 366

/* A new pool from the frame's arena, index 0; null when the arena has no room. */
void ParticleGfx_AllocMatrixPool(void);

/* ---- Builders ---- */

void ParticleGfx_Build2DTransformMatrix(MtxF* out, s16 x, s16 y, s16 a, f32 k);
void ParticleGfx_Build2DTransformMatrixYScaled(MtxF* out, s16 x, s16 y, s16 a, f32 ky);
void ParticleGfx_BuildTransformMatrix(MtxF* out, Vec3f* p, Vec3s* r, f32 k);
void ParticleGfx_BuildTransformMatrixYScaled(MtxF* out, Vec3f* p, Vec3s* r, f32 ky);
void ParticleGfx_BuildTransformMatrixXYScaled(MtxF* out, Vec3f* p, Vec3s* r, f32 kx, f32 ky);
void ParticleGfx_BuildBillboardMatrix(MtxF* out, MtxF* view, Vec3f* p, f32 k);
void ParticleGfx_BuildBillboardMatrixYScaled(MtxF* out, MtxF* view, Vec3f* p, f32 ky);
void ParticleGfx_BuildBillboardRotatedMatrix(MtxF* out, MtxF* view, Vec3f* p, f32 k, s16 a);
void ParticleGfx_BuildBillboardRotatedMatrixYScaled(MtxF* out, MtxF* view, Vec3f* p, f32 ky, s16 a);

/* ---- Pushers ---- */

void ParticleGfx_PushMatrix(MtxF* m);
void ParticleGfx_Push2DTransform(s16 x, s16 y, s16 a, f32 k);
void ParticleGfx_Push2DTransformYScaled(s16 x, s16 y, s16 a, f32 ky);
void ParticleGfx_PushTransformMatrix(Vec3f* p, Vec3s* r, f32 k);
void ParticleGfx_PushTransformMatrixYScaled(Vec3f* p, Vec3s* r, f32 ky);
void ParticleGfx_PushTransformMatrixXYScaled(Vec3f* p, Vec3s* r, f32 kx, f32 ky);
void ParticleGfx_PushTransformMatrixWithHalfTurnXY(Vec3f* p, Vec3s* r, f32 k);
void ParticleGfx_PushBillboardMatrix(CameraNode* cam, Vec3f* p, f32 k);
void ParticleGfx_PushBillboardMatrixYScaled(CameraNode* cam, Vec3f* p, f32 ky);
void ParticleGfx_PushBillboardRotatedMatrix(CameraNode* cam, Vec3f* p, f32 k, s16 a);
void ParticleGfx_PushBillboardRotatedMatrixYScaled(CameraNode* cam, Vec3f* p, f32 ky, s16 a);

#ifdef __cplusplus
}

/* The frame's pool and its next entry, in one record so that the game's reset leaves no pointer into an old frame's
 * arena. */
struct ParticleMatrixState {
    Mtx* particleMatrixPool = nullptr;
    s32 particleMatrixPoolIndex = 0;
    bool operator==(const ParticleMatrixState&) const = default;
};
extern ParticleMatrixState gParticleMatrices;

namespace ParticleMatrices {
// No pool until the next frame cuts one, as at program start.
void Reset();
} // namespace ParticleMatrices
#endif

#endif
