/*
 * Builds the display-list commands particle draws need by writing pairs of words at the shared
 * head gGfxBuffer.displayListHead. The functions keep no state of their own, so the order of calls
 * is the order in which the hardware sees the commands, and a colour or combiner has to be
 * appended before the geometry it is meant for. Setters of both colours go through PrimEnv; those
 * with Combine in the name then append the combiner that uses the colours just set.
 */
#include "game/battle/anim/particle_gfx.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "port/gfx/gfx_translate.h"

namespace {

constexpr uintptr_t kSetFogColor = GfxWords::kFogColor;
constexpr uintptr_t kSetBlendColor = GfxWords::kBlendColor;
using GfxWords::kLoadTlut;
constexpr uintptr_t kTlutLoadImage = 0xFD100000; // RGBA, 16-bit
constexpr uintptr_t kTlutTile = 0xF5000100;      // TMEM 256, the palette's half
constexpr uintptr_t kTlutTileW1 = 0x07000000;
// The entry count is stored less one: (256 - 1) << 14 = 0x3FC000, below tile 7 << 24.
constexpr uintptr_t kTlut256W1 = 0x073FC000; // tile 7, 256 entries

// Rows follow the order of ParticleCombiner, which starts at 1, so PARTICLE_COMBINE_NOISE (2) is
// row 1. A reordered enum needs its rows reordered with it.
constexpr uintptr_t kCombinerWords[8][2] = {
    {0xFC3097FF, 0x5FFEFE38}, {0xFC767E60, 0xF50FF37F}, {0xFC309604, 0x5F12FFFF}, {0xFCFF97FF, 0xFFFDFE38},
    {0xFC272C60, 0x150C937F}, {0xFC277E60, 0x150CF37F}, {0xFC4097FF, 0xFFFFFE38}, {0xFCFFFFFF, 0xFFFCF438},
};

void AppendWords(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

// One pipe sync covers both colours. lod sits in the low byte of the primitive colour command, so
// setting the colour again with another setter also resets the LOD fraction to that setter's
// value.
void PrimEnv(u8 lod, u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb, u8 ea) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(TextureWords::kPrimColor | lod, TextureWords::Rgba(pr, pg, pb, pa));
    AppendWords(GfxWords::kEnvColor, TextureWords::Rgba(er, eg, eb, ea));
}

} // namespace

extern "C" {

// The id is not range-checked: a value outside 1 to 8 would read past the table.
void ParticleGfx_AppendCombiner(ParticleCombiner id) {
    const auto& words = kCombinerWords[static_cast<int>(id) - 1];
    AppendWords(words[0], words[1]);
}

void ParticleGfx_PipeSync(void) {
    AppendWords(GfxWords::kPipeSync, 0);
}

void ParticleGfx_SetTextureState(void) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(GfxWords::kCycleType, GfxWords::kCycleOne);
    AppendWords(TextureWords::kTexture, PARTICLE_GFX_TEXTURE_OFF_W1);
}

void ParticleGfx_SetRenderModeXlu(void) {
    AppendWords(GfxWords::kRenderMode, PARTICLE_GFX_RENDER_MODE_XLU);
}

// The syncs keep the order describe source, describe tile, load, draw: without them the load could
// overtake drawing that still uses the old palette. Only the pointer is stored, so the 256 16-bit
// colours must stay in place until the list has run.
void ParticleGfx_LoadTlut256(const void* palette) {
    AppendWords(kTlutLoadImage, reinterpret_cast<uintptr_t>(palette));
    AppendWords(PARTICLE_GFX_TILE_SYNC, 0);
    AppendWords(kTlutTile, kTlutTileW1);
    AppendWords(PARTICLE_GFX_LOAD_SYNC, 0);
    AppendWords(kLoadTlut, kTlut256W1);
    AppendWords(GfxWords::kPipeSync, 0);
}

void ParticleGfx_SetPrimColor(u8 r, u8 g, u8 b, u8 a) {
    AppendWords(TextureWords::kPrimColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_SetEnvColor(u8 r, u8 g, u8 b, u8 a) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(GfxWords::kEnvColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_SetFogColor(u8 r, u8 g, u8 b, u8 a) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(kSetFogColor, TextureWords::Rgba(r, g, b, a));
}

void ParticleGfx_SetBlendColor(u8 r, u8 g, u8 b, u8 a) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(kSetBlendColor, TextureWords::Rgba(r, g, b, a));
}

// The primitive alpha comes last in the arguments, after the environment colour, and is moved back
// beside its colour here.
void ParticleGfx_SetPrimEnvColor(u8 pr, u8 pg, u8 pb, u8 er, u8 eg, u8 eb, u8 pa) {
    PrimEnv(0, pr, pg, pb, pa, er, eg, eb, 0);
}

void ParticleGfx_SetPrimEnvColorCombine(u8 pr, u8 pg, u8 pb, u8 er, u8 eg, u8 eb, u8 pa) {
    PrimEnv(0, pr, pg, pb, pa, er, eg, eb, 0);
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_PRIM_ENV_TEXEL);
}

void ParticleGfx_SetPrimEnvNoiseCombine(u8 pr, u8 pg, u8 pb, u8 er, u8 eg, u8 eb, u8 pa) {
    PrimEnv(0, pr, pg, pb, pa, er, eg, eb, 255);
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_NOISE);
}

void ParticleGfx_SetPrimEnvColorShadeCombine(u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb, u8 ea) {
    PrimEnv(0, pr, pg, pb, pa, er, eg, eb, ea);
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_PRIM_ENV_SHADE);
}

void ParticleGfx_SetPrimColorTextureCombine(u8 r, u8 g, u8 b, u8 a) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(TextureWords::kPrimColor, TextureWords::Rgba(r, g, b, a));
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_PRIM_TEXEL_ALPHA);
}

// lod 0 shows texel 0 alone; values towards 255 bring in texel 1.
void ParticleGfx_SetPrimEnvLodCombine(u8 lod, u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb) {
    PrimEnv(lod, pr, pg, pb, pa, er, eg, eb, 0);
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_LOD_LERP);
}

void ParticleGfx_SetPrimEnvLodTextureCombine(u8 lod, u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb) {
    PrimEnv(lod, pr, pg, pb, pa, er, eg, eb, 0);
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_LOD_LERP_COLOR);
}

// This combiner takes only alpha from the primitive colour, so the white has no effect on the
// result.
void ParticleGfx_SetTextureAlphaCombine(u8 a) {
    AppendWords(GfxWords::kPipeSync, 0);
    AppendWords(TextureWords::kPrimColor, TextureWords::Rgba(255, 255, 255, a));
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_SHADE_TEXEL);
}

// Null is turned away before the translation, so optional lists can be passed straight in.
void ParticleGfx_CallList(const Gfx* list) {
    if (list == nullptr) {
        return;
    }
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

void ParticleGfx_NoopStub2(void) {}
void ParticleGfx_NoopStub3(void) {}
void ParticleGfx_NoopStub4(void) {}

} // extern "C"
