// Layer lists: material nodes set the current material, every submitted display list becomes an entry of one of
// nine layers, and the pass draws the layers in order with only the state changes between consecutive entries.

#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"
#include "game/scene/geo_render_internal.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/text/text3d.h"

#include <cstring>

// Game data, filled from the ROM image by the data lifting.
u32 D_800604A4[4][GEO_LAYER_COUNT] = {};
u8 D_80060534[GEO_COMBINE_MODES][16] = {};
s16 D_80060624[4] = {};

namespace {

// The alpha byte is what counts: fog code treats any colour whose low byte is 0 as no fog,
// whatever its other bytes hold.
constexpr u32 kNoFog = 0xFFFFFF00;
constexpr u32 kWhite = 0xFFFFFFFF;
// This value and the next two are first-cycle blender bits, ORed onto the second-cycle modes of
// D_800604A4 to make a whole render mode.
constexpr u32 kPassThrough = 0x0C080000;
constexpr u32 kFogByShade = 0xC8000000;
constexpr u32 kFogByFogAlpha = 0xC4000000;
constexpr u32 kIconTranslucentMode = 0x00107A58;

// Builds the command in a local Gfx and appends its two words. A mode past the table, such as 15,
// falls back to row 0 instead of reading beyond it.
void AppendCombine(u8 index) {
    Gfx command;
    GeoRender_SetCombineMode(&command, D_80060534[index < GEO_COMBINE_MODES ? index : 0]);
    GeoWalk::Append(command.w0, command.w1);
}

// Only GeoRender_InitLayerState clears the flag, so a new layer does not rearm it;
// GeoRender_DrawModelLayers appends a sync of its own before each layer it draws.
void SyncOnce(GeoLayerRenderState* state) {
    if (state->syncPending == 0) {
        state->syncPending = 1;
        GeoWalk::Append(GeoWords::kPipeSync, 0);
    }
}

// Loads the camera's two look-at vectors, which texture generation uses and which lie 16 bytes
// apart in one block. Without a camera or a block nothing is appended.
void AppendLookAt() {
    if (gGeoRender.D_80060488 != nullptr && gGeoRender.D_80060488->view.lookAt != nullptr) {
        GeoWalk::Append(GeoWords::kLookAtX, gGeoRender.D_80060488->view.lookAt);
        GeoWalk::Append(GeoWords::kLookAtY, reinterpret_cast<u8*>(gGeoRender.D_80060488->view.lookAt) + 16);
    }
}

// Builds the set-image word for the loads that follow. A width that fills whole granules is
// described as 16-bit texels (32-bit for size 3) with the width field at 0; a ragged width needs
// its real row length, stored less one.
u32 TextureImageWord(const GeoTexture* texture) {
    const u32 fmt = (texture->fmt & 7u) << 21;
    const u32 siz = texture->siz & 3u;
    const s32 granule = D_80060624[siz];
    // A granule the data leaves at 0 counts as one every width fits.
    const bool ragged = granule > 0 && texture->width % granule != 0;
    // Four-bit texels cannot be named as an image size for loading, so a ragged row is given as
    // bytes, two texels each: with a granule of 16, width 20 leaves 4 over and stores 20 / 2 - 1 =
    // 9.
    if (siz == 0) {
        return ragged ? GeoWords::kSetTextureImage | GeoWords::kSize8Bit | fmt |
                            ((static_cast<u32>(texture->width / 2 - 1)) & 0xFFF)
                      : GeoWords::kSetTextureImage | GeoWords::kSize16Bit | fmt;
    }
    if (ragged) {
        return GeoWords::kSetTextureImage | fmt | siz << 19 | (static_cast<u32>(texture->width - 1) & 0xFFF);
    }
    return GeoWords::kSetTextureImage | fmt | (siz == 3 ? GeoWords::kSize32Bit : GeoWords::kSize16Bit);
}

// Brings the tracked state to what the entry needs, then draws it. Fog applies to both kinds of
// entry; texture, primitive colour and combine mode are applied to ordinary entries only, since
// environment mapping sets its own texture and combiner.
void DrawEntry(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    GeoRender_ApplyEntryFog(state, entry);
    if (entry->textureMode == 0) {
        // Leaving environment mapping has to come before the texture step: the reset zeroes
        // state->texture, so the bind below turns texturing on again and loads afresh.
        if (state->textureGenActive != 0) {
            GeoRender_ResetMaterialState(state);
        }
        if (entry->texture != 0) {
            GeoRender_BindTexture(state, entry);
        } else {
            GeoRender_DisableTexture(state);
        }
        GeoRender_ApplyEntryPrimColor(state, entry);
        GeoRender_ApplyEntryCombineMode(state, entry);
    } else if (state->textureGenActive == 0) {
        GeoRender_EnableTextureGeneration(state);
    }
    GeoRender_DrawEntryDisplayList(state, entry);
    // The entry's list may have changed state behind the tracker's back, so the tracked values are
    // reissued and the matrix and texture forgotten.
    if (entry->restoreAfter != 0) {
        GeoRender_ResetMaterialState(state);
    }
}

} // namespace

