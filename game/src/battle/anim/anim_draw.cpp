/*
 * Turns battle effect particles into display list commands. The public draw functions take a
 * particle and a camera, and many just choose an asset id, a set-up list and geometry for a shared
 * helper. A textured draw first looks up its texture in gBattleAnimAssets and its vertices, and
 * gives up before appending commands if one is missing; then it emits set-up, texture, colours and
 * geometry. Animation frames come from the particle's own textureFrame or from counters in
 * gBattleAnimQueue that particles share. Culling is part of the display list's state, so a draw
 * that turns it off turns it on again at its end.
 */
#include "game/battle/anim/anim_draw.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_draw.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_texture.h"
#include "game/battle/battle_faults.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"

// The battle data's set-up lists and vertices (the data lifting fills them; tests stand in for it): not run state.
const Gfx* gDL_EffectDrawSetupA = nullptr;
const Gfx* gDL_EffectDrawSetupB = nullptr;
const Gfx* gDL_EffectDrawSetupC = nullptr;
const Gfx* gDL_ItemIcon = nullptr;
// Entries, like the separate vertex pointers below, go through DrawVertices at each use, so a null
// one costs that draw and nothing more.
Vtx* gBattleAnimDrawVertices[BATTLE_ANIM_VTX_COUNT] = {};
Vtx* gVtx_UI_TriangleSmall = nullptr;
Vtx* gVtx_UI_ComplexQuad = nullptr;
Vtx* gVtx_UI_RectVertical = nullptr;
Vtx* gFullscreenQuadVtx = nullptr;

namespace {

// Half of the 0 to 255 range, so the two texture layers get about equal weight.
constexpr s32 kDrawLodFraction = 128;
// A full turn is 0x10000 in 16-bit angles, so adding this may wrap past the sign bit.
constexpr u16 kDrawQuarterTurn = 0x4000;
// Bytes in one frame. I4 packs two texels in a byte, so 32 x 32 / 2 = 512, 32 x 96 / 2 = 1536 and
// 64 x 64 / 2 = 2048; IA8 uses a full byte, so 32 x 64 = 2048.
constexpr size_t kDrawI4Frame32x32 = 512;
constexpr size_t kDrawI4Frame32x96 = 1536;
constexpr size_t kDrawIa8Frame32x64 = 2048;
constexpr size_t kDrawI4Cell64x64 = 2048;

// The asset's bytes, or null (logged once) when no loaded table gave it: the particle is then not drawn.
const u8* DrawAsset(s32 id) {
    // The id is used as an index without a range test. Callers here pass constants from 0x13 to
    // 0xC3, inside the table; a computed id would need a check first.
    const auto* asset = static_cast<const u8*>(gBattleAnimAssets.battleAnimAssetPointers[id]);
    if (asset == nullptr) {
        Battle_ReportFault(BattleFault::MissingAsset,
                           "battle effects: a particle draw needs asset {:#x}, which is not loaded; it is not drawn",
                           id);
    }
    return asset;
}

Vtx* DrawVertices(Vtx* v) {
    if (v == nullptr) {
        Battle_ReportFault(BattleFault::MissingAsset,
                           "battle effects: a particle draw's geometry is not loaded; it is not drawn");
    }
    return v;
}

// With culling off, a flat quad shows from both sides. The setting stays in force for later
// commands, so a call with false needs a matching call with true after the geometry.
void DrawCulling(bool on) {
    Gfx_Append(&gGfxBuffer.displayListHead, on ? BATTLE_ANIM_CULL_ON_W0 : BATTLE_ANIM_CULL_OFF_W0,
               on ? BATTLE_ANIM_CULL_BACK : 0);
}

// Alpha goes last here, after the environment colour; the LOD version below takes it between the
// two colours. Swapping the orders would still compile, as these are plain numbers.
void DrawPrimEnv(const Particle* p) {
    ParticleGfx_SetPrimEnvColorCombine(p->prim_r, p->prim_g, p->prim_b, p->env_r, p->env_g, p->env_b, p->prim_a);
}

void DrawPrimEnvLod(const Particle* p) {
    ParticleGfx_SetPrimEnvLodCombine(kDrawLodFraction, p->prim_r, p->prim_g, p->prim_b, p->prim_a, p->env_r, p->env_g,
                                     p->env_b);
}

// A frame of a strip: frames of `frameBytes` one after another.
const u8* DrawFrame(const u8* strip, s32 frame, size_t frameBytes) {
    return strip + static_cast<ptrdiff_t>(frame) * static_cast<ptrdiff_t>(frameBytes);
}

// For these draws worldPosition holds screen coordinates. The casts cut the fraction toward zero:
// 12.9 becomes 12 and -3.7 becomes -3.
void DrawScreenTransform(Particle* p) {
    ParticleGfx_Push2DTransform(static_cast<s16>(p->worldPosition.x), static_cast<s16>(p->worldPosition.y),
                                p->rotation.z, p->scale);
}

// Set-up list, culling off, a 32 x 32 I4 texture, the particle's colours, its transformed quad, culling on.
void DrawCulledI4Quad(Particle* p, const Gfx* setup, const u8* texture, Vtx* quad, const Vec3s& rotation) {
    ParticleGfx_CallList(setup);
    DrawCulling(false);
    ParticleGfx_LoadTextureI4Alias(texture, 32, 32);
    DrawPrimEnv(p);
    // Copied because the draw call takes a pointer it could write through, while the caller's
    // rotation is const.
    Vec3s r = rotation;
    ParticleGfx_DrawTransformedQuad(&p->worldPosition, &r, p->scale, quad);
    DrawCulling(true);
}

// The particle's colours and alpha are not passed on here, so changing them has no effect on these
// sprites.
void DrawRgba16Quad(Particle* p, s32 asset) {
    const u8* texture = DrawAsset(asset);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[BATTLE_ANIM_VTX_QUAD_1C]);
    if (texture == nullptr || quad == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupC);
    DrawCulling(false);
    ParticleGfx_LoadTextureRgba16(texture, 32, 32);
    ParticleGfx_DrawTransformedQuad(&p->worldPosition, &p->rotation, p->scale, quad);
    DrawCulling(true);
}

