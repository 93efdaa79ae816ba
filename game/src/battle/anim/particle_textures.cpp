/*
 * Supplies the callbacks that put a particle on screen: one kind loads a texture frame, the other
 * sets the colour combine and emits a quad. The texture loaders go through one helper that steps
 * from the first frame's address to the chosen frame, which is fixed, held by the particle, or
 * taken from the effect clock in gBattleAnimQueue. The draw callbacks pair a combine with one of
 * nine shared vertex quads. Those quads stay zero until ParticleQuadData::Load fills them from
 * big-endian bytes, so that load has to come before any draw that should be visible.
 */
#include "game/battle/anim/particle_textures.h"

#include "game/battle/anim/anim_draw.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_draw.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_texture.h"
#include "game/gfx/gfx_buffer.h"
#include "lumo/utils/ByteOrder.h"

#include <cstring>

// The battle data's particle quads (the data lifting fills them; tests stand in for it): not run state.
Vtx sParticleQuadD90[4] = {};
Vtx sParticleQuadE50[4] = {};
Vtx sParticleQuadE90[4] = {};
Vtx sParticleQuadFC0[4] = {};
Vtx sParticleQuad1000[4] = {};
Vtx sParticleQuad1040[4] = {};
Vtx sParticleQuad1080[4] = {};
Vtx sParticleQuad1440[4] = {};
Vtx sParticleQuad17C0[4] = {};

namespace {

using TexLoader = void (*)(const void*, s32, s32);

// Frame `frame` of a w x h texture whose frames follow one another; I4 takes half a byte a texel.
void TexLoadFrame(TexLoader load, uintptr_t texture, s32 frame, s32 w, s32 h, bool fourBit) {
    // Four-bit texels pack two to a byte: a 32 x 32 frame is 512 bytes in I4 and 1024 in IA8.
    const s32 frameBytes = fourBit ? w * h / 2 : w * h;
    const auto* first = reinterpret_cast<const u8*>(texture);
    // The frame is widened before the multiply, so the offset is computed at pointer width.
    // Nothing here limits the frame to the texture's length, so the caller's rule must. Frame 3 of
    // a 32 x 64 I4 texture starts 3 * 1024 = 3072 bytes in.
    load(first + static_cast<intptr_t>(frame) * frameBytes, w, h);
}

// Primary alpha goes last, after both colours; no environment alpha is passed.
void TexPrimEnv(const Particle* p) {
    ParticleGfx_SetPrimEnvColorCombine(p->prim_r, p->prim_g, p->prim_b, p->env_r, p->env_g, p->env_b, p->prim_a);
}

void TexBillboard(Particle* p, CameraNode* camera, Vtx* quad) {
    ParticleGfx_DrawModelQuad(camera, &p->worldPosition, p->scale, quad);
}

void TexTransformed(Particle* p, Vtx* quad) {
    ParticleGfx_DrawTransformedQuad(&p->worldPosition, &p->rotation, p->scale, quad);
}

// Both faces drawn for this quad only: culling is back on afterwards.
void TexDoubleSided(Particle* p, Vtx* quad) {
    // Display list commands take effect in order, so this has to be appended before the quad.
    Gfx_Append(&gGfxBuffer.displayListHead, BATTLE_ANIM_CULL_OFF_W0, 0);
    TexTransformed(p, quad);
    // Culling is list state that lasts until changed; without this, quads appended later would
    // show their back faces too.
    Gfx_Append(&gGfxBuffer.displayListHead, BATTLE_ANIM_CULL_ON_W0, BATTLE_ANIM_CULL_BACK);
}

} // namespace

extern "C" {

void ParticleGfx_LoadTexCallbackIa8_32x32(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureIa8, texture, 0, 32, 32, false);
}

// The frame comes from the particle, so particles sharing one texture can show different frames at
// once.
void ParticleGfx_LoadTexCallbackIa8FrameC3_32x32(Particle* p, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureIa8, texture, p->textureFrame, 32, 32, false);
}

void ParticleGfx_LoadTexCallbackIa8FrameC3_32x64(Particle* p, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureIa8, texture, p->textureFrame, 32, 64, false);
}

void ParticleGfx_LoadTexCallbackI4_32x32(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, 0, 32, 32, true);
}

