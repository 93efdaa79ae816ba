/*
 * Turns a texture's address, format and size into display-list commands that load it into texture
 * memory and describe it to the tiles that draw with it. A caller's arguments are gathered into a
 * `TexLoad`, which goes down one of two paths, a block load or a tile load, and both end by
 * setting up the render tile. Mirrored and wrapped loads work out their masks first and append
 * nothing when a size has none. The split functions do the same work in two calls, tiles first and
 * image second, so the two must agree on size and kind of load. The scrolling functions only
 * rewrite a tile's rectangle, from the shared particle frame counter. Commands go to the head of
 * `gGfxBuffer`, except where the caller hands in a slot, so the order of calls is the order of the
 * list.
 */
#include "game/battle/anim/particle_texture.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/battle_faults.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"

#include <algorithm>

namespace {

constexpr uintptr_t kTexImage = GfxWords::kTextureImage;
constexpr uintptr_t kTexSetTile = GfxWords::kSetTile;
constexpr uintptr_t kTexLoadBlock = GfxWords::kLoadBlock;
constexpr uintptr_t kTexLoadTileCmd = GfxWords::kLoadTileWord;
constexpr uintptr_t kTexTileSize = GfxWords::kTileSize;
// The tile descriptor every load here goes through. Drawing uses other descriptors, 0 or 1 or the
// caller's `rtile`, so that a later load does not disturb the description being drawn with.
constexpr s32 kTexLoadTileIndex = 7;
// Both bits of the two-bit wrap mode at once, mirror and clamp.
constexpr s32 kTexMirrorClamp = 3;

// The defaults clamp both axes with no mask and no shift. Both this struct and `TexLoad` are
// filled by position at the call sites, so reordering the fields silently changes what those calls
// mean.
struct TexTileModes {
    s32 cms = PARTICLE_TX_CLAMP, cmt = PARTICLE_TX_CLAMP;
    s32 masks = 0, maskt = 0, shifts = 0, shiftt = 0;
};

// One load as the block and tile paths take it. `tmem` counts 64-bit words of texture memory and
// `rtile` is the descriptor set up for drawing. Only the address of `tex` goes into the list, so
// the texels must stay in place until the list has been run.
struct TexLoad {
    const void* tex;
    s32 fmt, siz, w, h;
    s32 tmem = 0, rtile = 0;
    TexTileModes modes{};
};

void TexAppend(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

// The format and texel-size bits shared by the image and tile commands. Both values are cut to
// their field widths so that neither can spill into the command byte.
uintptr_t TexFormat(s32 fmt, s32 siz) {
    return static_cast<uintptr_t>(fmt & 7) << 21 | static_cast<uintptr_t>(siz & 3) << 19;
}

// The second word of a set-tile command: the t axis takes the upper fields and the s axis the
// lower ones. Masks and shifts keep four bits each, wrap modes two.
uintptr_t TexTileWord(s32 tile, const TexTileModes& m) {
    return static_cast<uintptr_t>(tile & 7) << 24 | static_cast<uintptr_t>(m.cmt & 3) << 18 |
           static_cast<uintptr_t>(m.maskt & 0xF) << 14 | static_cast<uintptr_t>(m.shiftt & 0xF) << 10 |
           static_cast<uintptr_t>(m.cms & 3) << 8 | static_cast<uintptr_t>(m.masks & 0xF) << 4 |
           static_cast<uintptr_t>(m.shifts & 0xF);
}

// A row's length in 64-bit words; a 32-bit texture's rows are counted as 16-bit ones, as its two halves are.
uintptr_t TexLine(s32 siz, s32 w) {
    // The sum rounds up to whole words. A 16-bit row of 32 texels is 64 bytes, so 8 words; a 4-bit
    // row of 20 texels is 10 bytes, so 2 words.
    const s32 bits = siz == PARTICLE_SIZ_32B ? 16 : 4 << siz;
    return static_cast<uintptr_t>((w * bits / 8 + 7) >> 3);
}

// `line` and `tmem` are both in 64-bit words and keep nine bits each. A load tile and its render
// tile must name the same `tmem`, or drawing reads texels from somewhere else.
void TexSetTile(s32 fmt, s32 siz, uintptr_t line, s32 tmem, s32 tile, const TexTileModes& m) {
    TexAppend(kTexSetTile | TexFormat(fmt, siz) | (line & 0x1FF) << 9 | static_cast<uintptr_t>(tmem & 0x1FF),
              TexTileWord(tile, m));
}

// Puts the tile's rectangle at the origin. The corner is the last texel, not the size, in quarter
// texels: a width of 32 gives 31 << 2 = 124.
void TexSetTileSize(s32 tile, s32 w, s32 h) {
    TexAppend(kTexTileSize, static_cast<uintptr_t>(tile & 7) << 24 |
                                (static_cast<uintptr_t>((w - 1) << 2) & 0xFFF) << 12 |
                                (static_cast<uintptr_t>((h - 1) << 2) & 0xFFF));
}

// A block load moves 4-bit and 8-bit textures as 16-bit units, since it copies a plain run of
// memory; the render tile set afterwards gives them their real size back.
s32 TexLoadSiz(s32 siz) {
    return siz == PARTICLE_SIZ_32B ? PARTICLE_SIZ_32B : PARTICLE_SIZ_16B;
}

// The second word of a block load: the index of the last unit and the row step. For a 32 by 32
// texture of 16 bits there are 1024 units, so the last is 1023; a row is 8 words, so the step is
// 2048 / 8 = 256.
uintptr_t TexLoadBlockWord(s32 siz, s32 w, s32 h) {
    // Widened before multiplying, so that large sizes cannot overflow 32 bits.
    const s64 texels = static_cast<s64>(w) * h;
    s64 units = texels;
    s32 rowWords = w / 4;
    if (siz == PARTICLE_SIZ_8B) {
        units = (texels + 1) >> 1;
        rowWords = w / 8;
    } else if (siz == PARTICLE_SIZ_4B) {
        // Four 4-bit texels fill one 16-bit unit, and a partial unit counts whole: 15 texels make
        // 4 units.
        units = (texels + 3) >> 2;
        rowWords = w / 16;
    } else if (siz == PARTICLE_SIZ_32B) {
        rowWords = w / 2;
    }
    // The field has 12 bits. Without the cap 5000 units would give 4999, which wraps to 903 and
    // loads far too little; with it, the load stops at 4096 units.
    const s64 lrs = std::min<s64>(units - 1, 4095);
    // A new row begins each time the step adds up to 2048, so the division rounds up: 3 words give
    // 683, which reaches 2049 after the third word, where 682 would stop at 2046. Rows shorter
    // than one word, such as 8 texels of 4 bits, count as a full word, which also avoids dividing
    // by zero.
    const s32 dxt = rowWords == 0 ? 2048 : (2048 + rowWords - 1) / rowWords;
    return static_cast<uintptr_t>(kTexLoadTileIndex) << 24 | (static_cast<uintptr_t>(lrs) & 0xFFF) << 12 |
           (static_cast<uintptr_t>(dxt) & 0xFFF);
}

void TexImageBlock(const TexLoad& l) {
    const s32 loadSiz = TexLoadSiz(l.siz);
    TexAppend(kTexImage | TexFormat(l.fmt, loadSiz), reinterpret_cast<uintptr_t>(l.tex));
    // The line is 0 because a block load finds its rows by the step in the load command, not by
    // the tile's line. For the same reason the image command above carries no width.
    TexSetTile(l.fmt, loadSiz, 0, l.tmem, kTexLoadTileIndex, l.modes);
    // Holds the load back until earlier loads have finished, since they share the load tile and
    // texture memory.
    TexAppend(PARTICLE_GFX_LOAD_SYNC, 0);
    TexAppend(kTexLoadBlock, TexLoadBlockWord(l.siz, l.w, l.h));
}

void TexRenderTile(const TexLoad& l) {
    // The sync lets primitives already under way finish with the old tile before its description
    // changes. From here on the texture's real texel size is used, not the one it was loaded with.
    TexAppend(GfxWords::kPipeSync, 0);
    TexSetTile(l.fmt, l.siz, TexLine(l.siz, l.w), l.tmem, l.rtile, l.modes);
    TexSetTileSize(l.rtile, l.w, l.h);
}

void TexBlock(const TexLoad& l) {
    TexImageBlock(l);
    TexRenderTile(l);
}

// 4-bit textures go in as 8-bit ones of half the width.
void TexImageTile(const TexLoad& l) {
    const bool nibbles = l.siz == PARTICLE_SIZ_4B;
    const s32 loadSiz = nibbles ? PARTICLE_SIZ_8B : l.siz;
    // The width field holds the width less one, in texels of the size loaded: a 4-bit texture 32
    // wide goes in as 8-bit of 16, so 15.
    const s32 width = nibbles ? (l.w >> 1) - 1 : l.w - 1;
    TexAppend(kTexImage | TexFormat(l.fmt, loadSiz) | (static_cast<uintptr_t>(width) & 0xFFF),
              reinterpret_cast<uintptr_t>(l.tex));
    // Unlike a block load, a tile load places each row by this line. It is taken from the real
    // size and width, which gives the same length as the halved 8-bit row.
    TexSetTile(l.fmt, loadSiz, TexLine(l.siz, l.w), l.tmem, kTexLoadTileIndex, l.modes);
    TexAppend(PARTICLE_GFX_LOAD_SYNC, 0);
    // The corner is in quarter texels of the size loaded. For a 4-bit width of 32, 31 << 1 = 62 is
    // 15.5 texels of 8 bits, the half holding the last nibble.
    const s32 lrs = nibbles ? (l.w - 1) << 1 : (l.w - 1) << 2;
    TexAppend(kTexLoadTileCmd, static_cast<uintptr_t>(kTexLoadTileIndex) << 24 |
                                   (static_cast<uintptr_t>(lrs) & 0xFFF) << 12 |
                                   (static_cast<uintptr_t>((l.h - 1) << 2) & 0xFFF));
}

void TexTile(const TexLoad& l) {
    TexImageTile(l);
    TexRenderTile(l);
}

TexTileModes TexGiven(s32 cms, s32 cmt, s32 masks, s32 maskt, s32 shifts, s32 shiftt) {
    return {cms, cmt, masks, maskt, shifts, shiftt};
}

// Mirrored or wrapped modes mask by the texture's size; false (nothing to load) for a size without a log2.
bool TexMasked(TexTileModes& m, s32 cms, s32 cmt, s32 w, s32 h, bool maskS, bool maskT) {
    m.cms = cms;
    m.cmt = cmt;
    // The mask is stored before it is tested, so after a failure `m` may hold -1 and must not be
    // used. An axis that is not masked keeps 0 and its size is never checked.
    if (maskS && (m.masks = ParticleGfx_TextureSizeLog2(w)) < 0) {
        return false;
    }
    if (maskT && (m.maskt = ParticleGfx_TextureSizeLog2(h)) < 0) {
        return false;
    }
    return true;
}

// An axis that is not mirrored is clamped. When a mirrored axis has no log2, the list stays as it
// was and the texture loaded before remains in use.
void TexMirrored(const void* tex, s32 fmt, s32 siz, s32 w, s32 h, bool s, bool t) {
    TexLoad l{tex, fmt, siz, w, h};
    if (TexMasked(l.modes, s ? PARTICLE_TX_MIRROR : PARTICLE_TX_CLAMP, t ? PARTICLE_TX_MIRROR : PARTICLE_TX_CLAMP, w, h,
                  s, t)) {
        TexBlock(l);
    }
}

// Writes both words of a slot in place and does not move the list head. Coordinates wrap at 12
// bits, negative ones too: -1 becomes 0xFFF. The tile is not cut to its field, which holds as the
// callers pass only 0 or 1.
void TexAnimatedSize(Gfx* slot, s32 tile, s32 uls, s32 ult, s32 lrs, s32 lrt) {
    slot->w0 = kTexTileSize | (static_cast<uintptr_t>(uls) & 0xFFF) << 12 | (static_cast<uintptr_t>(ult) & 0xFFF);
    slot->w1 = static_cast<uintptr_t>(tile) << 24 | (static_cast<uintptr_t>(lrs) & 0xFFF) << 12 |
               (static_cast<uintptr_t>(lrt) & 0xFFF);
}

// The offset is worked out afresh from the counter on each call, not accumulated, so calls within
// one counter value give the same offset. Positive speeds move the rectangle up in s and down in
// t.
void TexScrolled(Gfx* slot, s32 tile, s32 s, s32 t, s32 w, s32 h) {
    const s32 k = gBattleAnimQueue.particleFrameCounter;
    TexAnimatedSize(slot, tile, k * s, -k * t, (k * s + w - 1) * 4, (h - 1 - k * t) * 4);
}

// Scrolls in t only; here `s` is a fixed offset, not a speed.
void TexPartlyScrolled(Gfx* slot, s32 tile, s32 s, s32 t, s32 w, s32 h) {
    const s32 k = gBattleAnimQueue.particleFrameCounter;
    TexAnimatedSize(slot, tile, s, -k * t, (s + w - 1) * 4, (h - 1 - k * t) * 4);
}

// The tile half of a split load: the load tile and render tile 0, both clamped and at the start of
// texture memory. `rowLine` gives the load tile a real line, which a tile load needs and a block
// load must not have. The size is used for loading unchanged, which suits the 16-bit and 32-bit
// textures passed here.
void TexSplitTiles(s32 siz, s32 w, s32 h, bool rowLine) {
    const TexTileModes clamp{};
    TexAppend(GfxWords::kPipeSync, 0);
    TexAppend(PARTICLE_GFX_TILE_SYNC, 0);
    TexSetTile(PARTICLE_FMT_RGBA, siz, rowLine ? TexLine(siz, w) : 0, 0, kTexLoadTileIndex, clamp);
    TexAppend(PARTICLE_GFX_TILE_SYNC, 0);
    TexSetTile(PARTICLE_FMT_RGBA, siz, TexLine(siz, w), 0, 0, clamp);
    TexSetTileSize(0, w, h);
}

// The image half: it relies on the load tile already set by the matching `TexSplitTiles` call.
// Further images of the same size and format can then be loaded without setting the tiles again.
void TexSplitImage(const void* tex, s32 siz, s32 w, s32 h, bool tile) {
    if (tile) {
        TexAppend(kTexImage | TexFormat(PARTICLE_FMT_RGBA, siz) | (static_cast<uintptr_t>(w - 1) & 0xFFF),
                  reinterpret_cast<uintptr_t>(tex));
        TexAppend(PARTICLE_GFX_LOAD_SYNC, 0);
        TexAppend(kTexLoadTileCmd, static_cast<uintptr_t>(kTexLoadTileIndex) << 24 |
                                       (static_cast<uintptr_t>((w - 1) << 2) & 0xFFF) << 12 |
                                       (static_cast<uintptr_t>((h - 1) << 2) & 0xFFF));
        return;
    }
    TexAppend(kTexImage | TexFormat(PARTICLE_FMT_RGBA, siz), reinterpret_cast<uintptr_t>(tex));
    TexAppend(PARTICLE_GFX_LOAD_SYNC, 0);
    TexAppend(kTexLoadBlock, TexLoadBlockWord(siz, w, h));
}

} // namespace

extern "C" {

// The log2 rounded down: 32 is halved four times to 2 and gives 5, and 48 ends at 3 and also gives
// 5, so a mask made from 48 repeats every 32 texels. A value below 2 is reported and answered with
// -1, which `TexMasked` takes as a reason not to load.
s32 ParticleGfx_Log2(s32 v) {
    // The halving stops at 2 or 3, which 0 and 1 never reach.
    if (v < 2) {
        Battle_ReportFault(BattleFault::TextureSize,
                           "battle effects: a texture size of {} has no mask; the texture is not loaded", v);
        return -1;
    }
    s32 halvings = 0;
    while (v > 3) {
        v >>= 1;
        halvings++;
    }
    return halvings + 1;
}

s32 ParticleGfx_TextureSizeLog2(s32 v) {
    return ParticleGfx_Log2(v);
}

// ---- Generic loads ----

void ParticleGfx_LoadTextureBlock32(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                    s32 shifts, s32 shiftt) {
    TexBlock({tex, fmt, PARTICLE_SIZ_32B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureTile32(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt) {
    TexTile({tex, fmt, PARTICLE_SIZ_32B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureBlock16(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                    s32 shifts, s32 shiftt) {
    TexBlock({tex, fmt, PARTICLE_SIZ_16B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureTile16(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt) {
    TexTile({tex, fmt, PARTICLE_SIZ_16B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureBlock8(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt) {
    TexBlock({tex, fmt, PARTICLE_SIZ_8B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureTile8(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                  s32 shifts, s32 shiftt) {
    TexTile({tex, fmt, PARTICLE_SIZ_8B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureBlock4(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                   s32 shifts, s32 shiftt) {
    TexBlock({tex, fmt, PARTICLE_SIZ_4B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

void ParticleGfx_LoadTextureTile4(const void* tex, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt, s32 masks, s32 maskt,
                                  s32 shifts, s32 shiftt) {
    TexTile({tex, fmt, PARTICLE_SIZ_4B, w, h, 0, 0, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

// The caller chooses the place in texture memory and the render tile, so several textures can be
// resident together as long as their ranges do not overlap.
void ParticleGfx_LoadTextureMultiBlock4(const void* tex, s32 tmem, s32 rtile, s32 fmt, s32 w, s32 h, s32 cms, s32 cmt,
                                        s32 masks, s32 maskt, s32 shifts, s32 shiftt) {
    TexBlock({tex, fmt, PARTICLE_SIZ_4B, w, h, tmem, rtile, TexGiven(cms, cmt, masks, maskt, shifts, shiftt)});
}

// ---- Loads by format ----

void ParticleGfx_LoadTextureRgba32(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_32B, w, h});
}

void ParticleGfx_LoadTextureTileRgba32(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_32B, w, h});
}

void ParticleGfx_LoadTextureRgba16(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h});
}

void ParticleGfx_LoadTextureTileRgba16(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h});
}

// The s axis is mirrored here, not plainly repeated; the same holds for the other `WrapS`, `WrapT`
// and `WrapST` loads that go through `TexMirrored`.
void ParticleGfx_LoadTextureRgba16WrapS(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h, true, false);
}

void ParticleGfx_LoadTextureRgba16WrapT(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h, false, true);
}

void ParticleGfx_LoadTextureRgba16WrapST(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h, true, true);
}

// The mask comes from the caller and not from the width, so no size is refused here.
void ParticleGfx_LoadTextureRgba16WrapSWithMask(const void* tex, s32 w, s32 h, s32 masks) {
    TexBlock({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h, 0, 0,
              TexGiven(PARTICLE_TX_MIRROR, PARTICLE_TX_CLAMP, masks, 0, 0, 0)});
}

// The first texture must end before `PARTICLE_TMEM_SECOND`, or the second load overwrites its
// tail. They are drawn through tiles 0 and 1, and both have the size `w` by `h`.
void ParticleGfx_LoadTextureRgba16Dual(const void* tex, const void* tex2, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h});
    TexTile({tex2, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h, PARTICLE_TMEM_SECOND, 1});
}

void ParticleGfx_LoadTextureIa16(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_IA, PARTICLE_SIZ_16B, w, h});
}

void ParticleGfx_LoadTextureTileIa16(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_IA, PARTICLE_SIZ_16B, w, h});
}

void ParticleGfx_LoadTextureIa8(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_IA, PARTICLE_SIZ_8B, w, h});
}

void ParticleGfx_LoadTextureTileIa8(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_IA, PARTICLE_SIZ_8B, w, h});
}

void ParticleGfx_LoadTextureIa8WrapST(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_IA, PARTICLE_SIZ_8B, w, h, true, true);
}

void ParticleGfx_LoadTextureIa4(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_IA, PARTICLE_SIZ_4B, w, h});
}

void ParticleGfx_LoadTextureTileIa4(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_IA, PARTICLE_SIZ_4B, w, h});
}