void DrawFlame(Particle* p, CameraNode* camera, const Gfx* setup) {
    // The three lookups are made before the test, so one call reports each piece that is missing.
    const u8* flame = DrawAsset(0x76);
    const u8* overlay = DrawAsset(0x77);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[BATTLE_ANIM_VTX_FLAME_QUAD]);
    if (flame == nullptr || overlay == nullptr || quad == nullptr || camera == nullptr) {
        return;
    }
    ParticleGfx_CallList(setup);
    // Two motions are combined: textureFrame picks the flame picture, while the overlay scrolls
    // over it along t on its own.
    ParticleGfx_LoadTextureIa8(DrawFrame(flame, p->textureFrame, kDrawIa8Frame32x64), 32, 64);
    ParticleGfx_LoadTextureI4MultiBlockWrapSTWithShift(overlay, 64, 64, 2, 1);
    ParticleGfx_SetAnimatedAuxTileSize(0, 10, 64, 64);
    DrawPrimEnvLod(p);
    // The quad is placed through the camera, and p->rotation is not used.
    ParticleGfx_DrawModelQuad(camera, &p->worldPosition, p->scale, quad);
}

// One square texture of DrawLayered: size is both its width and its height in texels, and a
// negative s or t scrolls the other way.
struct DrawLayer {
    s32 asset;
    s32 size;
    s32 s, t; // scrolling
};

// Two wrapped I4 layers scrolling apart, blended by the LOD fraction, on a screen quad.
void DrawLayered(Particle* p, const DrawLayer& first, const DrawLayer& second, Vtx* geometry) {
    const u8* a = DrawAsset(first.asset);
    const u8* b = DrawAsset(second.asset);
    Vtx* quad = DrawVertices(geometry);
    if (a == nullptr || b == nullptr || quad == nullptr) {
        return;
    }
    // Pushed after the lookups have succeeded, so a missing asset leaves no matrix behind.
    DrawScreenTransform(p);
    ParticleGfx_CallList(gDL_EffectDrawSetupA);
    ParticleGfx_LoadTextureI4WrapSTNoMirror(a, first.size, first.size);
    ParticleGfx_SetAnimatedTileSize(first.s, first.t, first.size, first.size);
    ParticleGfx_LoadTextureI4MultiBlockWrapST(b, second.size, second.size);
    ParticleGfx_SetAnimatedAuxTileSize(second.s, second.t, second.size, second.size);
    // The LOD version is needed here because there are two textures to mix; draws with one texture
    // use DrawPrimEnv.
    DrawPrimEnvLod(p);
    ParticleGfx_DrawQuadVertices(quad);
}

