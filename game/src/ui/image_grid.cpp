/*
 * Builds a display list that draws a large picture as a grid of textured quads, and hands it to a
 * scene node. ImageGrid_Create takes vertex and command memory from the main pool, has the list
 * built there and records it in gImageGrid. The node callback later copies that pointer into its
 * node at one call stage. The list refers to the picture by address, so the texture has to stay in
 * place as long as the list is drawn.
 */
#include "game/ui/image_grid.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"

using namespace GfxWords;

ImageGridState gImageGrid;
// Exists for its initialiser, which registers the grid state during static initialisation.
[[maybe_unused]] const bool kImageGridRegistered = Lumo::StateRecords::Register("image grid", gImageGrid);

namespace {

constexpr s32 kTileTexelsS = 32;
constexpr s32 kTileTexelsT = 60;
constexpr s32 kPictureWidth = 320;
constexpr s32 kColumnVertices = 16;
constexpr s32 kEnabledStage = 2;

// Colour = texel 0 and alpha = shade alpha in the first cycle, passed through in the second.
constexpr uintptr_t kCombineTexelShadeAlpha[2] = {0xFCFFFFFF, 0xFFFCF838};
// Texture scaling on (tile 0, level 0) with both scales 0xFFFF.
constexpr uintptr_t kGridTextureOn[2] = {kTextureOn, 0xFFFFFFFF};
constexpr uintptr_t kTextureImageRgba16 = kTextureImage | 0x00100000;
// The line length is 8 words of 64 bits: 32 texels of 2 bytes are 64 bytes. A whole tile of 60
// lines takes 3840 bytes, within the 4096 of texture memory.
constexpr uintptr_t kSetTileRgba16Line8 = kSetTile | 0x00101000;
constexpr uintptr_t kClamp = 2;
constexpr uintptr_t kMaskS = 5;
constexpr uintptr_t kMaskT = 6;
constexpr uintptr_t kLoadTileIndex = 7;

// Clamps both axes, with masks of 5 bits for the 32 texels across and 6 bits for the 60 down, the
// next power of two being 64.
uintptr_t TileAttributes(uintptr_t tile) {
    return tile << 24 | kClamp << 18 | kMaskT << 14 | kClamp << 8 | kMaskS << 4;
}

// A texel corner in 10.2 fixed point, s at bit 12 and t at bit 0.
uintptr_t TexelCorner(s32 s, s32 t) {
    return static_cast<uintptr_t>(s * 4 & 0xFFF) << 12 | static_cast<uintptr_t>(t * 4 & 0xFFF);
}

// Loads count vertices into the buffer from slot 0; the low field holds the end slot doubled. 16
// vertices give 0x01010020.
uintptr_t VertexCommand(u32 count) {
    return 0x01000000u | count << 12 | count << 1;
}

// The column's four quads, each top-left, bottom-left, bottom-right, top-right; y grows upward.
void FillColumn(Vtx* v, s32 i, s32 x, s32 y, s32 z, s32 width, s32 height) {
    // A column's right edge uses the same expression as the next column's left edge, so rounding
    // in the division leaves no gap between them. With x = 0 and width 320, column 0 spans -160 to
    // -128.
    const s32 left = x - width / 2 + width * i / IMAGE_GRID_COLUMNS;
    const s32 right = x - width / 2 + width * (i + 1) / IMAGE_GRID_COLUMNS;
    // Texture coordinates carry 5 fraction bits: 32 texels are 1024 units and 60 are 1920. The far
    // edges stop at the last texel, 31 * 32 = 992 and 59 * 32 = 1888. They count from the
    // picture's corner, not the tile's, which matches the tile size set in the list.
    const s32 sLeft = 1024 * i;
    const s32 sRight = 1024 * i + 992;
    for (s32 k = 0; k < IMAGE_GRID_ROWS; k++, v += 4) {
        const s32 top = y + height / 2 - k * height / IMAGE_GRID_ROWS;
        const s32 bottom = y + height / 2 - (k + 1) * height / IMAGE_GRID_ROWS;
        const s32 tTop = 1920 * k;
        const s32 tBottom = 1920 * k + 1888;
        Gfx_SetFacingVertex(&v[0], left, top, z, sLeft, tTop);
        Gfx_SetFacingVertex(&v[1], left, bottom, z, sLeft, tBottom);
        Gfx_SetFacingVertex(&v[2], right, bottom, z, sRight, tBottom);
        Gfx_SetFacingVertex(&v[3], right, top, z, sRight, tTop);
    }
}

} // namespace