namespace GeoWalk {

// Run before each walk so that display lists submitted ahead of the first material node do not
// inherit the last pass's material.
void ResetMaterial() {
    gGeoRender.D_800AB448 = 0;
    gGeoRender.D_800AB450 = kWhite;
    gGeoRender.D_800AB44C = kNoFog;
    gGeoRender.D_800AB454 = nullptr;
    gGeoRender.D_800AB458 = nullptr;
    gGeoRender.D_800AB45C = nullptr;
}

} // namespace GeoWalk

extern "C" {

// Makes this node's material current and then visits its children, whose submissions copy it.
// Nothing is put back on return, so the material also holds for nodes visited later, until another
// one is set.
void Geo_NodeMaterial(GraphNode* node) {
    auto* material = reinterpret_cast<GeoMaterialNode*>(node);
    gGeoRender.D_800AB448 = material->mode;
    u32 prim = material->mode == 1 ? kWhite : material->color;
    gGeoRender.D_800AB45C = material->displayList;
    GeoTextureBankNode* bank = gGeoRender.D_800604A0;
    gGeoRender.D_800AB454 = nullptr;
    gGeoRender.D_800AB458 = nullptr;
    // A negative index means none, as for the palette and the event below; without a bank the
    // material is left untextured.
    if (bank != nullptr && material->textureIndex >= 0) {
        gGeoRender.D_800AB454 = static_cast<GeoTexture*>(Port_DescAt(bank->textures, material->textureIndex, 16));
    }
    if (bank != nullptr && material->paletteIndex >= 0) {
        gGeoRender.D_800AB458 = static_cast<GeoPalette*>(Port_PaletteDescAt(bank->palettes, material->paletteIndex));
    }
    // Multiplies red, green and blue by the object's tint and keeps the material's alpha. Division
    // truncates: tint 128 on channel 200 gives 25600 / 255 = 100, while tint 255 leaves a channel
    // unchanged.
    if (DisplayObject* object = gGeoRender.D_8006049C) {
        const u32 tint = object->textureTint;
        u32 tinted = prim & 0xFF;
        for (u32 shift = 8; shift <= 24; shift += 8) {
            const u32 channel = ((tint >> shift) & 0xFF) * ((prim >> shift) & 0xFF) / 255;
            tinted |= channel << shift;
        }
        prim = tinted;
    }
    gGeoRender.D_800AB450 = prim;
    const GeoModelNodeKinds* kinds = GeoRender_GetModelNodeKinds();
    // An animated texture index overrides the one chosen from textureIndex; a negative value keeps
    // that choice. The palette is not affected.
    if (bank != nullptr && material->eventIndex >= 0 && kinds != nullptr) {
        const s32 v = kinds->eventValue(material->eventIndex);
        if (v >= 0) {
            gGeoRender.D_800AB454 = static_cast<GeoTexture*>(Port_DescAt(bank->textures, v, 16));
        }
    }
    Geo_ProcessNodeChildren(node);
}

// Copies the current material and matrix into a new entry, because both will have moved on by the
// time the pass draws, and links it to the layer's tail. Outside a pass, in no-submit mode or
// under an object of alpha 0 it does nothing.
void GeoRender_SubmitLayerDisplayList(s16 layer, uintptr_t dl, uintptr_t mtx, s32 restore) {
    DisplayObject* object = gGeoRender.D_8006049C;
    if ((gGeoRender.D_80060480 & GEO_MODE_NO_SUBMIT) != 0 || gGeoRender.D_80060494 == nullptr ||
        (object != nullptr && object->alpha == 0)) {
        return;
    }
    auto* entry = static_cast<GeoLayerEntry*>(MainPool_AllocAligned(gGeoRender.D_800AB240, sizeof(GeoLayerEntry), 8));
    if (entry == nullptr) {
        GeoWalk::ReportEntriesShort();
        return;
    }
    entry->next = nullptr;
    entry->restoreAfter = restore != 0 ? 1 : 0;
    entry->textureMode = 0;
    entry->combineMode = gGeoRender.D_800AB448;
    entry->lodFraction = 255;
    entry->dl = dl;
    // A zero matrix stands for the fixed-point matrix at the top of the stack at this moment.
    entry->mtx = mtx != 0 ? mtx : reinterpret_cast<uintptr_t>(gGeoRender.D_800AB460.fixed[gGeoRender.D_800AB460.top]);
    entry->primColor = static_cast<s32>(gGeoRender.D_800AB450);
    entry->fogColor = static_cast<s32>(gGeoRender.D_800AB44C);
    entry->texture = reinterpret_cast<uintptr_t>(gGeoRender.D_800AB454);
    entry->palette = reinterpret_cast<uintptr_t>(gGeoRender.D_800AB458);
    entry->materialDisplayList = reinterpret_cast<uintptr_t>(gGeoRender.D_800AB45C);
    s32 target = layer & 0xF;
    if (object != nullptr) {
        // A partly transparent object carries its alpha as the primitive LOD fraction and moves to
        // a translucent layer: 1 to 8, 2 to 6, 3 to 7 and 4 to 5. Other layers stay as they are.
        if (object->alpha != 255) {
            entry->lodFraction = object->alpha;
            static const s8 kTranslucent[4] = {-1, 8, 6, 7};
            if (target >= 1 && target <= 3) {
                target = kTranslucent[target];
            } else if (target == 4) {
                target = 5;
            }
        }
        // Tests the layer after the move above, so an object with alpha below 255 never gets its
        // texture mode here: its layers 1 to 4 have already become 5 to 8.
        if ((target >= 1 && target <= 3) || ((layer & GEO_SUBMIT_TEXTURE_MODE) != 0 && target == 4)) {
            entry->textureMode = object->textureMode;
        }
    }
    // The mask lets values up to 15 through, so this check guards the layer arrays. A refused
    // entry stays unlinked, and its memory goes with the pass's arena.
    if (target >= GEO_LAYER_COUNT) {
        GeoWalk::ReportBadLayer(target);
        return;
    }
    GeoLayerListNode* list = gGeoRender.D_80060494;
    // Adding at the tail keeps submission order within a layer, which is also drawing order.
    if (list->layerHead[target] == nullptr) {
        list->layerHead[target] = entry;
    } else {
        list->layerTail[target]->next = entry;
    }
    list->layerTail[target] = entry;
    GeoWalk::CullTestEntry(entry);
}

// Runs one whole pass: collect entries from the children, drop the culled ones, draw the rest,
// free the arena. Passes do not nest; a layer list met while another is active returns at once and
// its children are not visited.
void Geo_NodeModelPartRoot(GeoLayerListNode* listNode) {
    if (gGeoRender.D_80060494 != nullptr || listNode->node.children == nullptr) {
        return;
    }
    // Clearing the heads is enough, since a tail is read only when its head is set.
    std::memset(listNode->layerHead, 0, sizeof listNode->layerHead);
    GeoWalk::ResetMaterial();
    // The arena is sized to everything the main pool reports as available, as the number of
    // entries is unknown before the walk. If it cannot be had, the subtree is skipped for this
    // render.
    const s32 available = MainPool_GetAvailable();
    gGeoRender.D_800AB240 = available > 0 ? MainPool_AllocState(static_cast<u32>(available), 0) : nullptr;
    if (gGeoRender.D_800AB240 == nullptr) {
        GeoWalk::ReportEntriesShort();
        return;
    }
    // Set only once the arena exists: GeoRender_SubmitLayerDisplayList takes a non-null list as
    // leave to allocate from it.
    gGeoRender.D_80060494 = listNode;
    Geo_ProcessNodeChildren(&listNode->node);
    // The order matters: culling must unlink entries before they are drawn, and drawing must
    // finish before the arena holding them is freed.
    GeoWalk::CullRemoveSkipped(listNode);
    GeoRender_DrawModelLayers(listNode);
    gGeoRender.D_80060494 = nullptr;
    MainPool_TryFree(gGeoRender.D_800AB240);
    gGeoRender.D_800AB240 = nullptr;
}

// One state serves all the layers, so a texture, matrix or combine mode shared by the last entry
// of one layer and the first of the next is not sent twice.
void GeoRender_DrawModelLayers(GeoLayerListNode* listNode) {
    GeoLayerRenderState state;
    GeoRender_InitLayerState(&state, listNode);
    const bool depth = (state.flags & GEO_LIST_DEPTH) != 0;
    GeoWalk::Append(depth ? GeoWords::kGeometrySet : GeoWords::kDepthOff, depth ? 1 : 0);
    for (u8 layer = 0; layer < GEO_LAYER_COUNT; layer++) {
        if (listNode->layerHead[layer] == nullptr) {
            continue;
        }
        // The layer must be stored first, because the render mode is looked up from state.layer.
        state.layer = layer;
        GeoWalk::Append(GeoWords::kPipeSync, 0);
        GeoRender_SetLayerRenderMode(&state);
        for (const GeoLayerEntry* entry = listNode->layerHead[layer]; entry != nullptr; entry = entry->next) {
            DrawEntry(&state, entry);
        }
    }
    // Leaves depth testing, palette lookup and texturing off for whatever is drawn after the pass.
    if (depth) {
        GeoWalk::Append(GeoWords::kDepthOff, 0);
    }
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kTextureLut, 0);
    GeoWalk::Append(GeoWords::kTexture, GeoWords::kTextureAll);
}