void ParticleGfx_LoadTextureI8(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_I, PARTICLE_SIZ_8B, w, h});
}

void ParticleGfx_LoadTextureI8Alias(const void* tex, s32 w, s32 h) {
    ParticleGfx_LoadTextureI8(tex, w, h);
}

void ParticleGfx_LoadTextureTileI8(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_I, PARTICLE_SIZ_8B, w, h});
}

void ParticleGfx_LoadTextureTileI8Alias(const void* tex, s32 w, s32 h) {
    ParticleGfx_LoadTextureTileI8(tex, w, h);
}

void ParticleGfx_LoadTextureI8WrapST(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_I, PARTICLE_SIZ_8B, w, h, true, true);
}

void ParticleGfx_LoadTextureI4(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_I, PARTICLE_SIZ_4B, w, h});
}

void ParticleGfx_LoadTextureI4Alias(const void* tex, s32 w, s32 h) {
    ParticleGfx_LoadTextureI4(tex, w, h);
}

void ParticleGfx_LoadTextureTileI4(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_I, PARTICLE_SIZ_4B, w, h});
}

void ParticleGfx_LoadTextureTileI4Alias(const void* tex, s32 w, s32 h) {
    ParticleGfx_LoadTextureTileI4(tex, w, h);
}

void ParticleGfx_LoadTextureI4WrapS(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_I, PARTICLE_SIZ_4B, w, h, true, false);
}

