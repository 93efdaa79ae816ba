/*
 * Builds the texture and colour commands for effect particles: single textures, two layers sliding
 * over each other, and strips of a portrait. Each node callback hands its phase and node to
 * EffectMaterialRun together with a builder. The builder appends to the list it is given, takes
 * colours and variant bytes from the particle being drawn, ends the list and returns the result.
 * Builders read the drawn particle without a null test, so they may run only while one is current.
 * What they share between draws is a single registered record, which ResetTextures clears.
 */
#include "game/battle/effects/effect_materials.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/effects/effect_materials_internal.h"
#include "game/battle/participants.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/stage/thumbnail.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

namespace {

// A portrait band: 76 x 19 texels of 16 bits.
constexpr size_t kEffectMaterialPortraitBandBytes = 76 * 19 * 2;
// Integer division keeps whole bands only. The portrait builder tests its band number against this
// count.
constexpr u8 kEffectMaterialPortraitBands = THUMBNAIL_IMAGE_SIZE / 19;

// A 32 x 32 4-bit intensity texture on tile 0, with lookup off and the texture on; the alpha comes from a colour
// channel of the particle.
Gfx* EffectMaterialTexture4b(Gfx* list, uintptr_t texture, u8 alpha, EffectMaterialRgb env) {
    // Appending moves the local pointer on, so a caller has to continue from the returned pointer
    // and not from the one it passed in.
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0, 255, 255, 255, alpha);
    EffectMaterialEnv(&list, env.r, env.g, env.b, 255);
    EffectMaterialCombine(&list, kEffectMaterialLitCombine);
    Gfx_Append(&list, 0xE3001001, 0);
    Gfx_Append(&list, 0xD7000002, 0xFFFFFFFF);
    Gfx_Append(&list, 0xFD900000, texture);
    Gfx_Append(&list, 0xF5900000, 0x07080200);
    Gfx_Append(&list, 0xE6000000, 0);
    Gfx_Append(&list, 0xF3000000, 0x070FF400);
    // The tile is described once for the load and again for drawing, and this sync keeps the
    // second description apart from the load.
    EffectMaterialSync(&list);
    Gfx_Append(&list, 0xF5800400, 0x00080200);
    Gfx_Append(&list, 0xF2000000, 0x0007C07C);
    return EffectMaterialEnd(list);
}

// Rows are filled by position. Here the movement values of a layer come before its shifts, the
// reverse of EffectMaterialLayerRow, so numbers cannot be copied between the two tables unchanged.
// n is the side of the second layer in texels; the first layer is loaded at 32 whatever the row.
struct EffectMaterialQuadRow {
    u8 lod;
    EffectMaterialRgb colour;
    s32 s0, t0, shiftS0, shiftT0;
    s32 n;
    s32 s1, t1, shiftS1, shiftT1;
};

// Rows 1 to 6 of the two-layer quad by the pair's variant; row 0 is the default.
constexpr EffectMaterialQuadRow kEffectMaterialQuadRows[7] = {
    {0x96, {255, 255, 0}, 0, 0, 0, 0, 32, 0, 0, 0, 0},       {0x96, {255, 255, 0}, -5, -15, 0, 1, 32, -10, -10, 0, 1},
    {0x96, {255, 255, 0}, 5, -15, 0, 15, 32, 0, -10, 0, 15}, {0x96, {255, 255, 0}, 5, -15, 1, 1, 32, 0, -10, 1, 1},
    {0x96, {255, 255, 0}, 5, -15, 0, 0, 32, 0, -10, 0, 0},   {0x78, {255, 200, 0}, -5, -10, 1, 0, 64, 0, 0, 0, 0},
    {0x78, {255, 200, 0}, 0, -10, 1, 1, 64, 0, 0, 0, 0},
};

// Both layers show the same texture, so a row holds only the colour and how each layer is shifted
// and moved. The side length is not stored here: the builder picks it from the row number.
struct EffectMaterialLayerRow {
    EffectMaterialRgb colour;
    s32 shiftS0, shiftT0, s0, t0;
    s32 shiftS1, shiftT1, s1, t1;
};