// Packs the sixteen combiner inputs into the two command words. Each is cut to its field's width,
// so 31 is stored as 15 in a four-bit a or b, 31 in a five-bit colour c and 7 in a three-bit
// field.
void Gfx_SetCombineMode(Gfx* gfx, s32 a0, s32 b0, s32 c0, s32 d0, s32 Aa0, s32 Ab0, s32 Ac0, s32 Ad0, s32 a1, s32 b1,
                        s32 c1, s32 d1, s32 Aa1, s32 Ab1, s32 Ac1, s32 Ad1) {
    const auto u = [](s32 v, u32 mask, u32 shift) { return (static_cast<u32>(v) & mask) << shift; };
    gfx->w0 = GeoWords::kCombine | u(a0, 0xF, 20) | u(c0, 0x1F, 15) | u(Aa0, 7, 12) | u(Ac0, 7, 9) | u(a1, 0xF, 5) |
              u(c1, 0x1F, 0);
    gfx->w1 = u(b0, 0xF, 28) | u(b1, 0xF, 24) | u(Aa1, 7, 21) | u(Ac1, 7, 18) | u(d0, 7, 15) | u(Ab0, 7, 12) |
              u(Ad0, 7, 9) | u(d1, 7, 6) | u(Ab1, 7, 3) | u(Ad1, 7, 0);
}

