/*
 * Builds the flat parts of the area map as display lists: the framed label boxes, the handheld
 * map, and its markers and cursor. Loading opens the map's archive and sets up three nodes; the
 * build functions then write lists into the frame's arena and hang them on those nodes. The final
 * draw calls them with the label frames last, over the map. Arena memory belongs to one frame, so
 * the lists have to be rebuilt before each draw.
 */
#include "game/modes/catalon/catalon_area_map.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/asset_archive.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"

#include <spdlog/spdlog.h>

CatalonAreaMapFrameData gCatalonAreaMapFrameData = {};
CatalonAreaMapFramesState gCatalonAreaMapFrames;
[[maybe_unused]] const bool kCatalonAreaMapFramesRegistered =
    Lumo::StateRecords::Register("catalon, area map frames", gCatalonAreaMapFrames);

namespace {

constexpr s32 kFramesLayer = 5;
constexpr s32 kFramesBorder = 8;
constexpr s32 kFramesTabRise = 5;
constexpr s32 kFramesTabWidth = 46;
constexpr s32 kFramesTabEndWidth = 16;
constexpr s32 kFramesFillSide = 16;
constexpr uintptr_t kFramesFillMask = 4; // log2 of the fill's side: it repeats
constexpr s32 kFramesGlyphWidth = 15;
constexpr s32 kFramesGlyphHeight = 11;
constexpr s32 kFramesMarkerSide = 8;
constexpr s32 kFramesCursorSide = 14;
constexpr u16 kFramesBlinkBit = 0x0008;
constexpr Color_RGBA8 kFramesAfterFill = {255, 255, 255, 200};
constexpr Color_RGBA8 kFramesMarkerColour = {255, 255, 255, 255};
constexpr Color_RGBA8 kFramesCursorColour = {150, 30, 0, 255};
// The set-up, seven boxes with their fills, the glyph and the fill mode.
constexpr s32 kFramesListCommands = 16 + CATALON_LABEL_BOXES * (CATALON_LABEL_FRAME_COMMANDS + 1) + 10 + 8;
// The worst case is a frame that shows a marker in all the areas and the cursor as well, hence the
// one added to the area count.
constexpr s32 kFramesMarkerCommands = 8 + (CATALON_MAP_AREAS + 1) * 11;
constexpr s32 kFramesMapCommands = 2;

// Rounds a row up to a multiple of four texels, which at 16 bits each fill one 8-byte word of
// texture memory. The 15-texel glyph gives (15 + 3) & ~3 = 16 and the 46-texel tab gives 48, so
// such pictures must be stored with padded rows.
uintptr_t FramesRowTexels(s32 width) {
    return static_cast<uintptr_t>((width + 3) & ~3);
}

void FramesPrim(Gfx** gfx, const Color_RGBA8& c) {
    Gfx_Append(gfx, TextureWords::kPrimColor, TextureWords::Rgba(c.r, c.g, c.b, c.a));
}

// The kit's 2D texture mode with texel x primitive colour, so the frame's pieces take the tint.
void FramesTextureMode(Gfx** gfx) {
    TextureWords::AppendGameListCall(gfx, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(gUiTextureModeDL)));
    Gfx_Append(gfx, TextureWords::kCombineTexelPrim[0], TextureWords::kCombineTexelPrim[1]);
}

void FramesLoad(Gfx** gfx, uintptr_t texels, s32 width, s32 height) {
    TextureWords::AppendImageLoad(gfx, TextureWords::kRgba16Texels, texels, static_cast<s32>(FramesRowTexels(width)),
                                  height, 0, 0);
}

// A picture drawn 1:1 at (x, y), w x h of it.
void FramesPicture(Gfx** gfx, uintptr_t texels, s32 x, s32 y, s32 w, s32 h) {
    if (texels == 0) {
        return;
    }
    FramesLoad(gfx, texels, w, h);
    TextureWords::AppendTexRect(gfx, x, y, x + w, y + h, 0, 0, TextureWords::kStepOne, TextureWords::kStepOne);
}

