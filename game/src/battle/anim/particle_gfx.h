#ifndef GAME_BATTLE_ANIM_PARTICLE_GFX_H
#define GAME_BATTLE_ANIM_PARTICLE_GFX_H

/* The colour, combiner and mode commands particle draws append at gGfxBuffer.displayListHead, one command per call
 * step. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
#include "game/gfx/gfx_words.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Command words ---- */
/* The synchronisations come from the one table of command words (C++ only). */
#define PARTICLE_GFX_TILE_SYNC (GfxWords::kTileSync)
#define PARTICLE_GFX_LOAD_SYNC (GfxWords::kLoadSync)
#define PARTICLE_GFX_TEXTURE_OFF_W1 0x00010001u
/* The translucent render mode of particles. */
#define PARTICLE_GFX_RENDER_MODE_XLU 0x0C185978u

/* The combiners particle draws choose from, as their two G_SETCOMBINE words. */
typedef enum ParticleCombiner {
    PARTICLE_COMBINE_PRIM_ENV_TEXEL = 1, /* (prim - env) x texel 0 + env; alpha texel 0 x prim */
    PARTICLE_COMBINE_NOISE,              /* noise x env alpha, then coloured as above */
    PARTICLE_COMBINE_PRIM_ENV_SHADE,     /* as 1, then x shade */
    PARTICLE_COMBINE_PRIM_TEXEL_ALPHA,   /* prim; alpha texel 0 x prim */
    PARTICLE_COMBINE_LOD_LERP,           /* texel 0 to texel 1 by the LOD fraction, then coloured */
    PARTICLE_COMBINE_LOD_LERP_COLOR,     /* as 5 with the alpha of texel 0 */
    PARTICLE_COMBINE_SHADE_TEXEL,        /* shade x texel 0; alpha texel 0 x prim */
    PARTICLE_COMBINE_TEXEL0_ALPHA1       /* texel 0; alpha texel 1 */
} ParticleCombiner;

void ParticleGfx_AppendCombiner(ParticleCombiner id);

/* ---- Colour and mode ---- */
void ParticleGfx_PipeSync(void);
void ParticleGfx_SetTextureState(void);
void ParticleGfx_SetRenderModeXlu(void);
void ParticleGfx_LoadTlut256(const void* palette);
void ParticleGfx_SetPrimColor(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetEnvColor(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetFogColor(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetBlendColor(u8 r, u8 g, u8 b, u8 a);
/* The environment alpha is always 0. */
void ParticleGfx_SetPrimEnvColor(u8 pr, u8 pg, u8 pb, u8 er, u8 eg, u8 eb, u8 pa);
void ParticleGfx_SetPrimEnvColorCombine(u8 pr, u8 pg, u8 pb, u8 er, u8 eg, u8 eb, u8 pa);
/* The environment alpha is 255: it scales the noise. */
void ParticleGfx_SetPrimEnvNoiseCombine(u8 pr, u8 pg, u8 pb, u8 er, u8 eg, u8 eb, u8 pa);
void ParticleGfx_SetPrimEnvColorShadeCombine(u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb, u8 ea);
void ParticleGfx_SetPrimColorTextureCombine(u8 r, u8 g, u8 b, u8 a);
void ParticleGfx_SetPrimEnvLodCombine(u8 lod, u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb);
void ParticleGfx_SetPrimEnvLodTextureCombine(u8 lod, u8 pr, u8 pg, u8 pb, u8 pa, u8 er, u8 eg, u8 eb);
void ParticleGfx_SetTextureAlphaCombine(u8 a);

/* A call of a battle-data display list, translated first; null calls nothing. */
void ParticleGfx_CallList(const Gfx* list);

void ParticleGfx_NoopStub2(void);
void ParticleGfx_NoopStub3(void);
void ParticleGfx_NoopStub4(void);

#ifdef __cplusplus
}
#endif

#endif