void DrawAtlasSprite(Particle* p, s32 asset, Vtx* geometry) {
    const u8* atlas = DrawAsset(asset);
    Vtx* vertices = DrawVertices(geometry);
    if (atlas == nullptr || vertices == nullptr) {
        return;
    }
    ParticleGfx_Push2DTransformYScaled(static_cast<s16>(p->worldPosition.x), static_cast<s16>(p->worldPosition.y),
                                       p->rotation.z, p->scale);
    ParticleGfx_CallList(gDL_EffectDrawSetupA);
    DrawPrimEnv(p);
    // Cells lie one after another in memory, not side by side in a wide image: textureFrame 2
    // starts at 2 x 2048 = 4096 bytes.
    ParticleGfx_DrawI4TextureAtlas(DrawFrame(atlas, p->textureFrame, kDrawI4Cell64x64), vertices, 64, 64, 64, 64);
}

// Frame mod 8 of the 32 x 96 strip at asset 0x13 on a y-scaled quad.
void DrawStrip13YScaled(Particle* p, BattleAnimDrawGeometry geometry) {
    const u8* strip = DrawAsset(0x13);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[geometry]);
    if (strip == nullptr || quad == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupB);
    DrawCulling(false);
    // The frame comes from a shared counter, not from the particle, so particles drawn in the same
    // frame show the same picture. The strip must hold eight frames; the last starts at 7 x 1536 =
    // 10752 bytes.
    ParticleGfx_LoadTextureI4Alias(DrawFrame(strip, gBattleAnimQueue.particleFrameMod8, kDrawI4Frame32x96), 32, 96);
    DrawPrimEnv(p);
    ParticleGfx_DrawTransformedQuadYScaled(&p->worldPosition, &p->rotation, p->scale, quad);
    DrawCulling(true);
}

// The camera-facing counterpart of DrawStrip13YScaled. The quad's direction comes from the camera,
// so it cannot be drawn without one, and of the particle's rotation just z is used.
void DrawStrip13Billboard(Particle* p, CameraNode* camera, BattleAnimDrawGeometry geometry) {
    const u8* strip = DrawAsset(0x13);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[geometry]);
    if (strip == nullptr || quad == nullptr || camera == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupB);
    DrawCulling(false);
    ParticleGfx_LoadTextureI4Alias(DrawFrame(strip, gBattleAnimQueue.particleFrameMod8, kDrawI4Frame32x96), 32, 96);
    DrawPrimEnv(p);
    ParticleGfx_DrawModelQuadRotatedYScaled(camera, &p->worldPosition, p->scale, quad, p->rotation.z);
    DrawCulling(true);
}

void DrawTriangle1B(Particle* p, Vtx* geometry) {
    const u8* texture = DrawAsset(0x1B);
    Vtx* triangle = DrawVertices(geometry);
    if (texture == nullptr || triangle == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupA);
    DrawCulling(false);
    ParticleGfx_LoadTextureI4Alias(texture, 16, 256);
    // White takes the primary colour's place and the particle's primary colour moves to the
    // environment's, so env_r, env_g and env_b have no effect on this shape. The particle's alpha
    // still fades it.
    ParticleGfx_SetPrimEnvColorCombine(255, 255, 255, p->prim_r, p->prim_g, p->prim_b, p->prim_a);
    ParticleGfx_DrawTransformedTriangle(&p->worldPosition, &p->rotation, p->scale, triangle);
    DrawCulling(true);
}

} // namespace