// The record holds the arguments in parameter order: colour then alpha of the first cycle in bytes
// 0 to 7, the second cycle in bytes 8 to 15.
void GeoRender_SetCombineMode(Gfx* gfx, const u8* r) {
    Gfx_SetCombineMode(gfx, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13],
                       r[14], r[15]);
}

// The tracker must start out agreeing with the console, or later comparisons would skip needed
// commands. Zeroed fields mean no texture, no matrix and combine mode 0; the commands below set
// the matching state, with LOD fraction 255 in the low byte of the colour command.
void GeoRender_InitLayerState(GeoLayerRenderState* state, GeoLayerListNode* listNode) {
    std::memset(state, 0, sizeof *state);
    state->primLodFraction = 255;
    state->primColor = kWhite;
    // The mask keeps the value within the four rows of D_800604A4.
    state->flags = listNode->node.renderFlags & 3;
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kCycleType, GeoWords::kCycleTwo);
    GeoWalk::Append(GeoWords::kPrimColor | 0xFF, kWhite);
    AppendCombine(0);
}

// Sets the layer's default mode and forgets any entry's own fog. It runs at the start of each
// drawn layer and again when an entry without fog follows one that had it.
void GeoRender_SetLayerRenderMode(GeoLayerRenderState* state) {
    state->fogColor = kNoFog;
    GeoWalk::Append(GeoWords::kFogColor, kNoFog);
    u32 mode = D_800604A4[state->flags][state->layer];
    if ((gGeoRender.D_80060480 & GEO_MODE_ICON_TRANSLUCENT) != 0 && state->flags == 1 && state->layer == 5) {
        mode = kIconTranslucentMode;
    }
    const bool fog = gGeoRender.D_80060490 != nullptr && gGeoRender.D_80060490->fogEnabled != 0;
    GeoWalk::Append(GeoWords::kRenderMode, mode | (fog ? kFogByShade : kPassThrough));
}

