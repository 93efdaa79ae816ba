#ifndef GAME_BATTLE_ANIM_PARTICLE_TEXTURES_H
#define GAME_BATTLE_ANIM_PARTICLE_TEXTURES_H

/* The set-up and draw callbacks the battle's particle descriptors name. A set-up callback loads the particle's
 * texture: the address of its first frame plus the frame its rule picks (the particle's own `textureFrame`, or the
 * effect clock), in one format and size. A draw callback sets the colour combine from the particle's colours and
 * emits its quad (camera-facing, rolled, or turned by the particle's rotation); every callback leaves back-face
 * culling on. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The nine quads of the battle fragment, filled from their console bytes at the battle's set-up
 * (ParticleQuadData::Load), in the order below. */
#define PARTICLE_QUAD_COUNT 9
/* A console vertex: s16 x, y, z, u16 flag, s16 s, t, u8 r, g, b, a. */
#define PARTICLE_QUAD_VERTEX_CONSOLE_BYTES 16
extern Vtx sParticleQuadD90[4];
extern Vtx sParticleQuadE50[4];
extern Vtx sParticleQuadE90[4];
extern Vtx sParticleQuadFC0[4];
extern Vtx sParticleQuad1000[4];
extern Vtx sParticleQuad1040[4];
extern Vtx sParticleQuad1080[4];
extern Vtx sParticleQuad1440[4];
extern Vtx sParticleQuad17C0[4];

/* ---- Set-up (texture) callbacks: the argument is the first frame's texels ---- */

void ParticleGfx_LoadTexCallbackIa8_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackIa8FrameC3_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackIa8FrameC3_32x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameC3_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameMod4_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameDiv2Mod4_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameDiv4Mod4_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameDiv2Mod8_32x32(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameC3_32x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameMod10_32x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4_64x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameC3_64x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameMod8_64x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4FrameDiv2Mod8_64x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackI4WrapST_64x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackIa8WrapST_64x64(Particle* p, uintptr_t texture);
void ParticleGfx_LoadTexCallbackTileI4FrameC3_24x24(Particle* p, uintptr_t texture);
void ParticleGfx_TextureCallbackNop(Particle* p, uintptr_t texture);

/* ---- Draw callbacks ---- */

void ParticleGfx_DrawBillboardPrim(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardPrimEnv(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardQuadE50(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardNoiseQuadE50(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardPrimEnvRotatedQuad(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardTextureAlphaRotatedQuad(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardDefaultQuad(Particle* p, CameraNode* camera);
void BattleAnim_Move083ParticleDraw(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardQuad1040(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardQuad1080(Particle* p, CameraNode* camera);
void ParticleGfx_DrawBillboardQuad1440(Particle* p, CameraNode* camera);
void ParticleGfx_DrawPrimEnvTransformedQuad(Particle* p, CameraNode* camera);
void ParticleGfx_DrawDoubleSidedPrimEnvTransformedQuad(Particle* p, CameraNode* camera);
void BattleAnim_Move086ParticleDraw(Particle* p, CameraNode* camera);

#ifdef __cplusplus
}

#include "game/battle/battle_fragment_bytes.h"

namespace ParticleQuadData {
// Fills quad i from the four console vertices at addrs[i] (in the order of the declarations above). A quad whose
// bytes are not there is all zero (it draws nothing). Returns the number filled.
s32 Load(const u32 (&addrs)[PARTICLE_QUAD_COUNT], BattleFragmentBytes::Reader read);
} // namespace ParticleQuadData
#endif

#endif