// An edge: one texel row or column of an 8 x 8 corner from (s, t) on, stretched over the side by the clamp.
void FramesEdge(Gfx** gfx, uintptr_t corner, s32 x0, s32 y0, s32 x1, s32 y1, s32 s, s32 t) {
    if (corner == 0 || x1 <= x0 || y1 <= y0) {
        return;
    }
    FramesLoad(gfx, corner, kFramesBorder, kFramesBorder);
    // For the top side s is 7 and t is 0: s runs past the corner's last column and is held there,
    // so column 7 repeats along the side while t still steps through the 8 rows.
    TextureWords::AppendTexRect(gfx, x0, y0, x1, y1, s, t, TextureWords::kStepOne, TextureWords::kStepOne);
}

// The inner fill repeats its 16 x 16 picture over the box.
void FramesInnerFill(Gfx** gfx, uintptr_t texels, s32 x0, s32 y0, s32 x1, s32 y1) {
    using namespace TextureWords;
    if (texels == 0 || x1 <= x0 || y1 <= y0) {
        return;
    }
    FramesLoad(gfx, texels, kFramesFillSide, kFramesFillSide);
    const uintptr_t line = kFramesFillSide * 2 / 8;
    // The tile is described again after the load, now with a mask of 4 on both axes, so
    // coordinates wrap every 2^4 = 16 texels. The second word comes to 0x10000 | 0x40 = 0x10040.
    Gfx_Append(gfx, SetTile(kRgba, k16Bit, line, 0), kFramesFillMask << 14 | kFramesFillMask << 4);
    AppendTileSize(gfx, 0, kFramesFillSide, kFramesFillSide);
    TextureWords::AppendTexRect(gfx, x0, y0, x1, y1, 0, 0, TextureWords::kStepOne, TextureWords::kStepOne);
}

void FramesFillRect(Gfx** gfx, s32 x0, s32 y0, s32 x1, s32 y1) {
    Gfx_Append(gfx, GfxWords::kFillRect | GfxWords::Corner(x1, y1), GfxWords::Corner(x0, y0));
}

// A list for a node from this frame's arena; null when the arena is full.
Gfx* FramesAlloc(s32 commands) {
    return static_cast<Gfx*>(Gfx_AllocDisplayList(commands * static_cast<s32>(sizeof(Gfx))));
}

void FramesEnd(Gfx** gfx) {
    Gfx_Append(gfx, GfxWords::kEndList, 0);
}

void FramesCallNode(const GeoDisplayListNode& node) {
    if (node.displayList != nullptr) {
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCallList, reinterpret_cast<uintptr_t>(node.displayList));
    }
}

// Whether the selected slot's area holds the species, and its entry count.
s32 FramesSelectedCount(const CatalonAreaMapState& map) {
    const s32 area = CatalonAreaMapFragment::MapAreaOfSlot(map.selectedSlot);
    // Areas count from 1 and the array from 0, so area 0, meaning none, must be ruled out before
    // the index is formed.
    return area != 0 && map.areas[area - 1].hasSpecies != 0 ? map.areas[area - 1].count : 0;
}

void FramesReportMissing() {
    const CatalonAreaMapFrameData& d = gCatalonAreaMapFrameData;
    if (d.corners[0] == 0 || d.corners[1] == 0 || d.corners[2] == 0 || d.corners[3] == 0 || d.fill == 0) {
        SPDLOG_WARN("catalon area map: frame pictures missing; the label frames are drawn without them");
    }
    if (d.fillMode == 0) {
        SPDLOG_WARN("catalon area map: no fill mode; the boxes' closing fills are left out");
    }
    if (d.marker == 0 || d.cursor == 0) {
        SPDLOG_WARN("catalon area map: no marker pictures; the handheld map shows no markers");
    }
}

} // namespace

namespace CatalonAreaMapFragment {

void ResetFrames() {
    gCatalonAreaMapFrames = {};
}

} // namespace CatalonAreaMapFragment

