/*
 * Keeps the area map's 3D scene: a region model whose overlay is loaded into the caller's pool, a
 * camera set from the map state, and a pin for each area that holds the species. Opening the pool
 * comes first, then building the scene; after that the camera, pins and draw calls work from the
 * shared scene state, and leaving pops the memory and clears that state. If the model or its scene
 * cannot be loaded, a warning is logged and the page goes on without it.
 */
#include "game/modes/catalon/catalon.h"
#include "game/modes/catalon/catalon_area_map.h"
#include "game/modes/catalon/olvar_map.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/models/fragment_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cmath>

CatalonAreaMapSceneData gCatalonAreaMapSceneData = {};
CatalonAreaMapSceneState gCatalonAreaMapScene;
[[maybe_unused]] const bool kCatalonAreaMapSceneRegistered =
    Lumo::StateRecords::Register("catalon, area map scene", gCatalonAreaMapScene);

namespace {

constexpr f32 kMapSceneNear = 100.0f;
constexpr f32 kMapSceneFar = 12800.0f;
constexpr f32 kMapSceneSelectedScale = 8.0f;
constexpr f32 kMapScenePinScale = 4.0f;
constexpr uintptr_t kMapSceneSelectedColor = 0xFF9664FF; // (255, 150, 100, 255)
constexpr uintptr_t kMapScenePinColor = 0xFFFFFFFF;
constexpr s32 kMapSceneIconSide = 80;
constexpr s32 kMapSceneStripRows = 20;
constexpr s32 kMapSceneQuadVertices = 4;
// Per strip: the image load (7), the vertices and the two triangles; then the end.
constexpr s32 kMapSceneStripListBytes = (CATALON_MAP_ICON_STRIPS * 9 + 1) * 16;
// Three set-up calls and the end, and per pin: colour, push, mesh and pop; push, mesh and pop twice.
constexpr s32 kMapScenePinCommands = 10;

CatalonAreaMapState& MapSceneState() {
    return *Catalon_AreaMapState();
}

// The area (1-36) that the selected slot stands for, 0 for none.
s32 MapSceneSelectedArea() {
    const s32 slot = MapSceneState().selectedSlot;
    if (slot < 0 || slot >= CATALON_MAP_AREAS) {
        return 0;
    }
    // The table's value is checked as well as the slot, so a nonzero result can be used as an
    // array index after subtracting 1.
    const s32 area = gCatalonAreaMapData.slotToArea[slot];
    return area >= 1 && area <= CATALON_MAP_AREAS ? area : 0;
}

// The camera's turn undone: the transposed look-at rotation, each row made unit length, so that a pin's quads face
// the eye whatever the camera's distance.
void MapSceneBillboard(MtxF* out) {
    CatalonAreaMapState& map = MapSceneState();
    MtxF_Identity(out);
    const f32 dx = map.cameraTarget.x - map.cameraEye.x;
    const f32 dz = map.cameraTarget.z - map.cameraEye.z;
    // A view straight down (or an eye on its target) has no heading to take: the pins stay unturned.
    if (dx * dx + dz * dz <= 0.0f) {
        return;
    }
    MtxF look;
    MtxF_SetLookAt(&look, &map.cameraEye, &map.cameraTarget, 0);
    for (s32 i = 0; i < 3; i++) {
        // Column i of the look-at matrix becomes row i of the result; the transpose of a rotation
        // is its inverse, so this cancels the camera's turn. A column of length 0 falls back to
        // the identity row. The look-at translation is not copied, as the pins bring their own
        // positions.
        const f32 length =
            std::sqrt(look.mf[0][i] * look.mf[0][i] + look.mf[1][i] * look.mf[1][i] + look.mf[2][i] * look.mf[2][i]);
        for (s32 j = 0; j < 3; j++) {
            out->mf[i][j] = length > 0.0f ? look.mf[j][i] / length : (i == j ? 1.0f : 0.0f);
        }
    }
}

void MapSceneCall(Gfx** gfx, uintptr_t list) {
    if (list != 0) {
        TextureWords::AppendGameListCall(gfx, Port_GfxPrepareDL(list));
    }
}

// The icon in four strips, each its 20 rows loaded and drawn on its own quad; null without an icon or quads.
Gfx* MapSceneIconStrips() {
    const uintptr_t quads = gCatalonAreaMapSceneData.iconQuads;
    if (gCatalonAreaMapScene.mapSceneIcon == nullptr || quads == 0) {
        return nullptr;
    }
    auto* list = static_cast<Gfx*>(Gfx_AllocDisplayList(kMapSceneStripListBytes));
    if (list == nullptr) {
        return nullptr;
    }
    Gfx* g = list;
    const auto icon = reinterpret_cast<uintptr_t>(gCatalonAreaMapScene.mapSceneIcon);
    const uintptr_t rowBytes = kMapSceneIconSide * 2;
    for (s32 j = 0; j < CATALON_MAP_ICON_STRIPS; j++) {
        // The first quad takes the bottom of the picture: strip 0 loads rows 60 to 79, from byte
        // 60 * 160 = 9600, and strip 3 loads rows 0 to 19. Strips are needed because the whole
        // icon is 12800 bytes and texture memory holds 4096; one strip is 3200.
        const auto firstRow = static_cast<uintptr_t>((CATALON_MAP_ICON_STRIPS - 1 - j) * kMapSceneStripRows);
        TextureWords::AppendImageLoad(&g, TextureWords::kRgba16Texels, icon + firstRow * rowBytes, kMapSceneIconSide,
                                      kMapSceneStripRows, 0, 0);
        // A console vertex is 16 bytes, as the host's is.
        static_assert(sizeof(Vtx) == 16);
        void* vertices = Port_GfxPrepareVtx(
            reinterpret_cast<void*>(quads + static_cast<uintptr_t>(j * kMapSceneQuadVertices) * sizeof(Vtx)),
            kMapSceneQuadVertices);
        // The list is still closed after the loop, so strips already written can be drawn.
        if (vertices == nullptr) {
            break;
        }
        Gfx_Append(&g, TextureWords::kVertex4, reinterpret_cast<uintptr_t>(vertices));
        Gfx_Append(&g, TextureWords::kTwoTriangles, TextureWords::kTwoTrianglesSecond);
    }
    Gfx_Append(&g, GfxWords::kEndList, 0);
    return list;
}

// Multiplies the pin's matrix onto the current one, which keeps the view in effect. It needs a
// matching MapScenePop before the next pin, or the pins' transforms would add up.
void MapScenePushPin(Gfx** gfx, Mtx* fixed) {
    Gfx_Append(gfx, GfxWords::kPushAndMultiplyModelView, reinterpret_cast<uintptr_t>(fixed));
}

void MapScenePop(Gfx** gfx) {
    Gfx_Append(gfx, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
}

} // namespace

namespace CatalonAreaMapFragment {

void ResetScene() {
    Lumo::StateRecords::Reset(gCatalonAreaMapScene);
    OlvarMap::Reset();
}

} // namespace CatalonAreaMapFragment

extern "C" {

// Sets up the arena in the caller's buffer, then pushes a pool state so that leaving can free the
// icon in one step. Loading the icon runs frames of its own, so the call is not immediate. If the
// model fails to load, the state stays pushed and the icon usable, so Catalon_ExitAreaMapPool is
// still needed.
void Catalon_OpenAreaMapPool(s32 species, void* pool, s32 poolSize, void* loadBuffer, s32 loadBufferSize) {
    const CatalonAreaMapSceneData& d = gCatalonAreaMapSceneData;
    CatalonAreaMapFragment::ResetScene();
    gCatalonAreaMapScene.mapSceneArena =
        pool != nullptr && poolSize > 0 ? MainPool_InitState(pool, static_cast<u32>(poolSize)) : nullptr;
    if (gCatalonAreaMapScene.mapSceneArena == nullptr) {
        SPDLOG_WARN("[catalon] the area map has no pool; the region model is not loaded");
    }
    MainPool_PushState(CATALON_MAP_POOL_TAG);
    gCatalonAreaMapScene.mapScenePoolPushed = true;
    gCatalonAreaMapScene.mapSceneIcon = MainPool_Alloc(CATALON_MAP_ICON_BYTES, MAIN_POOL_SIDE_LEFT);
    // Catalon_LoadIcon pushes and pops a state of its own, so the buffer has to be allocated
    // before that call to outlive it. For a species out of range the buffer is kept but not
    // filled.
    if (gCatalonAreaMapScene.mapSceneIcon != nullptr && species >= 1 && species <= CATALON_SPECIES_COUNT) {
        Catalon_LoadIcon(gCatalonAreaMapScene.mapSceneIcon, species);
    }
    if (d.regionRomStart == 0 || d.regionRomEnd <= d.regionRomStart) {
        SPDLOG_WARN("[catalon] the region model's overlay has no ROM range; the map is drawn without it");
        return;
    }
    if (gCatalonAreaMapScene.mapSceneArena != nullptr &&
        Fragment_LoadAndRelocateFromRomRange(gCatalonAreaMapScene.mapSceneArena, d.regionFragmentId, d.regionRomStart,
                                             d.regionRomEnd, loadBuffer, loadBufferSize) == nullptr) {
        SPDLOG_WARN("[catalon] the region model's overlay at ROM 0x{:X} did not load; the map is drawn without it",
                    static_cast<u64>(d.regionRomStart));
    }
}

void Catalon_BuildAreaMapScene(void) {
    GeoNode_CreateDisplayList(nullptr, &gCatalonAreaMapScene.areaPinsNode, CATALON_MAP_PINS_LAYER, nullptr);
    const uintptr_t layout = gCatalonAreaMapSceneData.geoLayout;
    gCatalonAreaMapScene.areaMapRoot = gCatalonAreaMapScene.mapSceneArena != nullptr && layout != 0
                                           ? GeoLayout_Process(gCatalonAreaMapScene.mapSceneArena, layout)
                                           : nullptr;
    if (gCatalonAreaMapScene.areaMapRoot == nullptr) {
        SPDLOG_WARN("[catalon] the area map has no scene; only its boxes and texts are drawn");
        return;
    }
    if (GeoNode_RootCamera(gCatalonAreaMapScene.areaMapRoot) == nullptr) {
        SPDLOG_WARN("[catalon] the area map's scene has no camera where its layout should put one");
    }
    Catalon_SetAreaMapCamera();
}

// Copies the eye and target into the scene's camera, so it has to run again after the map state's
// camera moves.
void Catalon_SetAreaMapCamera(void) {
    CameraNode* camera = GeoNode_RootCamera(gCatalonAreaMapScene.areaMapRoot);
    if (camera == nullptr) {
        return;
    }
    const CatalonAreaMapState& map = MapSceneState();
    camera->view.targetPosition = map.cameraTarget;
    camera->view.eyePosition = map.cameraEye;
    camera->perspective.nearPlane = kMapSceneNear;
    camera->perspective.farPlane = kMapSceneFar;
}

// Makes three passes over the pins with the same matrices: the first mesh in the pin's colour, the
// second mesh, then the icon. Grouping by pass lets a set-up list be called once instead of once
// per pin. Early returns leave the node's list null, since an old one would point into an earlier
// frame's arena.
void Catalon_BuildAreaPinsDisplayList(void) {
    const CatalonAreaMapSceneData& d = gCatalonAreaMapSceneData;
    const CatalonAreaMapState& map = MapSceneState();
    gCatalonAreaMapScene.areaPinsNode.displayList = nullptr;
    s32 pins = 0;
    for (const CatalonMapArea& a : map.areas) {
        pins += a.hasSpecies != 0 ? 1 : 0;
    }
    if (pins == 0) {
        return;
    }
    // Three pins need 4 + 3 * 10 = 34 commands of 16 bytes, or 544 bytes. The counting loop above
    // must use the same test as the loop that writes the pins.
    auto* list = static_cast<Gfx*>(Gfx_AllocDisplayList((4 + pins * kMapScenePinCommands) * 16));
    auto* fixed = static_cast<Mtx*>(Gfx_AllocDisplayList(static_cast<s32>(sizeof(Mtx)) * pins));
    if (list == nullptr || fixed == nullptr) {
        // The flag keeps a full arena from being logged frame after frame.
        if (!gCatalonAreaMapScene.mapSceneReportedArena) {
            gCatalonAreaMapScene.mapSceneReportedArena = true;
            SPDLOG_WARN("[catalon] the frame's arena has no room for the pins; they are left out");
        }
        return;
    }
    MtxF billboard;
    MapSceneBillboard(&billboard);
    const s32 selected = MapSceneSelectedArea();
    Gfx* g = list;
    MapSceneCall(&g, d.pinSetup);
    s32 k = 0;
    for (s32 area = 1; area <= CATALON_MAP_AREAS; area++) {
        if (map.areas[area - 1].hasSpecies == 0) {
            continue;
        }
        const bool isSelected = area == selected;
        const f32 scale = isSelected ? kMapSceneSelectedScale : kMapScenePinScale;
        MtxF& m = gCatalonAreaMapScene.areaPinMatrices[area - 1];
        // The upper 3 x 3 is the shared turn times the scale, so the selected pin is twice the
        // size of the others (8 against 4); row 3 carries the position.
        for (s32 i = 0; i < 3; i++) {
            for (s32 j = 0; j < 3; j++) {
                m.mf[i][j] = billboard.mf[i][j] * scale;
            }
            m.mf[i][3] = 0.0f;
        }
        const Vec3f& p = gCatalonAreaMapData.pinPositions[area - 1];
        m.mf[3][0] = p.x;
        m.mf[3][1] = p.y;
        m.mf[3][2] = p.z;
        m.mf[3][3] = 1.0f;
        // The fixed-point copy lives in the frame's arena because the list refers to it by
        // address. It is packed by pin, not by area: with the species in areas 3 and 7, the
        // matrices at 2 and 6 go to fixed[0] and fixed[1].
        MtxF_ToFixed(&fixed[k], &m);
        Gfx_Append(&g, TextureWords::kPrimColor, isSelected ? kMapSceneSelectedColor : kMapScenePinColor);
        MapScenePushPin(&g, &fixed[k]);
        MapSceneCall(&g, d.pinMesh);
        MapScenePop(&g);
        k++;
    }
    MapSceneCall(&g, d.pinSecondSetup);
    for (s32 i = 0; i < k; i++) {
        MapScenePushPin(&g, &fixed[i]);
        MapSceneCall(&g, d.pinSecondMesh);
        MapScenePop(&g);
    }
    // The strips form one list shared by the pins and called once under each matrix. A null result
    // leaves out this pass alone.
    if (Gfx* strips = k > 0 ? MapSceneIconStrips() : nullptr) {
        MapSceneCall(&g, d.iconSetup);
        for (s32 i = 0; i < k; i++) {
            MapScenePushPin(&g, &fixed[i]);
            Gfx_Append(&g, GfxWords::kCallList, reinterpret_cast<uintptr_t>(strips));
            MapScenePop(&g);
        }
    }
    Gfx_Append(&g, GfxWords::kEndList, 0);
    gCatalonAreaMapScene.areaPinsNode.displayList = list;
}

void Catalon_DrawAreaMapScene(void) {
    if (gCatalonAreaMapScene.areaMapRoot != nullptr) {
        GeoRender_AdvanceFrameCounter();
        Geo_RenderRootNode(gCatalonAreaMapScene.areaMapRoot);
    }
}

// Null before the pool is opened and after it is exited; the pointer must not be kept past
// Catalon_ExitAreaMapPool.
void* Catalon_AreaMapIcon(void) {
    return gCatalonAreaMapScene.mapSceneIcon;
}

// The flag stops a second call, or one without an open, from popping a state that was not pushed.
// It has to be read before ResetScene clears it.
void Catalon_ExitAreaMapPool(void) {
    if (gCatalonAreaMapScene.mapScenePoolPushed) {
        MainPool_PopState(CATALON_MAP_POOL_TAG);
    }
    // The scene, the icon and the handheld map lived in what was popped.
    CatalonAreaMapFragment::ResetScene();
    Catalon_ReleaseAreaMapFrames();
}

} // extern "C"
