#ifndef GAME_BATTLE_ANIM_ANIM_DRAW_H
#define GAME_BATTLE_ANIM_ANIM_DRAW_H

/* The draw callbacks particle descriptors name: each draws one particle as a textured quad, triangle, sprite or
 * screen layer from the battle asset table, at its position, rotation and scale (screen particles at their x and y),
 * in its primitive and environment colours. A callback whose asset or geometry is not loaded draws nothing for that
 * particle (logged once). All take the ParticleDrawCallback shape; those that face the camera use it, the others
 * ignore it. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
#include "game/gfx/gfx_words.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The battle data's set-up lists the callbacks start with (null: not called). */
extern const Gfx* gDL_EffectDrawSetupA;
extern const Gfx* gDL_EffectDrawSetupB;
extern const Gfx* gDL_EffectDrawSetupC;
extern const Gfx* gDL_ItemIcon;

/* The battle data's geometry the callbacks draw (null: not loaded). */
typedef enum BattleAnimDrawGeometry {
    BATTLE_ANIM_VTX_FLAME_QUAD,     /* assets 0x76 and 0x77, facing the camera */
    BATTLE_ANIM_VTX_LAYERED_QUAD_A, /* assets 0x27 and 0x28 */
    BATTLE_ANIM_VTX_LAYERED_QUAD_B,
    BATTLE_ANIM_VTX_ATLAS_19, /* the atlas sprites' four vertices */
    BATTLE_ANIM_VTX_ATLAS_5E,
    BATTLE_ANIM_VTX_QUAD_1A,
    BATTLE_ANIM_VTX_QUAD_1C, /* also the 0x1E and 0xC3 quads */
    BATTLE_ANIM_VTX_QUAD_1D,
    BATTLE_ANIM_VTX_QUAD_13_A, /* the three y-scaled quads of asset 0x13 */
    BATTLE_ANIM_VTX_QUAD_13_B,
    BATTLE_ANIM_VTX_QUAD_13_ANIMATED,
    BATTLE_ANIM_VTX_MODEL_QUAD_13_A, /* the three camera-facing quads of asset 0x13 */
    BATTLE_ANIM_VTX_MODEL_QUAD_13_B,
    BATTLE_ANIM_VTX_MODEL_QUAD_13_084,
    BATTLE_ANIM_VTX_TRIANGLE_1B_B, /* the second triangle of asset 0x1B */
    BATTLE_ANIM_VTX_MODEL_QUAD_18,
    BATTLE_ANIM_VTX_COUNT
} BattleAnimDrawGeometry;
extern Vtx* gBattleAnimDrawVertices[BATTLE_ANIM_VTX_COUNT];
extern Vtx* gVtx_UI_TriangleSmall;
extern Vtx* gVtx_UI_ComplexQuad;
extern Vtx* gVtx_UI_RectVertical;
extern Vtx* gFullscreenQuadVtx;

/* The culling commands' words, from the one table of command words (C++ only). */
#define BATTLE_ANIM_CULL_OFF_W0 (GfxWords::kClearCullBack)
#define BATTLE_ANIM_CULL_ON_W0 (GfxWords::kGeometrySet)
#define BATTLE_ANIM_CULL_BACK 0x400u
/* The sleep draw's render mode. */
#define BATTLE_ANIM_SLEEP_RENDER_MODE 0x0C1849D8u

/* ---- Set-up shapes that draw nothing ---- */
void ParticleEffect_Noop(Particle* p, uintptr_t arg);
void ParticleGfx_DrawNop(Particle* p, CameraNode* camera);

/* ---- Camera-facing layered flames ---- */
void BattleAnim_DrawAsset76Ia8FrameWithAsset77I4Overlay(Particle* p, CameraNode* camera);
void BattleAnim_DrawFlameHit(Particle* p, CameraNode* camera);
void BattleAnim_DrawFlameUse(Particle* p, CameraNode* camera);
void BattleAnim_DrawSleepMoveAnimatedI4(Particle* p, CameraNode* camera);
void BattleAnim_DrawMove091Rocks(Particle* p, CameraNode* camera);

/* ---- Screen layers and sprites ---- */
void BattleAnim_DrawAssets27And28LayeredI4QuadVariantA(Particle* p, CameraNode* camera);
void BattleAnim_DrawAssets27And28LayeredI4QuadVariantB(Particle* p, CameraNode* camera);
void BattleAnim_DrawMove054Lightest(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset87AnimatedI4Quad(Particle* p, CameraNode* camera);
void ParticleGfx_DrawI4AtlasSpriteAsset19(Particle* p, CameraNode* camera);
void ParticleGfx_DrawI4AtlasSpriteAsset5E(Particle* p, CameraNode* camera);

/* ---- World quads and triangles ---- */
void BattleAnim_DrawAsset1AFrameI4Quad(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset1CRgba16Quad(Particle* p, CameraNode* camera);
void BattleAnim_Move080ParticleDraw(Particle* p, CameraNode* camera);
void BattleAnim_Move017ParticleDraw(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset1DRotatedI4Quad(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset13FrameI4YScaledQuadA(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset13FrameI4YScaledQuadB(Particle* p, CameraNode* camera);
void ParticleGfx_DrawAnimatedQuadAsset13(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset13FrameI4ModelQuadA(Particle* p, CameraNode* camera);
void ParticleGfx_DrawAnimatedBillboardAsset13(Particle* p, CameraNode* camera);
void BattleAnim_Move084ParticleDraw(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset1BI4TriangleA(Particle* p, CameraNode* camera);
void ParticleGfx_DrawTriangleAsset1B(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset13FrameDiv2I4Quad(Particle* p, CameraNode* camera);
void BattleAnim_DrawAsset18FrameI4ModelQuad(Particle* p, CameraNode* camera);
void BattleAnim_DrawAssetA9I4XYScaledQuad(Particle* p, CameraNode* camera);
void ParticleGfx_DrawFullScreenColorOverlay(Particle* p, CameraNode* camera);

#ifdef __cplusplus
}
#endif

#endif
