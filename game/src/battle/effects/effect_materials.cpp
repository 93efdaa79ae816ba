/*
 * Builds the colour and texture commands that effect model nodes are drawn with. A node callback
 * passes its phase, node, byte limit and builder to EffectMaterialRun, which lets the builder
 * write into a stack buffer and then copies the result into the arena list already hung on the
 * node. Many builders take alpha or whole colours from the particle behind the object being drawn,
 * so they have to run while gGeoRender still points at that object. The one record kept here holds
 * the flag of a one-time warning.
 */
#include "game/battle/effects/effect_materials.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_faults.h"
#include "game/battle/effects/effect_materials_internal.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

// Big enough for every builder; the list handed to the node is bounded separately.
constexpr s32 kEffectMaterialScratchCommands = 64;

struct EffectMaterialState {
    bool reportedNoParticle = false;
    bool operator==(const EffectMaterialState&) const = default;
};
EffectMaterialState sEffectMaterialState;
// The bool exists to make the registration run during static initialisation; nothing reads it. The
// record is defined above it, so it is initialised first.
[[maybe_unused]] const bool kEffectMaterialStateRegistered =
    Lumo::StateRecords::Register("battle effect materials", sEffectMaterialState);

// Drawn white and opaque: a constant, made once.
const Particle& EffectMaterialNeutralParticle() {
    // Fields not set here stay zero. A builder that reads byteParam1 from this particle therefore
    // takes row 0 of the palette or the unmirrored scroll.
    static const Particle neutral = [] {
        Particle p = {};
        p.prim_r = p.prim_g = p.prim_b = 255;
        p.env_r = p.env_g = p.env_b = 255;
        p.prim_a = 255;
        return p;
    }();
    return neutral;
}

// Finds d by comparing addresses, without reading through it, so any pointer may be passed. The
// two arrays run in parallel and the template holds them to one length. A context that belongs to
// the array but is not in use counts as not lent.
template <size_t N>
bool EffectMaterialLentFrom(const DisplayObject (&contexts)[N], const s32 (&inUse)[N], const DisplayObject* d) {
    for (size_t i = 0; i < N; i++) {
        if (&contexts[i] == d) {
            return inUse[i] != 0;
        }
    }
    return false;
}

} // namespace

// Answers 0 on every path; the result is the list left on the node. The builder gets the node's
// callbackArg as a plain number and decides itself whether that is an address, a pair or a mode.
s32 EffectMaterialRun(s32 phase, GraphNode* node, s32 bytes, EffectMaterialBuilder build) {
    if (phase != GEO_CALLBACK_RENDER || node == nullptr) {
        return 0;
    }
    auto* list = static_cast<Gfx*>(Gfx_AllocDisplayList(bytes));
    // Stored before the null check on purpose: when the arena is full the node must lose its old
    // pointer, which would otherwise still lead to a list from an earlier frame.
    reinterpret_cast<GeoDisplayListNode*>(node)->displayList = list;
    if (list == nullptr) {
        Battle_ReportFault(BattleFault::DisplayListFull,
                           "effect material: the frame's display-list arena has no room for {} bytes; the node is "
                           "drawn without its list",
                           bytes);
        return 0;
    }
    // The builder writes here and not into the arena, so a list longer than its byte limit is
    // noticed before it can run over the memory behind it.
    Gfx scratch[kEffectMaterialScratchCommands];
    const Gfx* end = build(scratch, reinterpret_cast<uintptr_t>(node->callbackArg));
    const auto count = static_cast<size_t>(end - scratch);
    // Whole commands that fit: with a 16-byte Gfx, 480 bytes hold 30. The builder's count includes
    // its end command, so a list of exactly 30 still passes.
    const size_t capacity = static_cast<size_t>(bytes) / sizeof(Gfx);
    if (count > capacity) {
        Battle_ReportFault(BattleFault::DisplayListFull,
                           "effect material: a list of {} commands does not fit its {} bytes; only its end is written",
                           count, bytes);
        // The node already points at this memory, so it needs an end command even when the real
        // list is dropped; without one the renderer would run on into whatever the arena holds.
        EffectMaterialEnd(list);
        return 0;
    }
    std::memcpy(list, scratch, count * sizeof(Gfx));
    return 0;
}