extern "C" {

void ParticleEffect_Noop(Particle* /*p*/, uintptr_t /*arg*/) {}

void ParticleGfx_DrawNop(Particle* /*p*/, CameraNode* /*camera*/) {}

// ---- Camera-facing layered flames ----

void BattleAnim_DrawAsset76Ia8FrameWithAsset77I4Overlay(Particle* p, CameraNode* camera) {
    // No set-up list is named for this variant; the hit and use variants below share the same
    // drawing and differ in passing list A or list B.
    DrawFlame(p, camera, nullptr);
}

void BattleAnim_DrawFlameHit(Particle* p, CameraNode* camera) {
    DrawFlame(p, camera, gDL_EffectDrawSetupA);
}

void BattleAnim_DrawFlameUse(Particle* p, CameraNode* camera) {
    DrawFlame(p, camera, gDL_EffectDrawSetupB);
}

void BattleAnim_DrawSleepMoveAnimatedI4(Particle* p, CameraNode* camera) {
    const u8* texture = DrawAsset(0x1F);
    // Asset 0x20 is a display list, not texels, so it is fetched directly for its type; the
    // DrawAsset call in the test below is there for the null check and its report.
    const auto* list = static_cast<const Gfx*>(gBattleAnimAssets.battleAnimAssetPointers[0x20]);
    if (texture == nullptr || DrawAsset(0x20) == nullptr || camera == nullptr) {
        return;
    }
    ParticleGfx_PushBillboardMatrix(camera, &p->worldPosition, p->scale);
    ParticleGfx_CallList(gDL_EffectDrawSetupB);
    ParticleGfx_LoadTextureI4WrapSTNoMirror(texture, 32, 64);
    ParticleGfx_SetAnimatedTileSize(0, 8, 32, 64);
    // Both colours are fixed at white, so of the particle's colour values just prim_a matters: it
    // fades the model.
    ParticleGfx_SetPrimEnvColorShadeCombine(255, 255, 255, p->prim_a, 255, 255, 255, 255);
    // Must stand between the two lists: after the set-up list, so that its render mode is
    // replaced, and before the model's list, which draws with it.
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, BATTLE_ANIM_SLEEP_RENDER_MODE);
    ParticleGfx_CallList(list);
}

// Drawn as a solid object with the full rotation, so the camera is not needed to orient it. The
// particle's colours are not passed on.
void BattleAnim_DrawMove091Rocks(Particle* p, CameraNode* /*camera*/) {
    const u8* texture = DrawAsset(0xBC);
    // As with asset 0x20 in the sleep draw, this asset is itself a display list, called last, once
    // matrix and texture are set.
    const auto* list = static_cast<const Gfx*>(gBattleAnimAssets.battleAnimAssetPointers[0xBD]);
    if (texture == nullptr || DrawAsset(0xBD) == nullptr) {
        return;
    }
    ParticleGfx_PushTransformMatrix(&p->worldPosition, &p->rotation, p->scale);
    ParticleGfx_CallList(gDL_ItemIcon);
    ParticleGfx_LoadTextureRgba16(texture, 32, 32);
    ParticleGfx_CallList(list);
}

// ---- Screen layers and sprites ----

void BattleAnim_DrawAssets27And28LayeredI4QuadVariantA(Particle* p, CameraNode* /*camera*/) {
    // In each pair of braces: asset, size, then scroll in s and t. The layers move at different
    // rates, here 2, -2 against 0, -1, so they slide over one another instead of moving as one
    // picture.
    DrawLayered(p, {0x27, 64, 2, -2}, {0x28, 64, 0, -1}, gBattleAnimDrawVertices[BATTLE_ANIM_VTX_LAYERED_QUAD_A]);
}

void BattleAnim_DrawAssets27And28LayeredI4QuadVariantB(Particle* p, CameraNode* /*camera*/) {
    // Same textures as variant A, but other scroll rates and another quad.
    DrawLayered(p, {0x27, 64, 1, -3}, {0x28, 64, -2, -2}, gBattleAnimDrawVertices[BATTLE_ANIM_VTX_LAYERED_QUAD_B]);
}

void BattleAnim_DrawMove054Lightest(Particle* p, CameraNode* /*camera*/) {
    // One texture serves as both layers: they scroll against each other in s and together in t, so
    // the pattern crosses itself.
    DrawLayered(p, {0x29, 32, 1, 1}, {0x29, 32, -1, 1}, gFullscreenQuadVtx);
}