void ParticleGfx_LoadTexCallbackI4FrameC3_32x32(Particle* p, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, p->textureFrame, 32, 32, true);
}

// The frame comes from the shared effect clock, so particles drawn in the same frame show the same
// image.
void ParticleGfx_LoadTexCallbackI4FrameMod4_32x32(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameMod4, 32, 32, true);
}

void ParticleGfx_LoadTexCallbackI4FrameDiv2Mod4_32x32(Particle* /*p*/, uintptr_t texture) {
    // The mask keeps the low two bits, giving frames 0 to 3: a value of 6 picks frame 2, 1024
    // bytes in.
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameDiv2 & 3, 32, 32, true);
}

void ParticleGfx_LoadTexCallbackI4FrameDiv4Mod4_32x32(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameDiv4 & 3, 32, 32, true);
}

void ParticleGfx_LoadTexCallbackI4FrameDiv2Mod8_32x32(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameDiv2 & 7, 32, 32, true);
}

void ParticleGfx_LoadTexCallbackI4FrameC3_32x64(Particle* p, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, p->textureFrame, 32, 64, true);
}

void ParticleGfx_LoadTexCallbackI4FrameMod10_32x64(Particle* /*p*/, uintptr_t texture) {
    // Ten is not a power of two, so this takes a remainder instead of a mask: counter 23 picks
    // frame 3.
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameCounter % 10, 32, 64, true);
}

void ParticleGfx_LoadTexCallbackI4_64x64(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, 0, 64, 64, true);
}

void ParticleGfx_LoadTexCallbackI4FrameC3_64x64(Particle* p, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, p->textureFrame, 64, 64, true);
}

void ParticleGfx_LoadTexCallbackI4FrameMod8_64x64(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameMod8, 64, 64, true);
}

void ParticleGfx_LoadTexCallbackI4FrameDiv2Mod8_64x64(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureI4Alias, texture, gBattleAnimQueue.particleFrameDiv2 & 7, 64, 64, true);
}

void ParticleGfx_LoadTexCallbackI4WrapST_64x64(Particle* /*p*/, uintptr_t texture) {
    // The wrap masks come from the size, which works out exactly here because 64 is a power of two
    // (log2 is 6).
    TexLoadFrame(ParticleGfx_LoadTextureI4WrapST, texture, 0, 64, 64, true);
}

void ParticleGfx_LoadTexCallbackIa8WrapST_64x64(Particle* /*p*/, uintptr_t texture) {
    TexLoadFrame(ParticleGfx_LoadTextureIa8WrapST, texture, 0, 64, 64, false);
}

void ParticleGfx_LoadTexCallbackTileI4FrameC3_24x24(Particle* p, uintptr_t texture) {
    // A row of 24 four-bit texels is 12 bytes, not a whole number of 64-bit words, and a tile load
    // handles rows separately. Each frame is 288 bytes.
    TexLoadFrame(ParticleGfx_LoadTextureTileI4Alias, texture, p->textureFrame, 24, 24, true);
}

// Appends nothing, so the following draw samples whatever texture the list already has set.
void ParticleGfx_TextureCallbackNop(Particle* /*p*/, uintptr_t /*texture*/) {}

void ParticleGfx_DrawBillboardPrim(Particle* p, CameraNode* camera) {
    ParticleGfx_SetPrimColorTextureCombine(p->prim_r, p->prim_g, p->prim_b, p->prim_a);
    TexBillboard(p, camera, sParticleQuadE50);
}

void ParticleGfx_DrawBillboardPrimEnv(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    TexBillboard(p, camera, sParticleQuadD90);
}

void ParticleGfx_DrawBillboardQuadE50(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    TexBillboard(p, camera, sParticleQuadE50);
}

// Takes the same seven colour values as the plain primary and environment combine, but through the
// noise combine.
void ParticleGfx_DrawBillboardNoiseQuadE50(Particle* p, CameraNode* camera) {
    ParticleGfx_SetPrimEnvNoiseCombine(p->prim_r, p->prim_g, p->prim_b, p->env_r, p->env_g, p->env_b, p->prim_a);
    TexBillboard(p, camera, sParticleQuadE50);
}