extern "C" {

// Must run while the area map's pool state is pushed, since the handheld map lives in that memory
// until Catalon_ExitAreaMapPool pops it. A missing archive is reported and the nodes are still
// created.
void Catalon_LoadAreaMapFrames(void) {
    const CatalonAreaMapFrameData& d = gCatalonAreaMapFrameData;
    gCatalonAreaMapFrames.tobikMapDisplayList = nullptr;
    if (d.tobikMap[0] != 0 && d.tobikMap[1] > d.tobikMap[0]) {
        BinArchive* archive = BinArchive_Open(d.tobikMap[0], d.tobikMap[1], 1, 1);
        gCatalonAreaMapFrames.tobikMapDisplayList = archive != nullptr ? BinArchive_GetFile(archive, 0) : nullptr;
    }
    if (gCatalonAreaMapFrames.tobikMapDisplayList == nullptr) {
        SPDLOG_WARN("catalon area map: no handheld map; R shows only its frame");
    }
    FramesReportMissing();
    GeoNode_CreateDisplayList(nullptr, &gCatalonAreaMapFrames.tobikMapNode, kFramesLayer, nullptr);
    GeoNode_CreateDisplayList(nullptr, &gCatalonAreaMapFrames.tobikMapMarkersNode, kFramesLayer, nullptr);
    GeoNode_CreateDisplayList(nullptr, &gCatalonAreaMapFrames.labelFramesNode, kFramesLayer, nullptr);
}

// Drops pointers and frees nothing: the memory behind them belongs to the pool and the frame
// arena. A later draw finds null lists and skips the nodes.
void Catalon_ReleaseAreaMapFrames(void) {
    gCatalonAreaMapFrames.tobikMapDisplayList = nullptr;
    gCatalonAreaMapFrames.tobikMapNode.displayList = nullptr;
    gCatalonAreaMapFrames.tobikMapMarkersNode.displayList = nullptr;
    gCatalonAreaMapFrames.labelFramesNode.displayList = nullptr;
}

// Fills the array from the front and returns how many entries are valid. The unknown-habitat and
// area-name boxes exclude each other, as do the map pair and the area caption, so at most five
// entries are written. Array order is drawing order.
s32 Catalon_GetLabelFrameBoxes(CatalonLabelBox boxes[CATALON_LABEL_BOXES]) {
    const CatalonAreaMapState& map = *Catalon_AreaMapState();
    const s32 w = map.labelWidth;
    const s32 n = FramesSelectedCount(map);
    s32 k = 0;
    auto add = [&](s32 kind, s32 left, s32 top, s32 width, s32 height, s32 style, s32 filled) {
        boxes[k++] = {static_cast<s16>(kind),  static_cast<s16>(left),   static_cast<s16>(top),
                      static_cast<s16>(width), static_cast<s16>(height), static_cast<s16>(style),
                      static_cast<s16>(filled)};
    };
    add(CATALON_BOX_SPECIES, 30, 20, 100, 16, 0, 1);
    // The unknown-habitat text's width is in labelWidth only while the habitat is unknown.
    if (map.habitatUnknown != 0 && w > 0) {
        add(CATALON_BOX_UNKNOWN_HABITAT, 160 - w / 2, 120, w, 20, 0, 1);
    }
    if (map.tobikMapShown != 0) {
        add(CATALON_BOX_TOBIK_MAP, 79, 47, 151, 134, 0, 0);
        add(CATALON_BOX_TOBIK_MAP_CAPTION, 79, 181, 151, 16, 2, 1);
    } else {
        add(CATALON_BOX_AREA_CAPTION, 185, 210, 115, 16, 0, 1);
    }
    if (map.zoomed != 0 && map.cameraSettledFrames >= 1 && map.cameraMoving == 0 && w > 0 && n > 0) {
        // Grows upwards by 10 pixels per entry from a fixed bottom at 200. With w = 80 and n = 3
        // it has left 100, top 160, width 120 and height 40; half of the extra 40 falls on either
        // side, so it stays centred on x = 160.
        add(CATALON_BOX_LABELS, 140 - w / 2, 190 - 10 * n, w + 40, 10 * n + 10, 2, 1);
    }
    if (map.habitatUnknown == 0) {
        add(CATALON_BOX_AREA_NAME, 30, 210, 120, 16, 0, 1);
    }
    return k;
}

// Lays down the corners, then the sides between them, then the fill, and last the tab; later
// pieces cover earlier ones, so the order matters. The sides have no pictures of their own but are
// stretched from corners 0, 1 and 2. Style 0 is the one with a tab.
void Catalon_DrawLabelFrame(Gfx** gfx, s32 left, s32 top, s32 width, s32 height, s32 style, s32 filled) {
    const CatalonAreaMapFrameData& d = gCatalonAreaMapFrameData;
    const s32 right = left + width;
    const s32 bottom = top + height;
    const s32 b = kFramesBorder;
    const s32 last = kFramesBorder - 1;
    FramesPicture(gfx, d.corners[0], left, top, b, b);
    FramesPicture(gfx, d.corners[1], right - b, top, b, b);
    FramesPicture(gfx, d.corners[2], left, bottom - b, b, b);
    FramesPicture(gfx, d.corners[3], right - b, bottom - b, b, b);
    // With a tab the top side starts 46 + 16 = 62 pixels in, where the tab's end piece stops. A
    // tabbed box 70 pixels wide or narrower therefore gets no top side, as FramesEdge skips an
    // empty span.
    const s32 topFrom = style == 0 ? left + kFramesTabWidth + kFramesTabEndWidth : left + b;
    FramesEdge(gfx, d.corners[0], topFrom, top, right - b, top + b, last, 0);
    FramesEdge(gfx, d.corners[2], left + b, bottom - b, right - b, bottom, last, 0);
    FramesEdge(gfx, d.corners[0], left, top + b, left + b, bottom - b, 0, last);
    FramesEdge(gfx, d.corners[1], right - b, top + b, right, bottom - b, 0, last);
    if (filled != 0) {
        Color_RGBA8 tint{};
        // Without a cartridge the fill keeps the primitive colour it finds.
        if (Catalon_CategoryTint(Catalon_AreaMapState()->category, &tint) != 0) {
            FramesPrim(gfx, tint);
        }
        FramesInnerFill(gfx, d.fill, left + 2, top + 2, right - 2, bottom - 2);
        // Takes the tint off again; without this the tab and the next box's frame would be drawn
        // in the category's colour.
        FramesPrim(gfx, kFramesAfterFill);
    }
    if (style == 0) {
        // The tab is 8 rows high and starts 5 above the box, so it reaches 3 rows into it.
        FramesPicture(gfx, d.tab, left, top - kFramesTabRise, kFramesTabWidth, b);
        FramesPicture(gfx, d.tabEnd, left + kFramesTabWidth, top - kFramesTabRise, kFramesTabEndWidth, b);
    }
}

void Catalon_DrawRButtonIcon(Gfx** gfx, s32 x, s32 y) {
    FramesPicture(gfx, gCatalonAreaMapFrameData.rButton, x, y, kFramesGlyphWidth, kFramesGlyphHeight);
}

// Textured work comes first and plain fills last, because the fill mode's list changes the mode
// that the pictures need. With a full arena the node holds null and no boxes are drawn.
void Catalon_BuildLabelFramesDisplayList(void) {
    const CatalonAreaMapState& map = *Catalon_AreaMapState();
    Gfx* const start = FramesAlloc(kFramesListCommands);
    gCatalonAreaMapFrames.labelFramesNode.displayList = start;
    if (start == nullptr) {
        return;
    }
    Gfx* gfx = start;
    FramesTextureMode(&gfx);
    FramesPrim(&gfx, kFramesAfterFill);
    CatalonLabelBox boxes[CATALON_LABEL_BOXES];
    const s32 count = Catalon_GetLabelFrameBoxes(boxes);
    for (s32 i = 0; i < count; i++) {
        const CatalonLabelBox& box = boxes[i];
        Catalon_DrawLabelFrame(&gfx, box.left, box.top, box.width, box.height, box.style, box.filled);
    }
    // The glyph's position follows from its caption box: (79 + 7, 181 + 2) for the handheld map,
    // (185 + 3, 210 + 3) for the area caption. Moving a box means moving its glyph.
    if (map.habitatUnknown == 0) {
        if (map.tobikMapShown != 0) {
            Catalon_DrawRButtonIcon(&gfx, 86, 183);
        } else {
            Catalon_DrawRButtonIcon(&gfx, 188, 213);
        }
    }
    const uintptr_t fillMode = gCatalonAreaMapFrameData.fillMode;
    if (fillMode != 0) {
        TextureWords::AppendGameListCall(&gfx, Port_GfxPrepareDL(fillMode));
        // These three are the species, area caption and area name boxes grown by one pixel on each
        // side: 30..130 by 20..36 becomes 29..131 by 19..37. They are written as plain numbers, so
        // a change to those boxes in Catalon_GetLabelFrameBoxes has to be repeated here.
        FramesFillRect(&gfx, 29, 19, 131, 37);
        FramesFillRect(&gfx, 184, 209, 301, 227);
        FramesFillRect(&gfx, 29, 209, 151, 227);
        for (s32 i = 0; i < count; i++) {
            const CatalonLabelBox& box = boxes[i];
            if (box.kind == CATALON_BOX_UNKNOWN_HABITAT || box.kind == CATALON_BOX_LABELS) {
                FramesFillRect(&gfx, box.left - 1, box.top - 1, box.left + box.width + 1, box.top + box.height + 1);
            }
        }
        if (map.tobikMapShown != 0) {
            FramesFillRect(&gfx, 79, 47, 232, 199);
        }
    }
    FramesEnd(&gfx);
}

void Catalon_BuildTobikMapDisplayList(void) {
    const CatalonAreaMapState& map = *Catalon_AreaMapState();
    // Cleared before the tests so that an early return cannot leave a pointer into an earlier
    // frame's arena.
    gCatalonAreaMapFrames.tobikMapNode.displayList = nullptr;
    if (map.tobikMapShown == 0 || gCatalonAreaMapFrames.tobikMapDisplayList == nullptr) {
        return;
    }
    Gfx* const start = FramesAlloc(kFramesMapCommands);
    if (start == nullptr) {
        return;
    }
    Gfx* gfx = start;
    TextureWords::AppendGameListCall(
        &gfx, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(gCatalonAreaMapFrames.tobikMapDisplayList)));
    FramesEnd(&gfx);
    gCatalonAreaMapFrames.tobikMapNode.displayList = start;
}

