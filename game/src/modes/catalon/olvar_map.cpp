/*
 * Animates two water layers by rewriting a short display list for each on every render callback. A
 * callback takes list memory from its node, the layer's builder steps the shared scroll state, and
 * a common helper writes the commands. The scroll therefore advances per render callback, not by
 * elapsed time.
 */
#include "game/modes/catalon/olvar_map.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/models/model_renderer_callbacks.h"
#include "lumo/utils/StateRecords.h"

OlvarMapData gOlvarMapData = {};
OlvarMapScroll gOlvarMapScroll = {};
[[maybe_unused]] const bool kOlvarMapRegistered =
    Lumo::StateRecords::Register("catalon, water scroll", gOlvarMapScroll);

namespace {

// The material call, two tile sizes and the branch.
constexpr s32 kOlvarListBytes = 4 * 16;
// Values 0 to 127 are 128 quarter texels, one full 32-texel span, before the wrap to 0.
constexpr s32 kOlvarForwardWrap = 127;
constexpr s32 kOlvarBackwardTop = 255;
constexpr s32 kOlvarRiversStep = 2;
// 31 texels past the first: 32 x 32 texels in 10.2 fixed point.
constexpr s32 kOlvarSpan = 124;

s32 OlvarForward(s32 v) {
    return v >= kOlvarForwardWrap ? 0 : v + 1;
}

// Tile size from (s, t) to (s + 124, t + 124), all in 10.2 fixed point.
void OlvarTileSize(Gfx** gfx, uintptr_t tile, s32 s, s32 t) {
    const auto corner = [](s32 a, s32 b) {
        // Each coordinate is masked to 12 bits so it cannot spill into its neighbour or the bits
        // above. For s = t = 1 the corners are 0x001001 and, 124 further on, 0x07D07D.
        return (static_cast<uintptr_t>(a) & 0xFFF) << 12 | (static_cast<uintptr_t>(b) & 0xFFF);
    };
    Gfx_Append(gfx, TextureWords::kTileSize | corner(s, t), tile << 24 | corner(s + kOlvarSpan, t + kOlvarSpan));
}

// Writes at most four commands, which is what kOlvarListBytes reserves; adding one means raising
// that size too. Returns the position after the last command.
Gfx* OlvarMaterialAndMesh(Gfx* gfx, uintptr_t material, uintptr_t mesh, s32 s, s32 t, bool secondTile) {
    if (material != 0) {
        TextureWords::AppendGameListCall(&gfx, Port_GfxPrepareDL(material));
    }
    OlvarTileSize(&gfx, 0, s, t);
    if (secondTile) {
        // The second tile follows s but keeps t at 0, so the two tiles slide against each other.
        OlvarTileSize(&gfx, 1, s, 0);
    }
    void* prepared = mesh != 0 ? Port_GfxPrepareDL(mesh) : nullptr;
    if (prepared != nullptr) {
        // A branch does not return, so the mesh's own list ends the drawing. Without a prepared
        // mesh the list needs its own end command.
        Gfx_Append(&gfx, TextureWords::kBranchList, reinterpret_cast<uintptr_t>(prepared));
    } else {
        Gfx_Append(&gfx, GfxWords::kEndList, 0);
    }
    return gfx;
}

} // namespace

namespace OlvarMap {

void Reset() {
    gOlvarMapScroll = {};
}

} // namespace OlvarMap

extern "C" {

Gfx* OlvarMap_BuildSeaDisplayList(Gfx* gfx) {
    OlvarMapScroll& s = gOlvarMapScroll;
    s.seaS = OlvarForward(s.seaS);
    s.seaT = OlvarForward(s.seaT);
    return OlvarMaterialAndMesh(gfx, gOlvarMapData.seaMaterial, gOlvarMapData.seaMesh, s.seaS, s.seaT, true);
}

Gfx* OlvarMap_BuildRiversDisplayList(Gfx* gfx) {
    OlvarMapScroll& s = gOlvarMapScroll;
    // Testing before subtracting keeps the value from going negative: 3 gives 1, then 1 gives 255.
    // From a reset, 0 also goes straight to 255.
    s.riversS = s.riversS < kOlvarRiversStep ? kOlvarBackwardTop : s.riversS - kOlvarRiversStep;
    s.riversT = OlvarForward(s.riversT);
    return OlvarMaterialAndMesh(gfx, gOlvarMapData.riversMaterial, gOlvarMapData.riversMesh, s.riversS, s.riversT,
                                false);
}

s32 OlvarMap_SeaGeoCallback(s32 context, GraphNode* node) {
    if (context == GEO_CALLBACK_RENDER && node != nullptr) {
        // If no list memory is obtained, the builder is skipped and the scroll stays where it was.
        if (Gfx* list = ModelTextures::TakeNodeList(node, kOlvarListBytes)) {
            OlvarMap_BuildSeaDisplayList(list);
        }
    }
    return 0;
}

s32 OlvarMap_RiversGeoCallback(s32 context, GraphNode* node) {
    if (context == GEO_CALLBACK_RENDER && node != nullptr) {
        if (Gfx* list = ModelTextures::TakeNodeList(node, kOlvarListBytes)) {
            OlvarMap_BuildRiversDisplayList(list);
        }
    }
    return 0;
}

} // extern "C"