// Only rotation.z is used: the quad keeps facing the camera and rolls in its plane.
void ParticleGfx_DrawBillboardPrimEnvRotatedQuad(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    ParticleGfx_DrawModelQuadRotated(camera, &p->worldPosition, p->scale, sParticleQuadE50, p->rotation.z);
}

// Only the particle's alpha reaches the combine; its primary and environment colours have no
// effect here.
void ParticleGfx_DrawBillboardTextureAlphaRotatedQuad(Particle* p, CameraNode* camera) {
    ParticleGfx_SetTextureAlphaCombine(p->prim_a);
    ParticleGfx_DrawModelQuadRotated(camera, &p->worldPosition, p->scale, sParticleQuadFC0, p->rotation.z);
}

// Sets no combine, so the colours depend on the one already in force in the list.
void ParticleGfx_DrawBillboardDefaultQuad(Particle* p, CameraNode* camera) {
    TexBillboard(p, camera, sParticleQuadE90);
}

void BattleAnim_Move083ParticleDraw(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    TexBillboard(p, camera, sParticleQuad1000);
}

void ParticleGfx_DrawBillboardQuad1040(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    TexBillboard(p, camera, sParticleQuad1040);
}

void ParticleGfx_DrawBillboardQuad1080(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    TexBillboard(p, camera, sParticleQuad1080);
}

void ParticleGfx_DrawBillboardQuad1440(Particle* p, CameraNode* camera) {
    TexPrimEnv(p);
    TexBillboard(p, camera, sParticleQuad1440);
}

// The camera is not used: the quad's facing comes from the particle's own rotation.
void ParticleGfx_DrawPrimEnvTransformedQuad(Particle* p, CameraNode* /*camera*/) {
    TexPrimEnv(p);
    TexTransformed(p, sParticleQuad17C0);
}

void ParticleGfx_DrawDoubleSidedPrimEnvTransformedQuad(Particle* p, CameraNode* /*camera*/) {
    TexPrimEnv(p);
    TexDoubleSided(p, sParticleQuadD90);
}

void BattleAnim_Move086ParticleDraw(Particle* p, CameraNode* /*camera*/) {
    TexPrimEnv(p);
    TexDoubleSided(p, sParticleQuad1440);
}

} // extern "C"

s32 ParticleQuadData::Load(const u32 (&addrs)[PARTICLE_QUAD_COUNT], BattleFragmentBytes::Reader read) {
    // This order must match addrs entry for entry; a swap would give draws the wrong shape.
    Vtx* const quads[PARTICLE_QUAD_COUNT] = {sParticleQuadD90,  sParticleQuadE50,  sParticleQuadE90,
                                             sParticleQuadFC0,  sParticleQuad1000, sParticleQuad1040,
                                             sParticleQuad1080, sParticleQuad1440, sParticleQuad17C0};
    s32 filled = 0;
    for (s32 q = 0; q < PARTICLE_QUAD_COUNT; q++) {
        Vtx* quad = quads[q];
        // Cleared before the read, so a failed read cannot leave vertices from an earlier load.
        // The size is spelled out because quad is a pointer, not an array.
        std::memset(quad, 0, sizeof(Vtx) * 4);
        const u8* bytes = read(addrs[q], PARTICLE_QUAD_VERTEX_CONSOLE_BYTES * 4);
        if (bytes == nullptr) {
            // One missing quad does not stop the others; it is just left out of the count.
            continue;
        }
        for (s32 v = 0; v < 4; v++) {
            const u8* at = bytes + v * PARTICLE_QUAD_VERTEX_CONSOLE_BYTES;
            Vtx_t& out = quad[v].v;
            for (s32 i = 0; i < 3; i++) {
                // The cast restores the sign: bytes FF F0 load as 0xFFF0 and become -16.
                out.ob[i] = static_cast<s16>(Lumo::LoadBe16(at + 2 * i));
            }
            out.flag = Lumo::LoadBe16(at + 6);
            out.tc[0] = static_cast<s16>(Lumo::LoadBe16(at + 8));
            out.tc[1] = static_cast<s16>(Lumo::LoadBe16(at + 10));
            // The last four bytes, 12 to 15, are single-byte values with no byte order to convert.
            std::memcpy(out.cn, at + 12, 4);
        }
        filled++;
    }
    // Ranges from 0 to PARTICLE_QUAD_COUNT; a lower count than that means some quads are still
    // zero.
    return filled;
}
