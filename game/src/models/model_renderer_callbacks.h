#ifndef GAME_MODEL_RENDERER_CALLBACKS_H
#define GAME_MODEL_RENDERER_CALLBACKS_H

/* Display-list callbacks of creature models. A model's layout installs one on a display-list node; before every
 * render it builds a fresh list in the frame's display-list arena and makes it the node's list: textures cycled
 * with the render-frame counter (eyelids, flames, water), scrolled strips, parts hidden in the object's special
 * texture mode, and the slot models' flames. The address tables they read are game data, raw console words or
 * host ones. Game threads only. */

#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Words 0 and 1 are display lists, words 2 and up texture addresses; callbacks read at most 16. */
#define MODEL_CALLBACK_WORDS 16

typedef struct ModelScrollStrip {
    s16 scrollSpeed;
    s16 unused;
    s32 textures[8];
    bool operator==(const ModelScrollStrip&) const = default;
} ModelScrollStrip;

/* ---- Address tables ---- */
/* Copies min(count, 16) words into the next of four rotating buffers (the rest zero), swapped when raw; null for
 * a null or unresolvable table. Four results can be held at once. */
u32* ModelCallback_HostAddresses(const void* table, s32 count);
ModelScrollStrip* ModelCallback_HostScrollStrip(const void* strip);

/* ---- Callbacks (code 2 only) and the builders of their lists; each builder returns the end of its list ---- */
s32 ModelCallback_IndexedTexture(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildIndexedTextureList(Gfx* gfx, const u32* words, s32 texture);
s32 ModelCallback_FlameTexture(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildFlameTextureList(Gfx* gfx, const u32* words, s32 texture);
s32 ModelCallback_TwoSegments(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildTwoSegmentList(Gfx* gfx, const u32* words);
s32 ModelCallback_DefaultModeSegment(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildDefaultModeList(Gfx* gfx, const u32* words, s32 textureMode);
s32 ModelCallback_BaseAndDefaultModeSegments(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildBaseAndDefaultModeList(Gfx* gfx, const u32* words, s32 textureMode);
s32 ModelCallback_ScrollStrip(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildScrollStripList(Gfx* gfx, const ModelScrollStrip* strip, s32 textureMode);
s32 ModelCallback_SelectedTexture(s32 code, GraphNode* node);
Gfx* ModelCallback_BuildSelectedTextureList(Gfx* gfx, const u32* words, s32 texture);
s32 ModelCallback_DualScrollTexture(s32 code, GraphNode* node);

#ifdef __cplusplus
}

namespace ModelTextures {

// The texture blocks the callbacks load, each a 32-texel-wide texture loaded as one block.
enum class Block { kI8x64, kIA8x64, kRGBA16x32, kRGBA16Wide, kI4x32, kIA16x32 };

// Image, load tile, load sync, load block, pipe sync, render tile and tile size for `texture`.
Gfx* Append(Gfx* gfx, Block block, u32 texture);
// The same with the load and render tiles' second words given.
Gfx* AppendWithTiles(Gfx* gfx, Block block, u32 texture, uintptr_t loadTile, uintptr_t renderTile);
// A call of a list as game code holds its address, and the end of a list.
Gfx* Call(Gfx* gfx, uintptr_t list);
Gfx* End(Gfx* gfx);
// A list of `bytes` from the frame's arena made the node's list; null (and the node drawing nothing) when the
// arena has no room.
Gfx* TakeNodeList(GraphNode* node, s32 bytes);

// The buffers and their rotation forgotten, as at program start.
void Reset();

} // namespace ModelTextures
#endif

#endif
