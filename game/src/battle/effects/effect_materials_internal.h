#ifndef GAME_BATTLE_EFFECTS_EFFECT_MATERIALS_INTERNAL_H
#define GAME_BATTLE_EFFECTS_EFFECT_MATERIALS_INTERNAL_H

/* The command writers the effect-material lists share (effect_materials*.cpp only). */

#include "game/battle/anim/particle_texture.h"
#include "game/battle/effects/effect_materials.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/scene/geo_render.h"

constexpr uintptr_t kEffectMaterialPrim = GfxWords::kPrimColor;
constexpr uintptr_t kEffectMaterialEnv = GfxWords::kEnvColor;
// 4-bit intensity texels, and the same loaded as bytes.
constexpr uintptr_t kEffectMaterialI4 = TextureWords::kI << 21 | TextureWords::k4Bit << 19;
constexpr uintptr_t kEffectMaterialI4AsBytes = TextureWords::kI << 21 | TextureWords::k8Bit << 19;
constexpr uintptr_t kEffectMaterialLoadTile = TextureWords::kLoadTile << 24;
constexpr uintptr_t kEffectMaterialLitCombine[2] = {0xFC3097FF, 0x5FFEFE38};
constexpr uintptr_t kEffectMaterialCustomCombine[2] = {0xFC272C60, 0x150C937D};

namespace EffectMaterials {
// The texture lists' record, as at program start.
void ResetTextures();
} // namespace EffectMaterials

struct EffectMaterialRgb {
    u8 r, g, b;
};

struct EffectMaterialTiles {
    s16 size;
    s32 mask;
    s32 s0, t0, shiftS0, shiftT0;
    s32 s1, t1, shiftS1, shiftT1;
};

using EffectMaterialBuilder = Gfx* (*)(Gfx* list, uintptr_t arg);

inline uintptr_t EffectMaterialRgba(u8 r, u8 g, u8 b, u8 a) {
    return static_cast<uintptr_t>(r) << 24 | static_cast<uintptr_t>(g) << 16 | static_cast<uintptr_t>(b) << 8 | a;
}

inline void EffectMaterialSync(Gfx** list) {
    Gfx_Append(list, GfxWords::kPipeSync, 0);
}

inline void EffectMaterialPrim(Gfx** list, u8 lod, u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(list, kEffectMaterialPrim | lod, EffectMaterialRgba(r, g, b, a));
}

inline void EffectMaterialEnv(Gfx** list, u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(list, kEffectMaterialEnv, EffectMaterialRgba(r, g, b, a));
}

inline void EffectMaterialCombine(Gfx** list, const uintptr_t (&words)[2]) {
    Gfx_Append(list, words[0], words[1]);
}

inline Gfx* EffectMaterialEnd(Gfx* list) {
    Gfx_Append(&list, GfxWords::kEndList, 0);
    return list;
}

inline u8 EffectMaterialDrawnAlpha() {
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->alpha : 255;
}

// Colours first, then the two tiles of one texture, then the end.
inline Gfx* EffectMaterialTexture(Gfx* list, uintptr_t texture, const EffectMaterialTiles& t) {
    list = BattleAnim_BuildAnimatedTileDisplayList(list, reinterpret_cast<const void*>(texture), t.size, t.mask, t.s0,
                                                   t.t0, t.shiftS0, t.shiftT0, t.s1, t.t1, t.shiftS1, t.shiftT1);
    return EffectMaterialEnd(list);
}

// A pair that resolves to nothing writes nothing of its own, and its colours are dropped too: only the end stays.
inline Gfx* EffectMaterialPair(Gfx* start, Gfx* list, uintptr_t pair, const EffectMaterialTiles& t) {
    Gfx* after = BattleAnim_BuildAnimatedTileDisplayListFromStruct(list, pair, t.size, t.mask, t.s0, t.t0, t.shiftS0,
                                                                   t.shiftT0, t.s1, t.t1, t.shiftS1, t.shiftT1);
    return EffectMaterialEnd(after == list ? start : after);
}

// A 4-bit intensity texture of n x n loaded as bytes (n / 2 - 1 wide) through tile 7 onto `tile` at `tmem`, whose
// render word takes its masks and shifts from `tileBits`; the caller adds the tile size.
inline void EffectMaterialLoadIntensity(Gfx** list, uintptr_t texture, s32 n, uintptr_t tile, uintptr_t tmem,
                                        uintptr_t tileBits) {
    const auto half = static_cast<uintptr_t>(n / 2);
    const uintptr_t line = (half + 7) >> 3;
    const auto last = static_cast<uintptr_t>(n - 1);
    Gfx_Append(list, GfxWords::kTextureImage | kEffectMaterialI4AsBytes | (half - 1), texture);
    Gfx_Append(list, GfxWords::kSetTile | kEffectMaterialI4AsBytes | line << 9 | tmem,
               kEffectMaterialLoadTile | tileBits);
    Gfx_Append(list, GfxWords::kLoadSync, 0);
    Gfx_Append(list, GfxWords::kLoadTileWord, kEffectMaterialLoadTile | (last << 1) << 12 | last << 2);
    EffectMaterialSync(list);
    Gfx_Append(list, GfxWords::kSetTile | kEffectMaterialI4 | line << 9 | tmem, tile << 24 | tileBits);
}

inline uintptr_t EffectMaterialTileBits(s32 mask, s32 shiftS, s32 shiftT) {
    const auto m = static_cast<uintptr_t>(mask & 0xF);
    return m << 14 | static_cast<uintptr_t>(shiftT & 0xF) << 10 | m << 4 | static_cast<uintptr_t>(shiftS & 0xF);
}

inline s32 EffectMaterialLog2(s32 n) {
    return n == 64 ? 6 : 5;
}

// The callback, its list size and builder: phase 2 only; the list never grows past its bytes.
s32 EffectMaterialRun(s32 phase, GraphNode* node, s32 bytes, EffectMaterialBuilder build);

#endif
