#ifndef GAME_BATTLE_EFFECTS_EFFECT_MATERIALS_H
#define GAME_BATTLE_EFFECTS_EFFECT_MATERIALS_H

/* The node callbacks of effect models: when the scene graph is about to draw a node (phase 2) the callback takes a
 * list from the frame's display-list arena (480 bytes, 160 for effect 125), makes it the node's list and fills it
 * with colours from the particle that owns the drawn model and textures that scroll with the effect frame counter.
 * Any other phase does nothing; a full arena leaves the node without a list for that frame. Each callback has a
 * builder that writes the same commands into a given buffer and answers the slot after its end command. Node
 * arguments are a texture address, a texture pair (converted through BattleAnim_ResolveTexturePair), or a small
 * number. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/particle_models.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EFFECT_MATERIAL_LIST_BYTES 480
#define EFFECT_MATERIAL_EFFECT125_LIST_BYTES 160

/* The particle whose model is being drawn; a neutral one (white, opaque) when the drawn object is no effect
 * context. */
const Particle* EffectMaterial_DrawnParticle(void);

/* ---- Colours, then two scrolling tiles ---- */

s32 BattleAnim_AllocateReflectiveTextureDisplayList(s32 phase, GraphNode* node);
Gfx* BattleAnim_BuildReflectiveTextureDisplayList(Gfx* list, uintptr_t texture);
s32 ParticleEffect_CreateSimpleDL(s32 phase, GraphNode* node);
Gfx* ParticleEffect_DrawSimple(Gfx* list, uintptr_t texture);
s32 ParticleEffect_CreateNodeDL(s32 phase, GraphNode* node);
Gfx* ParticleEffect_DrawNode(Gfx* list, uintptr_t pair);
s32 ParticleEffect_CreateNodeVariantDL(s32 phase, GraphNode* node);
Gfx* ParticleEffect_DrawNodeVariant(Gfx* list, uintptr_t pair);
s32 ParticleEffect_CreateSimpleOffsetTileNoCameraDL(s32 phase, GraphNode* node);
Gfx* ParticleEffect_DrawSimpleOffsetTileNoCamera(Gfx* list, uintptr_t texture);
s32 Particle_CreateDisplayList_Alpha(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleAlpha(Gfx* list, uintptr_t pair);
s32 Particle_CreateDisplayList_CyanEnv(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleCyanEnv(Gfx* list, uintptr_t pair);
s32 Particle_CreateDisplayList_BluePrim(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleBluePrim(Gfx* list, uintptr_t pair);
s32 Particle_CreateDisplayList_CustomColors(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleCustomColors(Gfx* list, uintptr_t pair);
s32 Particle_CreateDisplayList_TempColors(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleFromTempColors(Gfx* list, uintptr_t pair);
s32 Particle_CreateDisplayList_DualTileDiagonal4(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleDualTileDiagonal4(Gfx* list, uintptr_t texture);
s32 Particle_CreateDisplayList_DualTileAntiDiagonal1(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleDualTileAntiDiagonal1(Gfx* list, uintptr_t texture);
s32 Gfx_ParticleTextureTileAllocCallback(s32 phase, GraphNode* node);
Gfx* Gfx_ParticleTextureTileCallback(Gfx* list, uintptr_t pair);
s32 Gfx_SimpleNodeDLCallback(s32 phase, GraphNode* node);
Gfx* Gfx_SimpleNodeDL(Gfx* list, uintptr_t pair);

/* ---- Colours only ---- */

s32 BattleAnim_AllocateEffect125DisplayList(s32 phase, GraphNode* node);
Gfx* BattleAnim_BuildEffect125DisplayList(Gfx* list, uintptr_t arg);
s32 BattleAnim_AllocateEffect63DisplayList(s32 phase, GraphNode* node);
Gfx* BattleAnim_BuildEffect63DisplayList(Gfx* list, uintptr_t arg);
s32 BattleAnim_AllocateEffect49DisplayList(s32 phase, GraphNode* node);
Gfx* BattleAnim_BuildEffect49DisplayList(Gfx* list, uintptr_t arg);
s32 BattleAnim_AllocateEffect75DisplayList(s32 phase, GraphNode* node);
Gfx* BattleAnim_BuildEffect75DisplayList(Gfx* list, uintptr_t arg);
s32 Gfx_ParticleRedPrimAllocCallback(s32 phase, GraphNode* node);
Gfx* Gfx_ParticleRedPrimCallback(Gfx* list, uintptr_t arg);
s32 Gfx_ParticlePaletteColorOnlyCallback(s32 phase, GraphNode* node);
Gfx* Gfx_ParticlePaletteDL(Gfx* list, uintptr_t arg);
/* Argument m (low byte): 0 the particle's alpha, 1 the low byte of scratchA, other no primitive colour. */
s32 Gfx_WaterAnimPrimEnvDLCallback(s32 phase, GraphNode* node);
Gfx* Gfx_WaterAnimPrimEnvDL(Gfx* list, uintptr_t mode);

/* ---- Lists that load their texture ---- */

/* Alpha from the particle's prim_r (Texture4b) and prim_g (GreenPrim), not prim_a. */
s32 Particle_CreateDisplayList_Texture4b(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleTexture4b(Gfx* list, uintptr_t texture);
s32 Particle_CreateDisplayList_GreenPrim(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticleGreenPrim(Gfx* list, uintptr_t texture);
s32 Gfx_ParticlePaletteCallback(s32 phase, GraphNode* node);
Gfx* Gfx_DrawParticlePaletteBased(Gfx* list, uintptr_t texture);
s32 Gfx_WaterAnimDLCallback(s32 phase, GraphNode* node);
Gfx* Gfx_WaterAnimDL(Gfx* list, uintptr_t texture);
/* Band n (low byte) of the owner's side's HUD thumbnail. */
s32 Gfx_VorplinPortraitAllocCallback(s32 phase, GraphNode* node);
Gfx* Gfx_VorplinPortraitCallback(Gfx* list, uintptr_t band);
/* Two layers by the pair's variant (1 to 6, else the default row), with their own ring of converted pairs. */
s32 ParticleEffect_AllocateDisplayList(s32 phase, GraphNode* node);
Gfx* ParticleEffect_DrawQuad(Gfx* list, uintptr_t pair);
/* Two layers of one texture by the particle's byte 0 (0 to 13, above: the last row). */
s32 Gfx_PaletteParticleDLCallback(s32 phase, GraphNode* node);
Gfx* Gfx_PaletteParticleDL(Gfx* list, uintptr_t texture);

#ifdef __cplusplus
}

namespace EffectMaterials {
// No fault reported yet and no texture pair converted, as at program start.
void Reset();
} // namespace EffectMaterials
#endif

#endif
