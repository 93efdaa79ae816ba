#ifndef GAME_BATTLE_ANIM_PARTICLE_TEXTURE_H
#define GAME_BATTLE_ANIM_PARTICLE_TEXTURE_H

/* The texture loads particle draws append at gGfxBuffer.displayListHead: a block or tile load through load tile 7 into
 * the render tile (0 unless named), for every texel format the effects use, with the clamp, mirror or wrap modes and
 * masks given in both tiles; the split tile and image halves of the RGBA loads; and tile sizes that scroll with the
 * effect frame counter. Sizes are in texels. A mirrored or wrapped load takes its masks from the texture's size,
 * which must be 2 or more: a smaller size is refused (nothing appended, logged). Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Texel formats and sizes of the commands. */
#define PARTICLE_FMT_RGBA 0
#define PARTICLE_FMT_CI 2
#define PARTICLE_FMT_IA 3
#define PARTICLE_FMT_I 4
#define PARTICLE_SIZ_4B 0
#define PARTICLE_SIZ_8B 1
#define PARTICLE_SIZ_16B 2
#define PARTICLE_SIZ_32B 3
/* Wrap modes. */
#define PARTICLE_TX_WRAP 0
#define PARTICLE_TX_MIRROR 1
#define PARTICLE_TX_CLAMP 2
/* Where the second texture of two-texture draws sits, in 64-bit words. */
#define PARTICLE_TMEM_SECOND 256

/* floor(log2 v) for v of 2 or more; -1 (and a log line) for a smaller v, which has no such halving count. */
s32 ParticleGfx_Log2(s32 v);
s32 ParticleGfx_TextureSizeLog2(s32 v);

/* ---- Generic loads: every parameter given ---- */
void ParticleGfx_LoadTextureBlock32(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                    s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureTile32(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureBlock16(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                    s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureTile16(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureBlock8(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureTile8(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                  s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureBlock4(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureTile4(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                  s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureMultiBlock4(const void* tex, s32 tmem, s32 rtile, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt,
                                        s32 masks, s32 maskt, s32 shifts, s32 shiftt);

/* ---- Loads by format ---- */
void ParticleGfx_LoadTextureRgba32(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileRgba32(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureRgba16(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileRgba16(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureRgba16WrapS(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureRgba16WrapT(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureRgba16WrapST(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureRgba16WrapSWithMask(const void* tex, s32 w, s32 h, s32 masks);
/* The first on tile 0 at TMEM 0, the second on tile 1 at TMEM 256. */
void ParticleGfx_LoadTextureRgba16Dual(const void* tex, const void* tex2, s32 w, s32 h);
void ParticleGfx_LoadTextureIa16(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileIa16(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureIa8(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileIa8(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureIa8WrapST(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureIa4(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileIa4(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI8(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI8Alias(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileI8(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileI8Alias(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI8WrapST(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI4(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI4Alias(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileI4(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileI4Alias(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI4WrapS(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI4WrapST(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI4WrapSTNoMirror(const void* tex, s32 w, s32 h);
/* TMEM 256, render tile 1, wrapped. */
void ParticleGfx_LoadTextureI4MultiBlockWrapST(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureI4MultiBlockWrapSTWithShift(const void* tex, s32 w, s32 h, s32 shifts, s32 shiftt);
void ParticleGfx_LoadTextureCi8(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureTileCi8(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadTextureCi8WrapSWithMask(const void* tex, s32 w, s32 h, s32 masks);
/* Colour from the RGBA texture (tile 0), alpha from the I 8 one (tile 1). */
void ParticleGfx_LoadTextureDualRgba16I8(const void* tex, const void* tex2, s32 w, s32 h);

/* ---- Split loads: the tiles, then the image ---- */
void ParticleGfx_SetTilesRgba16Block(s32 w, s32 h);
void ParticleGfx_SetTilesRgba32Block(s32 w, s32 h);
void ParticleGfx_SetTilesRgba16Tile(s32 w, s32 h);
void ParticleGfx_SetTilesRgba32Tile(s32 w, s32 h);
void ParticleGfx_LoadRgba16Block(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadRgba32Block(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadRgba16Tile(const void* tex, s32 w, s32 h);
void ParticleGfx_LoadRgba32Tile(const void* tex, s32 w, s32 h);

/* ---- Tile sizes scrolling with gBattleAnimQueue.particleFrameCounter ---- */
void ParticleGfx_SetAnimatedTileSize(s32 s, s32 t, s32 w, s32 h);
void ParticleGfx_SetAnimatedAuxTileSize(s32 s, s32 t, s32 w, s32 h);
void ParticleGfx_SetAnimatedTileSizeOnList(Gfx* slot, s32 s, s32 t, s32 w, s32 h);
void ParticleGfx_SetAnimatedAuxTileSizeOnList(Gfx* slot, s32 s, s32 t, s32 w, s32 h);
/* Only t scrolls. */
void ParticleGfx_SetPartiallyAnimatedTileSize(Gfx* slot, s32 s, s32 t, s32 w, s32 h);
void ParticleGfx_SetPartiallyAnimatedAuxTileSize(Gfx* slot, s32 s, s32 t, s32 w, s32 h);

#ifdef __cplusplus
}
#endif

#endif