void BattleAnim_DrawAsset87AnimatedI4Quad(Particle* p, CameraNode* /*camera*/) {
    const u8* texture = DrawAsset(0x87);
    Vtx* quad = DrawVertices(gFullscreenQuadVtx);
    if (texture == nullptr || quad == nullptr) {
        return;
    }
    DrawScreenTransform(p);
    ParticleGfx_CallList(gDL_EffectDrawSetupA);
    ParticleGfx_LoadTextureI4WrapSTNoMirror(texture, 32, 32);
    // The scroll is along t alone, so the texture moves in a straight line over the full-screen
    // quad.
    ParticleGfx_SetAnimatedTileSize(0, 2, 32, 32);
    DrawPrimEnv(p);
    ParticleGfx_DrawQuadVertices(quad);
}

void ParticleGfx_DrawI4AtlasSpriteAsset19(Particle* p, CameraNode* /*camera*/) {
    DrawAtlasSprite(p, 0x19, gBattleAnimDrawVertices[BATTLE_ANIM_VTX_ATLAS_19]);
}

void ParticleGfx_DrawI4AtlasSpriteAsset5E(Particle* p, CameraNode* /*camera*/) {
    DrawAtlasSprite(p, 0x5E, gBattleAnimDrawVertices[BATTLE_ANIM_VTX_ATLAS_5E]);
}

// ---- World quads and triangles ----

void BattleAnim_DrawAsset1AFrameI4Quad(Particle* p, CameraNode* /*camera*/) {
    const u8* strip = DrawAsset(0x1A);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[BATTLE_ANIM_VTX_QUAD_1A]);
    if (strip != nullptr && quad != nullptr) {
        // The null tests come first because DrawFrame does arithmetic on the strip pointer and the
        // helper does not check it.
        DrawCulledI4Quad(p, gDL_EffectDrawSetupB, DrawFrame(strip, p->textureFrame, kDrawI4Frame32x32), quad,
                         p->rotation);
    }
}

void BattleAnim_DrawAsset1CRgba16Quad(Particle* p, CameraNode* /*camera*/) {
    DrawRgba16Quad(p, 0x1C);
}

void BattleAnim_Move080ParticleDraw(Particle* p, CameraNode* /*camera*/) {
    DrawRgba16Quad(p, 0x1E);
}

void BattleAnim_Move017ParticleDraw(Particle* p, CameraNode* /*camera*/) {
    DrawRgba16Quad(p, 0xC3);
}

void BattleAnim_DrawAsset1DRotatedI4Quad(Particle* p, CameraNode* /*camera*/) {
    const u8* texture = DrawAsset(0x1D);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[BATTLE_ANIM_VTX_QUAD_1D]);
    if (texture == nullptr || quad == nullptr) {
        return;
    }
    // Turns the quad a quarter about x and y and leaves z alone. The sum is cut back to 16 bits,
    // so it wraps as an angle should: 0x6000 + 0x4000 = 0xA000, stored as -24576. The particle
    // keeps its own rotation, so the turn does not add up from frame to frame.
    const Vec3s turned = {static_cast<s16>(static_cast<u16>(p->rotation.x) + kDrawQuarterTurn),
                          static_cast<s16>(static_cast<u16>(p->rotation.y) + kDrawQuarterTurn), p->rotation.z};
    DrawCulledI4Quad(p, gDL_EffectDrawSetupA, texture, quad, turned);
}

void BattleAnim_DrawAsset13FrameI4YScaledQuadA(Particle* p, CameraNode* /*camera*/) {
    DrawStrip13YScaled(p, BATTLE_ANIM_VTX_QUAD_13_A);
}

void BattleAnim_DrawAsset13FrameI4YScaledQuadB(Particle* p, CameraNode* /*camera*/) {
    DrawStrip13YScaled(p, BATTLE_ANIM_VTX_QUAD_13_B);
}

void ParticleGfx_DrawAnimatedQuadAsset13(Particle* p, CameraNode* /*camera*/) {
    DrawStrip13YScaled(p, BATTLE_ANIM_VTX_QUAD_13_ANIMATED);
}