void Catalon_BuildTobikMapMarkersDisplayList(void) {
    const CatalonAreaMapState& map = *Catalon_AreaMapState();
    const CatalonAreaMapFrameData& d = gCatalonAreaMapFrameData;
    gCatalonAreaMapFrames.tobikMapMarkersNode.displayList = nullptr;
    if (map.tobikMapShown == 0) {
        return;
    }
    Gfx* const start = FramesAlloc(kFramesMarkerCommands);
    if (start == nullptr) {
        return;
    }
    Gfx* gfx = start;
    FramesTextureMode(&gfx);
    const CatalonMapCell* cells = gCatalonAreaMapData.mapCells;
    // Bit 3 of the counter gives a blink of 8 frames off and 8 on: counts 0 to 7 hide the markers,
    // 8 to 15 show them.
    if ((map.frameCounter & kFramesBlinkBit) != 0) {
        FramesPrim(&gfx, kFramesMarkerColour);
        for (s32 area = 1; area <= CATALON_MAP_AREAS; area++) {
            if (map.areas[area - 1].hasSpecies != 0) {
                const CatalonMapCell& c = cells[area - 1];
                FramesPicture(&gfx, d.marker, 82 + 8 * c.x, 50 + 8 * c.y, kFramesMarkerSide, kFramesMarkerSide);
            }
        }
    }
    const s32 selected = CatalonAreaMapFragment::MapAreaOfSlot(map.selectedSlot);
    if (selected != 0) {
        const CatalonMapCell& c = cells[selected - 1];
        FramesPrim(&gfx, kFramesCursorColour);
        // The 14-pixel cursor starts 3 pixels before the 8-pixel marker on both axes, so they
        // share a centre: for cell (2, 3) the marker is at (98, 74) and the cursor at (95, 71). It
        // is outside the blink test and drawn after the markers, so it stays steady on top of
        // them.
        FramesPicture(&gfx, d.cursor, 79 + 8 * c.x, 47 + 8 * c.y, kFramesCursorSide, kFramesCursorSide);
    }
    FramesEnd(&gfx);
    gCatalonAreaMapFrames.tobikMapMarkersNode.displayList = start;
}

void Catalon_DrawAreaMapFrameLists(void) {
    FramesCallNode(gCatalonAreaMapFrames.tobikMapNode);
    FramesCallNode(gCatalonAreaMapFrames.tobikMapMarkersNode);
    FramesCallNode(gCatalonAreaMapFrames.labelFramesNode);
}

} // extern "C"
