#ifndef GAME_BATTLE_ANIM_PARTICLE_DRAW_H
#define GAME_BATTLE_ANIM_PARTICLE_DRAW_H

/* The geometry of particle draws: a quad (vertex slots 0-3) or triangle (0-2) of the caller's vertices drawn with
 * the shared quad or triangle list, after pushing the particle's transform, billboard or rotated billboard into the
 * frame's matrix pool; and texture atlases drawn tile by tile. A draw made with the pool full still draws, with the
 * matrix the list already holds. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/scene/geo_node.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The shared geometry: slots 0-3 as two triangles, slots 0-2 as one. */
extern const Gfx* sParticleQuadDisplayList;
extern const Gfx* sParticleTriangleDisplayList;

void ParticleGfx_DrawQuadVertices(Vtx* quad);
void ParticleGfx_DrawTransformedQuad(Vec3f* p, Vec3s* r, f32 k, Vtx* quad);
void ParticleGfx_DrawTransformedQuadYScaled(Vec3f* p, Vec3s* r, f32 ky, Vtx* quad);
void ParticleGfx_DrawTransformedQuadXYScaled(Vec3f* p, Vec3s* r, f32 kx, f32 ky, Vtx* quad);
void ParticleGfx_DrawTransformedTriangle(Vec3f* p, Vec3s* r, f32 k, Vtx* triangle);
void ParticleGfx_DrawModelQuad(CameraNode* cam, Vec3f* p, f32 k, Vtx* quad);
void ParticleGfx_DrawModelQuadYScaled(CameraNode* cam, Vec3f* p, f32 ky, Vtx* quad);
void ParticleGfx_DrawModelQuadRotated(CameraNode* cam, Vec3f* p, f32 k, Vtx* quad, s16 a);
void ParticleGfx_DrawModelQuadRotatedYScaled(CameraNode* cam, Vec3f* p, f32 ky, Vtx* quad, s16 a);
void ParticleGfx_DrawModelTriangle(CameraNode* cam, Vec3f* p, f32 k, Vtx* triangle);
void ParticleGfx_DrawModelTriangleRotated(CameraNode* cam, Vec3f* p, f32 k, Vtx* triangle, s16 a);

/* Tiles of w x h texels stored one after another, drawn row by row with four vertices each; texturing is turned
 * off after them, also when the atlas holds no whole tile. */
void ParticleGfx_DrawI8TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h);
void ParticleGfx_DrawIa16TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h);
void ParticleGfx_DrawIa8TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h);
void ParticleGfx_DrawI4TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h);
void ParticleGfx_DrawI4TextureAtlasTiled(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h);

#ifdef __cplusplus
}
#endif

#endif