// The psychedelic layers by the particle's byte 0; the last row serves every value above 13.
constexpr EffectMaterialLayerRow kEffectMaterialLayerRows[15] = {
    {{0, 0, 0}, 15, 0, -1, -1, 14, 15, 1, -1},
    {{0, 0, 0}, 15, 0, -1, 1, 14, 15, 1, 1},
    {{0, 0, 255}, 12, 1, -2, 2, 12, 0, 2, 3},
    {{0, 0, 255}, 12, 1, -2, -2, 12, 0, 2, -3},
    {{255, 155, 0}, 12, 1, 1, 1, 12, 0, -1, -1},
    {{255, 255, 255}, 15, 1, 0, 0, 15, 1, -10, -15},
    {{255, 255, 255}, 13, 14, 2, -1, 12, 14, -2, -2},
    {{255, 0, 128}, 13, 15, 1, 1, 15, 14, -1, -1},
    {{0, 255, 255}, 13, 15, 1, 1, 15, 14, -1, -1},
    {{100, 255, 0}, 13, 15, 1, 1, 15, 14, -1, -1},
    {{200, 100, 0}, 13, 0, -1, -1, 12, 15, 1, -1},
    {{0, 255, 255}, 13, 0, -1, -1, 12, 15, 1, -1},
    {{200, 255, 0}, 13, 0, -1, -1, 12, 15, 1, -1},
    {{255, 0, 0}, 13, 0, -1, -1, 12, 15, 1, -1},
    {{0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The portrait-band fault reported once, and the pairs the quad lists converted.
struct EffectMaterialTexturesState {
    // Set at the first band number out of range, so that a particle drawn again and again does not
    // repeat the warning.
    bool effectMaterialBandReported = false;
    EffectTexturePairRing effectMaterialQuadRing = {};
    // Comparison covers the members by default, so a new member joins it without more code.
    bool operator==(const EffectMaterialTexturesState&) const = default;
};
EffectMaterialTexturesState sEffectMaterialTextures;
// Registration is a side effect of initialising this constant; nothing reads the value, hence the
// attribute.
[[maybe_unused]] const bool kEffectMaterialTexturesRegistered =
    Lumo::StateRecords::Register("battle effect materials, textures", sEffectMaterialTextures);

} // namespace

extern "C" {

Gfx* Gfx_DrawParticleTexture4b(Gfx* list, uintptr_t texture) {
    // The red channel serves as opacity, not as colour: prim_r 128 gives a white primary colour at
    // alpha 128 with an orange environment colour. prim_a is not read, so changing it does not
    // fade this material.
    return EffectMaterialTexture4b(list, texture, EffectMaterial_DrawnParticle()->prim_r, {255, 155, 0});
}

s32 Particle_CreateDisplayList_Texture4b(s32 phase, GraphNode* node) {
    // The list size is a byte budget shared by the callbacks here, so check it before a builder
    // gets more commands.
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleTexture4b);
}

Gfx* Gfx_DrawParticleGreenPrim(Gfx* list, uintptr_t texture) {
    // Opacity is read from green here, so an effect that fades this material has to change prim_g.
    return EffectMaterialTexture4b(list, texture, EffectMaterial_DrawnParticle()->prim_g, {255, 255, 0});
}

s32 Particle_CreateDisplayList_GreenPrim(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticleGreenPrim);
}

Gfx* Gfx_DrawParticlePaletteBased(Gfx* list, uintptr_t texture) {
    // The slime texture's colours by variant (not the model's: those are Gfx_ParticlePaletteDL's).
    static constexpr EffectMaterialRgb kPrim[5] = {
        {150, 50, 50}, {120, 150, 0}, {70, 0, 120}, {100, 150, 150}, {0, 0, 0}};
    static constexpr EffectMaterialRgb kEnv[5] = {{0, 0, 0}, {100, 120, 0}, {100, 0, 150}, {100, 150, 150}, {0, 0, 0}};
    const u8 variant = EffectMaterial_DrawnParticle()->byteParam1;
    // The byte can reach 255 while both tables have five rows. Variant 2 reads primary {70, 0,
    // 120} and environment {100, 0, 150}; 4 and 200 both read the black last row.
    const u8 row = variant < 4 ? variant : 4;
    Gfx_Append(&list, 0xFD100000, texture);
    Gfx_Append(&list, 0xF5100000, 0x07014050);
    Gfx_Append(&list, 0xE6000000, 0);
    Gfx_Append(&list, 0xF3000000, 0x073FF100);
    EffectMaterialSync(&list);
    Gfx_Append(&list, 0xF5101000, 0x00014050);
    Gfx_Append(&list, 0xF2000000, 0x0007C07C);
    // The helper gets the current slot and the pointer steps past it, which counts the helper as
    // exactly one command. If it wrote more, the next append would overwrite the rest.
    ParticleGfx_SetAnimatedTileSizeOnList(list++, 5, 0, 32, 32);
    EffectMaterialPrim(&list, 0xFF, kPrim[row].r, kPrim[row].g, kPrim[row].b, 255);
    EffectMaterialEnv(&list, kEnv[row].r, kEnv[row].g, kEnv[row].b, 255);
    return EffectMaterialEnd(list);
}

s32 Gfx_ParticlePaletteCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_DrawParticlePaletteBased);
}