void ParticleGfx_LoadTextureI4WrapST(const void* tex, s32 w, s32 h) {
    TexMirrored(tex, PARTICLE_FMT_I, PARTICLE_SIZ_4B, w, h, true, true);
}

// Repeats plainly on both axes where `ParticleGfx_LoadTextureI4WrapST` mirrors.
void ParticleGfx_LoadTextureI4WrapSTNoMirror(const void* tex, s32 w, s32 h) {
    TexLoad l{tex, PARTICLE_FMT_I, PARTICLE_SIZ_4B, w, h};
    if (TexMasked(l.modes, PARTICLE_TX_WRAP, PARTICLE_TX_WRAP, w, h, true, true)) {
        TexBlock(l);
    }
}

void ParticleGfx_LoadTextureI4MultiBlockWrapST(const void* tex, s32 w, s32 h) {
    ParticleGfx_LoadTextureI4MultiBlockWrapSTWithShift(tex, w, h, 0, 0);
}

// Meant to sit beside a texture already loaded for tile 0: it goes to the second part of texture
// memory and tile 1. The shifts scale the coordinates of this tile alone, so it can repeat at
// another rate than tile 0.
void ParticleGfx_LoadTextureI4MultiBlockWrapSTWithShift(const void* tex, s32 w, s32 h, s32 shifts, s32 shiftt) {
    TexLoad l{tex, PARTICLE_FMT_I, PARTICLE_SIZ_4B, w, h, PARTICLE_TMEM_SECOND, 1};
    if (TexMasked(l.modes, PARTICLE_TX_WRAP, PARTICLE_TX_WRAP, w, h, true, true)) {
        l.modes.shifts = shifts;
        l.modes.shiftt = shiftt;
        TexBlock(l);
    }
}