void BattleAnim_DrawAsset13FrameI4ModelQuadA(Particle* p, CameraNode* camera) {
    DrawStrip13Billboard(p, camera, BATTLE_ANIM_VTX_MODEL_QUAD_13_A);
}

void ParticleGfx_DrawAnimatedBillboardAsset13(Particle* p, CameraNode* camera) {
    DrawStrip13Billboard(p, camera, BATTLE_ANIM_VTX_MODEL_QUAD_13_B);
}

void BattleAnim_Move084ParticleDraw(Particle* p, CameraNode* camera) {
    DrawStrip13Billboard(p, camera, BATTLE_ANIM_VTX_MODEL_QUAD_13_084);
}

void BattleAnim_DrawAsset1BI4TriangleA(Particle* p, CameraNode* /*camera*/) {
    DrawTriangle1B(p, gVtx_UI_TriangleSmall);
}

void ParticleGfx_DrawTriangleAsset1B(Particle* p, CameraNode* /*camera*/) {
    DrawTriangle1B(p, gBattleAnimDrawVertices[BATTLE_ANIM_VTX_TRIANGLE_1B_B]);
}

void BattleAnim_DrawAsset13FrameDiv2I4Quad(Particle* p, CameraNode* /*camera*/) {
    const u8* strip = DrawAsset(0x13);
    Vtx* quad = DrawVertices(gVtx_UI_ComplexQuad);
    if (strip == nullptr || quad == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupA);
    DrawCulling(false);
    // This counter is masked here to stay within the eight frames: 13 & 7 = 5, which starts at 5 x
    // 1536 = 7680 bytes.
    ParticleGfx_LoadTextureI4Alias(DrawFrame(strip, gBattleAnimQueue.particleFrameDiv2 & 7, kDrawI4Frame32x96), 32, 96);
    // Colours and alpha are constants, so a particle that fades or changes its tint looks the same
    // through this draw.
    ParticleGfx_SetPrimEnvColorCombine(255, 255, 255, 0, 100, 200, 255);
    ParticleGfx_DrawTransformedQuad(&p->worldPosition, &p->rotation, p->scale, quad);
    DrawCulling(true);
}

// Culling is left alone here, unlike in the world-space quads, as the quad is turned toward the
// camera. Its frame is the particle's own textureFrame, so particles can be at different stages.
void BattleAnim_DrawAsset18FrameI4ModelQuad(Particle* p, CameraNode* camera) {
    const u8* strip = DrawAsset(0x18);
    Vtx* quad = DrawVertices(gBattleAnimDrawVertices[BATTLE_ANIM_VTX_MODEL_QUAD_18]);
    if (strip == nullptr || quad == nullptr || camera == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupB);
    ParticleGfx_LoadTextureI4Alias(DrawFrame(strip, p->textureFrame, kDrawI4Frame32x32), 32, 32);
    DrawPrimEnv(p);
    ParticleGfx_DrawModelQuadRotated(camera, &p->worldPosition, p->scale, quad, p->rotation.z);
}

void BattleAnim_DrawAssetA9I4XYScaledQuad(Particle* p, CameraNode* /*camera*/) {
    const u8* texture = DrawAsset(0xA9);
    Vtx* quad = DrawVertices(gVtx_UI_RectVertical);
    if (texture == nullptr || quad == nullptr) {
        return;
    }
    ParticleGfx_CallList(gDL_EffectDrawSetupB);
    DrawCulling(false);
    ParticleGfx_LoadTextureI4Alias(texture, 32, 32);
    DrawPrimEnv(p);
    // This call takes separate x and y scales; passing the same value twice keeps the quad's
    // proportions as it grows.
    ParticleGfx_DrawTransformedQuadXYScaled(&p->worldPosition, &p->rotation, p->scale, p->scale, quad);
    DrawCulling(true);
}

// Needs no asset or vertices, so there is nothing to check. Position, rotation and scale are
// ignored; colour and alpha are the particle's whole effect.
void ParticleGfx_DrawFullScreenColorOverlay(Particle* p, CameraNode* /*camera*/) {
    BattleAnim_DrawFullScreenColorOverlay(p->prim_r, p->prim_g, p->prim_b, p->prim_a);
}

} // extern "C"