// One 32 x 32 texture is loaded twice, as tiles 0 and 1, the second at PARTICLE_TMEM_SECOND so
// that it does not overwrite the first. The layers get different movement values, (-11, -8) and
// (53, -4), and so slide against each other.
Gfx* Gfx_WaterAnimDL(Gfx* list, uintptr_t texture) {
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, 0x80, 255, 255, 255, EffectMaterial_DrawnParticle()->prim_a);
    EffectMaterialLoadIntensity(&list, texture, 32, 0, 0, 0x00017C5E);
    ParticleGfx_SetPartiallyAnimatedTileSize(list++, -11, -8, 32, 32);
    EffectMaterialLoadIntensity(&list, texture, 32, 1, PARTICLE_TMEM_SECOND, 0x00017C5D);
    ParticleGfx_SetPartiallyAnimatedAuxTileSize(list++, 53, -4, 32, 32);
    return EffectMaterialEnd(list);
}

s32 Gfx_WaterAnimDLCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_WaterAnimDL);
}

// The second argument is a band number, although it arrives through the parameter that carries a
// texture address for other builders.
Gfx* Gfx_VorplinPortraitCallback(Gfx* list, uintptr_t band) {
    const Particle* p = EffectMaterial_DrawnParticle();
    // A particle without an owner gets the second side's image, because the null test fails before
    // the side is looked up.
    const bool firstSide = p->vorplin != nullptr && BattleScene_GetParticipantSideIndex(p->vorplin) == 0;
    const u16* image =
        firstSide ? gBattleStageEntry.side1VorplinThumbnailImage : gBattleStageEntry.side2VorplinThumbnailImage;
    // Only the low byte counts, so 258 becomes band 2. The range test below works on the narrowed
    // value.
    const auto n = static_cast<u8>(band);
    // Either case returns a list that holds nothing but its end. A missing image passes silently;
    // the warning is for a bad number alone.
    if (image == nullptr || n >= kEffectMaterialPortraitBands) {
        // The thumbnail holds four bands: another number would read past it.
        if (image != nullptr && !sEffectMaterialTextures.effectMaterialBandReported) {
            sEffectMaterialTextures.effectMaterialBandReported = true;
            SPDLOG_WARN("effect material: portrait band {} is past the thumbnail's {}; nothing is drawn", n,
                        kEffectMaterialPortraitBands);
        }
        return EffectMaterialEnd(list);
    }
    // Bands lie one after another at 2888 bytes each, so band 2 starts 5776 bytes in. The cast to
    // bytes comes first because adding to the u16 pointer would step twice as far.
    const auto* texels = reinterpret_cast<const u8*>(image) + static_cast<size_t>(n) * kEffectMaterialPortraitBandBytes;
    Gfx_Append(&list, 0xFD10004B, reinterpret_cast<uintptr_t>(texels));
    Gfx_Append(&list, 0xF5102600, 0x07080200);
    Gfx_Append(&list, 0xE6000000, 0);
    Gfx_Append(&list, 0xF4000000, 0x0712C048);
    EffectMaterialSync(&list);
    Gfx_Append(&list, 0xF5102600, 0x00080200);
    Gfx_Append(&list, 0xF2000000, 0x0012C048);
    return EffectMaterialEnd(list);
}