void ParticleGfx_LoadTextureCi8(const void* tex, s32 w, s32 h) {
    TexBlock({tex, PARTICLE_FMT_CI, PARTICLE_SIZ_8B, w, h});
}

void ParticleGfx_LoadTextureTileCi8(const void* tex, s32 w, s32 h) {
    TexTile({tex, PARTICLE_FMT_CI, PARTICLE_SIZ_8B, w, h});
}

void ParticleGfx_LoadTextureCi8WrapSWithMask(const void* tex, s32 w, s32 h, s32 masks) {
    TexBlock({tex, PARTICLE_FMT_CI, PARTICLE_SIZ_8B, w, h, 0, 0,
              TexGiven(PARTICLE_TX_MIRROR, PARTICLE_TX_CLAMP, masks, 0, 0, 0)});
}

void ParticleGfx_LoadTextureDualRgba16I8(const void* tex, const void* tex2, s32 w, s32 h) {
    const TexTileModes mirrorClamp{kTexMirrorClamp, kTexMirrorClamp};
    ParticleGfx_AppendCombiner(PARTICLE_COMBINE_TEXEL0_ALPHA1);
    // This load describes `tex2` in tile 0 only for the moment; the next one sets tile 0 again for
    // `tex`. Swapping the two would leave tile 0 on the wrong texture.
    TexBlock({tex2, PARTICLE_FMT_I, PARTICLE_SIZ_8B, w, h, PARTICLE_TMEM_SECOND, 0, mirrorClamp});
    TexBlock({tex, PARTICLE_FMT_RGBA, PARTICLE_SIZ_16B, w, h, 0, 0, mirrorClamp});
    // Tile 1 is pointed at the `tex2` texels already in texture memory, so nothing is loaded a
    // second time.
    TexSetTile(PARTICLE_FMT_I, PARTICLE_SIZ_8B, TexLine(PARTICLE_SIZ_8B, w), PARTICLE_TMEM_SECOND, 1,
               TexGiven(0, 0, 0, 0, 0, 0));
    TexSetTileSize(1, w, h);
}