extern "C" {

// Never answers null, so builders use the result unchecked. The object must be an owner or
// particle context that is in use before its particle is asked for; any other object, or a context
// with no particle record, gets the neutral particle.
const Particle* EffectMaterial_DrawnParticle(void) {
    EffectMaterialState& s = sEffectMaterialState;
    const DisplayObject* d = gGeoRender.D_8006049C;
    if (d != nullptr && (EffectMaterialLentFrom(gBattleAnimAssets.ownerDisplayContexts,
                                                gBattleAnimAssets.ownerDisplayContextInUse, d) ||
                         EffectMaterialLentFrom(gBattleAnimAssets.particleDisplayContexts,
                                                gBattleAnimAssets.particleDisplayContextInUse, d))) {
        // The cast is there for the lookup's parameter type; the particle is handed on as const.
        Particle* p = BattleAnim_GetOwnerContextParticle(const_cast<DisplayObject*>(d));
        if (BattleAnim_IsNoRecord(p) == 0) {
            return p;
        }
    }
    // Builders can ask several times a frame, so the flag keeps the log to one line until Reset
    // clears it.
    if (!s.reportedNoParticle) {
        s.reportedNoParticle = true;
        SPDLOG_WARN("effect material: a model drawn outside the effect contexts has no particle; drawn white");
    }
    return &EffectMaterialNeutralParticle();
}

// ---- Colours, then two scrolling tiles ----

Gfx* BattleAnim_BuildReflectiveTextureDisplayList(Gfx* list, uintptr_t texture) {
    BattleAnim_SetupReflectiveCamera();
    // Three moves bring their own colour pair; any other move keeps the colours set before this
    // list. The colours are packed as red, green, blue, alpha from the top byte down, so the first
    // environment colour, 155, 255, 255, 255, becomes 0x9BFFFFFF.
    switch (BattleAnim_GetQueuedMoveId()) {
    case 112:
        EffectMaterialSync(&list);
        EffectMaterialPrim(&list, 0x80, 255, 255, 255, 255);
        EffectMaterialEnv(&list, 155, 255, 255, 255);
        break;
    case 113:
        EffectMaterialSync(&list);
        EffectMaterialPrim(&list, 0x80, 255, 255, 255, 255);
        EffectMaterialEnv(&list, 255, 255, 100, 255);
        break;
    case 115:
        EffectMaterialSync(&list);
        EffectMaterialPrim(&list, 0x80, 255, 255, 100, 255);
        EffectMaterialEnv(&list, 255, 100, 0, 255);
        break;
    default:
        break;
    }
    return EffectMaterialTexture(list, texture, {32, 5, 0, 2, 0, 0, 0, 1, 0, 0});
}

s32 BattleAnim_AllocateReflectiveTextureDisplayList(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, BattleAnim_BuildReflectiveTextureDisplayList);
}

Gfx* ParticleEffect_DrawSimple(Gfx* list, uintptr_t texture) {
    // Sets the camera up like the builder above but writes no colours, so the model shows in those
    // already in force.
    BattleAnim_SetupReflectiveCamera();
    return EffectMaterialTexture(list, texture, {32, 5, 2, 0, 0, 0, 1, 0, 0, 0});
}

s32 ParticleEffect_CreateSimpleDL(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, ParticleEffect_DrawSimple);
}

Gfx* ParticleEffect_DrawNode(Gfx* list, uintptr_t pair) {
    // Keeps the slot before the colours so that EffectMaterialPair can go back to it. If the pair
    // does not resolve, the end command overwrites the sync at start[0] and the builder returns
    // start + 1, a list of one command; otherwise the sync and colour stay in front of the tiles.
    Gfx* start = list;
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x80, 255, 255, 255, EffectMaterial_DrawnParticle()->prim_a);
    return EffectMaterialPair(start, list, pair, {64, 6, -4, 15, 0, 0, -15, 5, 0, 0});
}

s32 ParticleEffect_CreateNodeDL(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, ParticleEffect_DrawNode);
}

Gfx* ParticleEffect_DrawNodeVariant(Gfx* list, uintptr_t pair) {
    // No colours are written, so there is nothing to take back and list serves as both the start
    // and the current slot.
    return EffectMaterialPair(list, list, pair, {64, 6, -4, 15, 0, 0, -5, 5, 0, 0});
}