// Forgets the texture, palette and matrix so the next entry sends them again, and reissues the
// tracked primitive colour and combine mode, which therefore stay valid for comparison.
void GeoRender_ResetMaterialState(GeoLayerRenderState* state) {
    state->texture = 0;
    state->palette = 0;
    state->lastMatrix = 0;
    state->textureGenActive = 0;
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kPrimColor + state->primLodFraction, state->primColor);
    GeoWalk::Append(GeoWords::kTextureLut, 0);
    GeoWalk::Append(GeoWords::kTexture, GeoWords::kTextureAll);
    AppendCombine(state->combineMode);
    GeoWalk::Append(GeoWords::kClearTextureGen, 0);
    AppendLookAt();
}

// Sends a fog colour only when the entry has one and it differs from the last. A repeat, say
// 0xFF000080 twice running, falls through to GeoRender_ClearEntryFog, which then appends nothing.
void GeoRender_ApplyEntryFog(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    const auto fog = static_cast<u32>(entry->fogColor);
    if ((fog & 0xFF) != 0 && fog != state->fogColor) {
        SyncOnce(state);
        GeoWalk::Append(GeoWords::kFogColor, fog);
        GeoWalk::Append(GeoWords::kRenderMode, D_800604A4[state->flags][state->layer] | kFogByFogAlpha);
        state->fogColor = fog;
        return;
    }
    GeoRender_ClearEntryFog(state, entry);
}

void GeoRender_ClearEntryFog(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    const auto fog = static_cast<u32>(entry->fogColor);
    // Only the step from own fog to none needs the layer's mode back; between two entries without
    // fog no command is sent.
    if ((fog & 0xFF) == 0 && (state->fogColor & 0xFF) != 0) {
        GeoRender_SetLayerRenderMode(state);
    }
    state->fogColor = fog;
}

void GeoRender_ApplyEntryPrimColor(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    const auto prim = static_cast<u32>(entry->primColor);
    // Colour and LOD fraction travel in one command, so a change in either resends both. This is
    // how a faded object's alpha reaches the console.
    if (prim != state->primColor || entry->lodFraction != state->primLodFraction) {
        SyncOnce(state);
        GeoWalk::Append(GeoWords::kPrimColor + entry->lodFraction, prim);
        state->primColor = prim;
        state->primLodFraction = entry->lodFraction;
    }
}

void GeoRender_ApplyEntryCombineMode(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    if (entry->combineMode != state->combineMode) {
        SyncOnce(state);
        AppendCombine(entry->combineMode);
        state->combineMode = entry->combineMode;
    }
}

