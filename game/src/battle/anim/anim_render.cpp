#include "game/battle/anim/anim_render.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "gu/gu.h"
#include "port/gfx/gfx_translate.h"

EffectColor gEffectPrimColor = {255, 255, 255, 255};
EffectColor gEffectEnvColor = {255, 255, 100, 255};
EffectColor gEffectFogColor = {0, 0, 0, 255};
s16 gBlendColorR = 0, gBlendColorG = 0, gBlendColorB = 0, gBlendColorA = 0;
s16 gSavedPrimColorR = 255, gSavedPrimColorG = 255, gSavedPrimColorB = 255;

Gfx* gDL_BeginEffectPass = nullptr;
Gfx* gDL_EndEffectPass = nullptr;
Gfx* gDL_BeginUIOverlay = nullptr;
Gfx* gDL_BeginColorFill = nullptr;
Gfx* gDL_EndColorFill = nullptr;

namespace {

u8 Low(s16 channel) {
    return static_cast<u8>(channel);
}

void LoadScreenProjection() {
    if (gParticleMatrices.particleMatrixPool == nullptr) {
        return;
    }
    Mtx* ortho = &gParticleMatrices.particleMatrixPool[PARTICLE_MATRIX_ORTHO_SLOT];
    guOrtho(ortho, 0.0f, 320.0f, 240.0f, 0.0f, -2.0f, 2.0f, 1.0f);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kLoadProjection,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(ortho)));
}

} // namespace

extern "C" {

void BattleAnim_ResetEffectColors(void) {
    gSavedPrimColorR = gSavedPrimColorG = gSavedPrimColorB = 255;
    gEffectPrimColor = {255, 255, 255, 255};
    gEffectEnvColor.r = gEffectEnvColor.g = 255;
    gEffectEnvColor.b = 100;
    gEffectFogColor.r = gEffectFogColor.g = gEffectFogColor.b = 0;
}

void BattleAnim_RenderEffectsFrame(CameraNode* camera) {
    BattleAnim_DrawEffectCallbacks();
    ParticleGfx_AllocMatrixPool();
    ParticleGfx_CallList(gDL_BeginEffectPass);
    BattleAnim_RenderEffectsFrameNop();
    ParticleGfx_SetPrimColor(Low(gEffectPrimColor.r), Low(gEffectPrimColor.g), Low(gEffectPrimColor.b),
                             Low(gEffectPrimColor.a));
    ParticleGfx_SetFogColor(Low(gEffectFogColor.r), Low(gEffectFogColor.g), Low(gEffectFogColor.b),
                            Low(gEffectFogColor.a));
    ParticleGfx_SetEnvColor(Low(gEffectEnvColor.r), Low(gEffectEnvColor.g), Low(gEffectEnvColor.b),
                            Low(gEffectEnvColor.a));
    ParticleGfx_SetBlendColor(Low(gBlendColorR), Low(gBlendColorG), Low(gBlendColorB), Low(gBlendColorA));
    Battle_SetStageTintColor(Low(gSavedPrimColorR), Low(gSavedPrimColorG), Low(gSavedPrimColorB));
    BattleAnim_DrawWorldParticleChains(camera);
    LoadScreenProjection();
    ParticleGfx_CallList(gDL_BeginUIOverlay);
    ParticleGfx_PipeSync();
    BattleAnim_DrawScreenParticles(camera);
    ParticleGfx_CallList(gDL_EndEffectPass);
}

void BattleAnim_DrawFullScreenColorOverlay(u8 r, u8 g, u8 b, u8 a) {
    ParticleGfx_CallList(gDL_BeginColorFill);
    ParticleGfx_SetPrimColor(r, g, b, a);
    Gfx_Append(&gGfxBuffer.displayListHead, 0xE44FC3BC, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kTexRectCoords, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kTexRectSteps, 0x10000400);
    ParticleGfx_CallList(gDL_EndColorFill);
}

void BattleAnim_DrawStoredColorOverlay(void) {
    BattleAnim_DrawFullScreenColorOverlay(Low(gSavedPrimColorR), Low(gSavedPrimColorG), Low(gSavedPrimColorB), 255);
}

} // extern "C"