s32 ParticleEffect_CreateNodeVariantDL(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, ParticleEffect_DrawNodeVariant);
}

Gfx* ParticleEffect_DrawSimpleOffsetTileNoCamera(Gfx* list, uintptr_t texture) {
    // Unlike the two reflective builders, this leaves the camera alone, and it writes no colour.
    return EffectMaterialTexture(list, texture, {32, 5, -8, -30, 0, 0, -11, -10, 0, 0});
}

s32 ParticleEffect_CreateSimpleOffsetTileNoCameraDL(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, ParticleEffect_DrawSimpleOffsetTileNoCamera);
}

Gfx* Gfx_DrawParticleAlpha(Gfx* list, uintptr_t pair) {
    Gfx* start = list;
    EffectMaterialSync(&list);
    // The alpha comes from the particle, so a fade in its behaviour reaches the model, while both
    // colours stay fixed.
    EffectMaterialPrim(&list, 0xC8, 255, 255, 255, EffectMaterial_DrawnParticle()->prim_a);
    EffectMaterialEnv(&list, 255, 155, 0, 255);
    return EffectMaterialPair(start, list, pair, {32, 5, 1, 0, 0, 0, -1, 0, 0, 0});
}

s32 Particle_CreateDisplayList_Alpha(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleAlpha);
}

Gfx* Gfx_DrawParticleCyanEnv(Gfx* list, uintptr_t pair) {
    Gfx* start = list;
    EffectMaterialSync(&list);
    // Only the environment colour is set; the primitive colour and its alpha stay as an earlier
    // list left them, so a fade of the particle does not show through this list.
    EffectMaterialEnv(&list, 155, 255, 255, 255);
    // By the console's tile shifts, 11 to 15 enlarge a coordinate and 1 to 10 reduce it: 14
    // multiplies by 4, 15 by 2, 12 by 16, and 5 divides by 32. The two layers thus repeat the
    // texture at very different sizes.
    return EffectMaterialPair(start, list, pair, {32, 5, 2, 1, 14, 15, 0, 4, 12, 5});
}

s32 Particle_CreateDisplayList_CyanEnv(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleCyanEnv);
}

Gfx* Gfx_DrawParticleBluePrim(Gfx* list, uintptr_t pair) {
    Gfx* start = list;
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x80, 255, 255, 255, EffectMaterial_DrawnParticle()->prim_a);
    EffectMaterialEnv(&list, 0, 255, 255, 255);
    return EffectMaterialPair(start, list, pair, {32, 5, -3, -5, 13, 3, 0, -2, 15, 2});
}

s32 Particle_CreateDisplayList_BluePrim(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleBluePrim);
}

Gfx* Gfx_DrawParticleCustomColors(Gfx* list, uintptr_t pair) {
    Gfx* start = list;
    const Particle* p = EffectMaterial_DrawnParticle();
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x78, p->prim_r, p->prim_g, p->prim_b, p->prim_a);
    // The environment alpha travels in the low byte of scratchB; the higher bits are cut off, so
    // 0x0180 gives 0x80. A behaviour used with this material must keep that byte meaningful.
    EffectMaterialEnv(&list, p->env_r, p->env_g, p->env_b, static_cast<u8>(p->scratchB));
    // The combiner mode is part of what is dropped when the pair does not resolve, because it too
    // stands after start.
    EffectMaterialCombine(&list, kEffectMaterialCustomCombine);
    return EffectMaterialPair(start, list, pair, {32, 5, 2, 10, 13, 15, -2, 5, 14, 15});
}

s32 Particle_CreateDisplayList_CustomColors(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleCustomColors);
}

Gfx* Gfx_DrawParticleFromTempColors(Gfx* list, uintptr_t pair) {
    Gfx* start = list;
    const Particle* p = EffectMaterial_DrawnParticle();
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0, p->prim_r, p->prim_g, p->prim_b, p->prim_a);
    EffectMaterialEnv(&list, p->env_r, p->env_g, p->env_b, 0);
    // With every offset and shift zero, the two tiles get the same settings and the particle's
    // colours make the difference.
    return EffectMaterialPair(start, list, pair, {32, 5, 0, 0, 0, 0, 0, 0, 0, 0});
}