s32 Gfx_VorplinPortraitAllocCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_VorplinPortraitCallback);
}

Gfx* ParticleEffect_DrawQuad(Gfx* list, uintptr_t pairArg) {
    // The argument stands for a pair of textures and is resolved through the shared ring. Without
    // a pair the list is ended with nothing drawn.
    const EffectTexturePair* pair =
        BattleAnim_ResolveTexturePair(&sEffectMaterialTextures.effectMaterialQuadRing, pairArg);
    if (pair == nullptr) {
        return EffectMaterialEnd(list);
    }
    const s16 v = pair->variant;
    // Negative variants and those above 6 fall back to row 0, which neither shifts nor moves a
    // layer. Variant 5 gives colour {255, 200, 0}, moves the first layer by (-5, -10) and makes
    // the second 64 texels wide.
    const EffectMaterialQuadRow& row = kEffectMaterialQuadRows[v >= 1 && v <= 6 ? v : 0];
    EffectMaterialSync(&list);
    EffectMaterialPrim(&list, row.lod, row.colour.r, row.colour.g, row.colour.b,
                       EffectMaterial_DrawnParticle()->prim_a);
    EffectMaterialLoadIntensity(&list, reinterpret_cast<uintptr_t>(pair->textureA), 32, 0, 0,
                                EffectMaterialTileBits(5, row.shiftS0, row.shiftT0));
    ParticleGfx_SetAnimatedTileSizeOnList(list++, row.s0, row.t0, 32, 32);
    // The tile bits need the base-2 logarithm of the side: 6 for 64, and 5 for 32 as written out
    // for the first layer. Load size, bits and tile size have to agree or the layer repeats at the
    // wrong texel.
    EffectMaterialLoadIntensity(&list, reinterpret_cast<uintptr_t>(pair->textureB), row.n, 1, PARTICLE_TMEM_SECOND,
                                EffectMaterialTileBits(EffectMaterialLog2(row.n), row.shiftS1, row.shiftT1));
    ParticleGfx_SetAnimatedAuxTileSizeOnList(list++, row.s1, row.t1, row.n, row.n);
    return EffectMaterialEnd(list);
}

s32 ParticleEffect_AllocateDisplayList(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, ParticleEffect_DrawQuad);
}

Gfx* Gfx_PaletteParticleDL(Gfx* list, uintptr_t texture) {
    const Particle* p = EffectMaterial_DrawnParticle();
    const u8 b = p->byteParam0 <= 13 ? p->byteParam0 : 14;
    const EffectMaterialLayerRow& row = kEffectMaterialLayerRows[b];
    // Value 6 alone uses a side of 64. Both loads, both tile sizes and the mask, 6 instead of 5,
    // follow from n, so change the side here and nowhere else.
    const s32 n = b == 6 ? 64 : 32;
    const s32 mask = EffectMaterialLog2(n);
    EffectMaterialSync(&list);
    // Value 5 has a fixed alpha of 50, so fading the particle's prim_a leaves it unchanged.
    EffectMaterialPrim(&list, 0x80, row.colour.r, row.colour.g, row.colour.b, b == 5 ? 50 : p->prim_a);
    EffectMaterialLoadIntensity(&list, texture, n, 0, 0, EffectMaterialTileBits(mask, row.shiftS0, row.shiftT0));
    ParticleGfx_SetAnimatedTileSizeOnList(list++, row.s0, row.t0, n, n);
    EffectMaterialLoadIntensity(&list, texture, n, 1, PARTICLE_TMEM_SECOND,
                                EffectMaterialTileBits(mask, row.shiftS1, row.shiftT1));
    ParticleGfx_SetAnimatedAuxTileSizeOnList(list++, row.s1, row.t1, n, n);
    return EffectMaterialEnd(list);
}

s32 Gfx_PaletteParticleDLCallback(s32 phase, GraphNode* node) {
    return EffectMaterialRun(phase, node, EFFECT_MATERIAL_LIST_BYTES, Gfx_PaletteParticleDL);
}

} // extern "C"

namespace EffectMaterials {

void ResetTextures() {
    // Assigning in place empties the ring and lets the band warning appear once more, while the
    // registered object stays the same.
    sEffectMaterialTextures = {};
}

} // namespace EffectMaterials
