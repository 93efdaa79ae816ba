/*
 * Appends one frame of battle effects to the display list at gGfxBuffer.displayListHead, with
 * colours taken from gBattleAnimColors. The order of the pass matters: the matrix pool has to
 * exist before the screen projection takes a slot in it, and the world particles have to be drawn
 * before that projection is loaded. The colour overlays are separate from the pass and bring their
 * own begin and end lists.
 */
#include "game/battle/anim/anim_render.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "gu/gu.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"

BattleAnimColorsState gBattleAnimColors;
// Exists for its initialiser, which registers the colour record at program start; the value itself
// is not used here.
[[maybe_unused]] const bool kBattleAnimColorsRegistered =
    Lumo::StateRecords::Register("battle effect colours", gBattleAnimColors);

Gfx* gDL_BeginEffectPass = nullptr;
Gfx* gDL_EndEffectPass = nullptr;
Gfx* gDL_BeginUIOverlay = nullptr;
Gfx* gDL_BeginColorFill = nullptr;
Gfx* gDL_EndColorFill = nullptr;

namespace {

u8 Low(s16 channel) {
    // Keeps the low byte without clamping: 256 becomes 0 and -1 becomes 255, so a channel stepped
    // out of range wraps.
    return static_cast<u8>(channel);
}

void LoadScreenProjection() {
    // Without a pool there is no slot to build the matrix in, and the projection stays as it was.
    if (gParticleMatrices.particleMatrixPool == nullptr) {
        return;
    }
    Mtx* ortho = &gParticleMatrices.particleMatrixPool[PARTICLE_MATRIX_ORTHO_SLOT];
    // Bottom is 240 and top 0, so y runs downwards and (0, 0) is the top left corner.
    guOrtho(ortho, 0.0f, 320.0f, 240.0f, 0.0f, -2.0f, 2.0f, 1.0f);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kLoadProjection,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(ortho)));
}

} // namespace

extern "C" {

// Leaves the blend colour, the alpha of the environment and fog colours and stageTintColor as they
// are, unlike BattleAnimColors::Reset, which restores the whole record.
void BattleAnim_ResetEffectColors(void) {
    gBattleAnimColors.savedPrimColorR = gBattleAnimColors.savedPrimColorG = gBattleAnimColors.savedPrimColorB = 255;
    gBattleAnimColors.effectPrimColor = {255, 255, 255, 255};
    gBattleAnimColors.effectEnvColor.r = gBattleAnimColors.effectEnvColor.g = 255;
    gBattleAnimColors.effectEnvColor.b = 100;
    gBattleAnimColors.effectFogColor.r = gBattleAnimColors.effectFogColor.g = gBattleAnimColors.effectFogColor.b = 0;
}

void BattleAnim_RenderEffectsFrame(CameraNode* camera) {
    // Runs before the colours are read, so a slot's draw that changes gBattleAnimColors takes
    // effect in this frame; it also runs before this frame's matrix pool is allocated.
    BattleAnim_DrawEffectCallbacks();
    ParticleGfx_AllocMatrixPool();
    ParticleGfx_CallList(gDL_BeginEffectPass);
    BattleAnim_RenderEffectsFrameNop();
    ParticleGfx_SetPrimColor(Low(gBattleAnimColors.effectPrimColor.r), Low(gBattleAnimColors.effectPrimColor.g),
                             Low(gBattleAnimColors.effectPrimColor.b), Low(gBattleAnimColors.effectPrimColor.a));
    ParticleGfx_SetFogColor(Low(gBattleAnimColors.effectFogColor.r), Low(gBattleAnimColors.effectFogColor.g),
                            Low(gBattleAnimColors.effectFogColor.b), Low(gBattleAnimColors.effectFogColor.a));
    ParticleGfx_SetEnvColor(Low(gBattleAnimColors.effectEnvColor.r), Low(gBattleAnimColors.effectEnvColor.g),
                            Low(gBattleAnimColors.effectEnvColor.b), Low(gBattleAnimColors.effectEnvColor.a));
    ParticleGfx_SetBlendColor(Low(gBattleAnimColors.blendColorR), Low(gBattleAnimColors.blendColorG),
                              Low(gBattleAnimColors.blendColorB), Low(gBattleAnimColors.blendColorA));
    Battle_SetStageTintColor(Low(gBattleAnimColors.savedPrimColorR), Low(gBattleAnimColors.savedPrimColorG),
                             Low(gBattleAnimColors.savedPrimColorB));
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
    // These three appends make up one rectangle command, so they must stay together and in this
    // order.
    Gfx_Append(&gGfxBuffer.displayListHead, 0xE44FC3BC, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kTexRectCoords, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kTexRectSteps, 0x10000400);
    ParticleGfx_CallList(gDL_EndColorFill);
}

void BattleAnim_DrawStoredColorOverlay(void) {
    BattleAnim_DrawFullScreenColorOverlay(Low(gBattleAnimColors.savedPrimColorR),
                                          Low(gBattleAnimColors.savedPrimColorG),
                                          Low(gBattleAnimColors.savedPrimColorB), 255);
}

} // extern "C"

namespace BattleAnimColors {

void Reset() {
    // The empty initialiser brings back the member defaults, such as 100 for environment blue and
    // 255 for its alpha.
    gBattleAnimColors = {};
}

} // namespace BattleAnimColors