s32 Particle_CreateDisplayList_TempColors(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleFromTempColors);
}

Gfx* Gfx_DrawParticleDualTileDiagonal4(Gfx* list, uintptr_t texture) {
    // The two tiles get equal and opposite offsets, -4, -4 against 4, 4, and different shifts, so
    // the layers do not line up.
    return EffectMaterialTexture(list, texture, {32, 5, -4, -4, 13, 6, 4, 4, 15, 1});
}

s32 Particle_CreateDisplayList_DualTileDiagonal4(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleDualTileDiagonal4);
}

Gfx* Gfx_DrawParticleDualTileAntiDiagonal1(Gfx* list, uintptr_t texture) {
    return EffectMaterialTexture(list, texture, {32, 5, 1, -1, 14, 14, -1, 1, 2, 2});
}

s32 Particle_CreateDisplayList_DualTileAntiDiagonal1(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleDualTileAntiDiagonal1);
}

Gfx* Gfx_ParticleTextureTileCallback(Gfx* list, uintptr_t pair) {
    return EffectMaterialPair(list, list, pair, {32, 5, 0, 0, 1, 1, 0, -3, 1, 1});
}

s32 Gfx_ParticleTextureTileAllocCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_ParticleTextureTileCallback);
}

Gfx* Gfx_SimpleNodeDL(Gfx* list, uintptr_t pair) {
    Gfx* start = list;
    const Particle* p = EffectMaterial_DrawnParticle();
    // Value 1 flips the sign of the t offsets, from -5 and 3 to 5 and -3, and leaves the s offsets
    // at 1 and -1. Any other value counts as not mirrored.
    const bool mirrored = p->byteParam1 == 1;
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x80, 55, 255, 255, p->prim_a);
    return EffectMaterialPair(start, list, pair, {32, 5, 1, mirrored ? 5 : -5, 13, 12, -1, mirrored ? -3 : 3, 11, 13});
}

s32 Gfx_SimpleNodeDLCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_SimpleNodeDL);
}

// ---- Colours only ----

Gfx* BattleAnim_BuildEffect125DisplayList(Gfx* list, uintptr_t /*arg*/) {
    EffectMaterialSync(&list);
    // The alpha is read from the drawn display object and not from a particle, so this list needs
    // no effect context and cannot set off the white-particle warning. Without an object it is
    // 255.
    EffectMaterialPrim(&list, 0x80, 255, 255, 255, EffectMaterialDrawnAlpha());
    // The tile-size writers fill the slot they are given, so list has to be advanced here; the
    // colour helpers advance it themselves through the pointer.
    ParticleGfx_SetAnimatedTileSizeOnList(list++, 1, 1, 32, 32);
    ParticleGfx_SetAnimatedAuxTileSizeOnList(list++, 2, 2, 32, 32);
    return EffectMaterialEnd(list);
}

s32 BattleAnim_AllocateEffect125DisplayList(s32 phase, GraphNode* node) {
    // The smaller limit is enough because the builder writes five commands: sync, colour, two tile
    // sizes and end. Adding commands means checking them against this size.
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_EFFECT125_LIST_BYTES, BattleAnim_BuildEffect125DisplayList);
}

Gfx* BattleAnim_BuildEffect63DisplayList(Gfx* list, uintptr_t /*arg*/) {
    // Just the tile sizes are set, with no texture loaded and no node argument used; the texture
    // has to come from elsewhere.
    ParticleGfx_SetAnimatedTileSizeOnList(list++, 1, 40, 32, 32);
    ParticleGfx_SetAnimatedAuxTileSizeOnList(list++, -1, 30, 32, 32);
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x80, 255, 255, 255, EffectMaterial_DrawnParticle()->prim_a);
    EffectMaterialEnv(&list, 255, 55, 100, 255);
    return EffectMaterialEnd(list);
}

s32 BattleAnim_AllocateEffect63DisplayList(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, BattleAnim_BuildEffect63DisplayList);
}

Gfx* BattleAnim_BuildEffect49DisplayList(Gfx* list, uintptr_t /*arg*/) {
    // Fetched once for both colours, so they come from the same particle. The environment alpha is
    // fixed at 0 and the level-of-detail fraction too.
    const Particle* p = EffectMaterial_DrawnParticle();
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0, p->prim_r, p->prim_g, p->prim_b, p->prim_a);
    EffectMaterialEnv(&list, p->env_r, p->env_g, p->env_b, 0);
    return EffectMaterialEnd(list);
}