// ---- Split loads ----

void ParticleGfx_SetTilesRgba16Block(s32 w, s32 h) {
    TexSplitTiles(PARTICLE_SIZ_16B, w, h, false);
}

void ParticleGfx_SetTilesRgba32Block(s32 w, s32 h) {
    TexSplitTiles(PARTICLE_SIZ_32B, w, h, false);
}

void ParticleGfx_SetTilesRgba16Tile(s32 w, s32 h) {
    TexSplitTiles(PARTICLE_SIZ_16B, w, h, true);
}

void ParticleGfx_SetTilesRgba32Tile(s32 w, s32 h) {
    TexSplitTiles(PARTICLE_SIZ_32B, w, h, true);
}

void ParticleGfx_LoadRgba16Block(const void* tex, s32 w, s32 h) {
    TexSplitImage(tex, PARTICLE_SIZ_16B, w, h, false);
}

void ParticleGfx_LoadRgba32Block(const void* tex, s32 w, s32 h) {
    TexSplitImage(tex, PARTICLE_SIZ_32B, w, h, false);
}

void ParticleGfx_LoadRgba16Tile(const void* tex, s32 w, s32 h) {
    TexSplitImage(tex, PARTICLE_SIZ_16B, w, h, true);
}

void ParticleGfx_LoadRgba32Tile(const void* tex, s32 w, s32 h) {
    TexSplitImage(tex, PARTICLE_SIZ_32B, w, h, true);
}