// A zero state->texture means texturing is off, so runs of untextured entries cost one command at
// most.
void GeoRender_DisableTexture(GeoLayerRenderState* state) {
    if (state->texture != 0) {
        GeoWalk::Append(GeoWords::kTexture, GeoWords::kTextureAll);
    }
    state->texture = 0;
    state->palette = 0;
    state->displayList = 0;
}

void GeoRender_BindTexture(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    if (state->texture == 0) {
        GeoWalk::Append(GeoWords::kTextureOn, GeoWords::kTextureAll);
    }
    // Both must match: the same texture under another material list goes through the full bind.
    if (entry->texture == state->texture && entry->materialDisplayList == state->displayList) {
        state->palette = entry->palette;
        return;
    }
    if (entry->palette != 0) {
        auto* palette = reinterpret_cast<const GeoPalette*>(entry->palette);
        GeoWalk::Append(GeoWords::kCallList, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(palette->loadDisplayList)));
    } else {
        GeoWalk::Append(GeoWords::kTextureLut, 0);
    }
    auto* texture = reinterpret_cast<const GeoTexture*>(entry->texture);
    // The image address goes before the material list, because no tile or load command for the
    // texture is issued here; that is left to the list.
    GeoWalk::Append(TextureImageWord(texture), texture->texture);
    GeoWalk::Append(GeoWords::kCallList, Port_GfxPrepareDL(entry->materialDisplayList));
    state->texture = entry->texture;
    state->palette = entry->palette;
    state->displayList = entry->materialDisplayList;
}

// Loads the reflection texture and switches to generated coordinates. The block is 1024 texels of
// 16 bits, and the tile's last coordinate 0x7C is 31 in quarter texels, so it covers 32 by 32.
void GeoRender_EnableTextureGeneration(GeoLayerRenderState* state) {
    GeoWalk::Append(GeoWords::kSetTextureImage | GeoWords::kSize16Bit, GEO_REFLECTION_TEXTURE_ADDR);
    GeoWalk::Append(GeoWords::kSetTile | GeoWords::kSize16Bit, 0x07014451);
    GeoWalk::Append(GeoWords::kLoadSync, 0);
    GeoWalk::Append(GeoWords::kLoadBlock, 0x073FF100);
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kSetTile | GeoWords::kSize16Bit | 0x1000, 0x00014451);
    GeoWalk::Append(GeoWords::kTileSize, 0x0007C07C);
    GeoWalk::Append(GeoWords::kTextureOn, 0x11941194);
    GeoWalk::Append(GeoWords::kGeometrySet, 0x00040000);
    GeoWalk::Append(GeoWords::kClearTextureGenLinear, 0);
    GeoWalk::Append(GeoWords::kCombine | 0x127E04, 0xFFFFF9FC);
    // Later environment-mapped entries skip this setup while the flag stands; the next ordinary
    // entry sees it and resets the material state.
    state->textureGenActive = 1;
}

void GeoRender_DrawEntryDisplayList(GeoLayerRenderState* state, const GeoLayerEntry* entry) {
    // Parts that submit several lists under one matrix load it once. GeoRender_ResetMaterialState
    // zeroes lastMatrix to force a reload.
    if (entry->mtx != state->lastMatrix) {
        GeoWalk::Append(GeoWords::kLoadModelView, Port_GfxPrepareMtx(reinterpret_cast<void*>(entry->mtx)));
        state->lastMatrix = entry->mtx;
    }
    // A text replacement, when there is one, is called in place of the entry's own list.
    void* list = Port_Text3D_Replacement(entry->dl);
    if (list == nullptr) {
        uintptr_t address = entry->dl;
        // Addresses in this range are translated through the fragment map before the list is
        // prepared; others, such as 0x80200000, go on unchanged.
        if (address >= 0x81000000u && address <= 0x8FFFFFFFu) {
            address = Memmap_GetFragmentVaddr(address);
        }
        list = Port_GfxPrepareDL(address);
    }
    GeoWalk::Append(GeoWords::kCallList, list);
}

} // extern "C"