s32 BattleAnim_AllocateEffect49DisplayList(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, BattleAnim_BuildEffect49DisplayList);
}

Gfx* BattleAnim_BuildEffect75DisplayList(Gfx* list, uintptr_t /*arg*/) {
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x80, 255, 255, 255, EffectMaterial_DrawnParticle()->prim_a);
    EffectMaterialEnv(&list, 255, 255, 100, 255);
    return EffectMaterialEnd(list);
}

s32 BattleAnim_AllocateEffect75DisplayList(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, BattleAnim_BuildEffect75DisplayList);
}

Gfx* Gfx_ParticleRedPrimCallback(Gfx* list, uintptr_t /*arg*/) {
    EffectMaterialSync(&list);
    // The particle's own colour is ignored; its alpha alone gets through.
    EffectMaterialPrim(&list, 0, 255, 0, 0, EffectMaterial_DrawnParticle()->prim_a);
    return EffectMaterialEnd(list);
}

s32 Gfx_ParticleRedPrimAllocCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_ParticleRedPrimCallback);
}

Gfx* Gfx_ParticlePaletteDL(Gfx* list, uintptr_t /*arg*/) {
    // The slime model's colours by variant; above 3 black.
    static constexpr EffectMaterialRgb kPrim[5] = {
        {255, 150, 50}, {255, 255, 255}, {255, 255, 255}, {100, 255, 255}, {0, 0, 0}};
    static constexpr EffectMaterialRgb kEnv[5] = {{0, 0, 0}, {150, 180, 0}, {150, 0, 200}, {200, 255, 255}, {0, 0, 0}};
    // Variants from 4 up share the last row: 3 reads row 3, while 7 reads row 4, which is black in
    // both tables. The clamp keeps the index inside the five rows, so a new variant needs a row in
    // both tables and a higher limit here.
    const u8 row = EffectMaterial_DrawnParticle()->byteParam1 < 4 ? EffectMaterial_DrawnParticle()->byteParam1 : 4;
    EffectMaterialCombine(&list, kEffectMaterialLitCombine);
    // Rows 1 and 2 have the same white here and differ in the environment colour alone. The alpha
    // is the display object's, not the particle's prim_a.
    EffectMaterialPrim(&list, 0xFF, kPrim[row].r, kPrim[row].g, kPrim[row].b, EffectMaterialDrawnAlpha());
    EffectMaterialEnv(&list, kEnv[row].r, kEnv[row].g, kEnv[row].b, 255);
    return EffectMaterialEnd(list);
}

s32 Gfx_ParticlePaletteColorOnlyCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_ParticlePaletteDL);
}

Gfx* Gfx_WaterAnimPrimEnvDL(Gfx* list, uintptr_t mode) {
    const Particle* p = EffectMaterial_DrawnParticle();
    // Only the low byte counts, so an argument of 0x0102 acts as mode 2.
    const auto m = static_cast<u8>(mode);
    // Modes 0 and 1 differ in the source of the alpha, prim_a or the low byte of scratchA. Any
    // other mode leaves the primitive colour as it was, yet still gets the environment colour and
    // combiner below.
    if (m == 0 || m == 1) {
        EffectMaterialSync(&list);
        EffectMaterialPrim(&list, 0, p->prim_r, p->prim_g, p->prim_b,
                           m == 0 ? p->prim_a : static_cast<u8>(p->scratchA));
    }
    EffectMaterialEnv(&list, p->env_r, p->env_g, p->env_b, 0);
    EffectMaterialCombine(&list, kEffectMaterialLitCombine);
    return EffectMaterialEnd(list);
}

s32 Gfx_WaterAnimPrimEnvDLCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_WaterAnimPrimEnvDL);
}

} // extern "C"

namespace EffectMaterials {

void Reset() {
    // Clears the flag, so the next model drawn without a particle is reported again. The converted
    // texture pairs belong to the texture lists' own record, which is why a second call is needed.
    sEffectMaterialState = {};
    ResetTextures();
}

} // namespace EffectMaterials