// ---- Scrolling tile sizes ----

void ParticleGfx_SetAnimatedTileSize(s32 s, s32 t, s32 w, s32 h) {
    TexScrolled(gGfxBuffer.displayListHead++, 0, s, t, w, h);
}

void ParticleGfx_SetAnimatedAuxTileSize(s32 s, s32 t, s32 w, s32 h) {
    TexScrolled(gGfxBuffer.displayListHead++, 1, s, t, w, h);
}

// The caller's slot is overwritten and the list head stays put, so a command inside a list built
// earlier can be updated as the counter moves on.
void ParticleGfx_SetAnimatedTileSizeOnList(Gfx* slot, s32 s, s32 t, s32 w, s32 h) {
    TexScrolled(slot, 0, s, t, w, h);
}

void ParticleGfx_SetAnimatedAuxTileSizeOnList(Gfx* slot, s32 s, s32 t, s32 w, s32 h) {
    TexScrolled(slot, 1, s, t, w, h);
}

void ParticleGfx_SetPartiallyAnimatedTileSize(Gfx* slot, s32 s, s32 t, s32 w, s32 h) {
    TexPartlyScrolled(slot, 0, s, t, w, h);
}

void ParticleGfx_SetPartiallyAnimatedAuxTileSize(Gfx* slot, s32 s, s32 t, s32 w, s32 h) {
    TexPartlyScrolled(slot, 1, s, t, w, h);
}

} // extern "C"