extern "C" {

// Writes 3 set-up commands, 33 for each of the 10 columns and 1 end command: 334 in all, which at
// 16 bytes each fill IMAGE_GRID_LIST_BYTES exactly. Changing the commands or the grid size means
// changing the byte counts too.
Gfx* ImageGrid_BuildDisplayList(s16 x, s16 y, s16 z, Vtx* vertices, Gfx* list, void* texture, s16 width, s16 height) {
    Gfx_Append(&list, kPipeSync, 0);
    Gfx_Append(&list, kCombineTexelShadeAlpha[0], kCombineTexelShadeAlpha[1]);
    Gfx_Append(&list, kGridTextureOn[0], kGridTextureOn[1]);
    const auto image = reinterpret_cast<uintptr_t>(texture);
    for (s32 i = 0; i < IMAGE_GRID_COLUMNS; i++) {
        Vtx* column = vertices + kColumnVertices * i;
        FillColumn(column, i, x, y, z, width, height);
        Gfx_Append(&list, VertexCommand(kColumnVertices),
                   reinterpret_cast<uintptr_t>(Port_GfxPrepareVtx(column, kColumnVertices)));
        for (s32 k = 0; k < IMAGE_GRID_ROWS; k++) {
            const s32 s0 = kTileTexelsS * i;
            const s32 t0 = kTileTexelsT * k;
            const uintptr_t first = TexelCorner(s0, t0);
            const uintptr_t last = TexelCorner(s0 + kTileTexelsS - 1, t0 + kTileTexelsT - 1);
            Gfx_Append(&list, kTextureImageRgba16 | (kPictureWidth - 1), image);
            // Tile 7 serves for loading and tile 0 for drawing. The load sync lets earlier drawing
            // finish with the texture memory before it is overwritten, and the pipe sync does the
            // same for the tile settings.
            Gfx_Append(&list, kSetTileRgba16Line8, TileAttributes(kLoadTileIndex));
            Gfx_Append(&list, kLoadSync, 0);
            Gfx_Append(&list, kLoadTileWord | first, kLoadTileIndex << 24 | last);
            Gfx_Append(&list, kPipeSync, 0);
            Gfx_Append(&list, kSetTileRgba16Line8, TileAttributes(0));
            Gfx_Append(&list, kTileSize | first, last);
            // Each quad is split along its top-left to bottom-right diagonal, with vertex indices
            // doubled as the command expects. Row 1 has q = 4 and draws 4, 5, 6 and 4, 6, 7.
            const uintptr_t q = static_cast<uintptr_t>(4 * k);
            Gfx_Append(&list, kTrianglePair | (q * 2) << 16 | (q + 1) * 2 << 8 | (q + 2) * 2,
                       (q * 2) << 16 | (q + 2) * 2 << 8 | (q + 3) * 2);
        }
    }
    Gfx_Append(&list, kEndList, 0);
    return list;
}

Gfx* ImageGrid_Create(s16 x, s16 y, s16 z, void* texture, s16 width, s16 height) {
    auto* vertices = static_cast<Vtx*>(MainPool_Alloc(IMAGE_GRID_VERTEX_BYTES, MAIN_POOL_SIDE_LEFT));
    auto* list = static_cast<Gfx*>(MainPool_Alloc(IMAGE_GRID_LIST_BYTES, MAIN_POOL_SIDE_LEFT));
    // On failure gImageGrid keeps whatever grid it had, as nothing is recorded until both blocks
    // exist.
    if (vertices == nullptr || list == nullptr) {
        return nullptr;
    }
    // The returned end of the list is not needed here; the start is what gets installed and
    // returned.
    ImageGrid_BuildDisplayList(x, y, z, vertices, list, texture, width, height);
    gImageGrid.portImageGridDisplayList = list;
    gImageGrid.imageGridInstalled = 1;
    return list;
}

// Forgets the list without releasing its pool memory.
void ImageGrid_Clear(void) {
    gImageGrid.imageGridInstalled = 0;
    gImageGrid.portImageGridDisplayList = nullptr;
}

// With no grid installed, or at another stage, the node's display list is left as it was.
void ImageGrid_GeoCallback(s32 callStage, GeoDisplayListNode* node) {
    if (callStage == kEnabledStage && gImageGrid.imageGridInstalled != 0 && node != nullptr) {
        node->displayList = gImageGrid.portImageGridDisplayList;
    }
}

void ImageGrid_Reset(void) {
    gImageGrid = {};
}

} // extern "C"
