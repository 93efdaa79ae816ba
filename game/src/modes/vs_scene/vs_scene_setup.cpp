/*
 * Builds, draws and tears down the set on which the versus scene plays. Opening pushes a pool
 * state, allocates the stage and screen image, loads the overlays, creates the icon renderer and
 * processes the layouts; closing pops that state and forgets the pointers. Two draw functions
 * serve the sequences: one renders the screen layout into an image and then draws the room around
 * it, the other draws the screen layout straight to the frame. The sequences reach opening,
 * closing, polling and presenting through a replaceable table of functions. Pieces that could not
 * be loaded stay null, and the drawing code tests for that.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/math/vector_math.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/modes/game_state.h"
#include "game/modes/services/save_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/vs_scene/vs_node_lists.h"
#include "game/modes/vs_scene/vs_scene_set.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/engine/display_settings.h"
#include "port/lift/addrmap.h"
#include "port/lift/frist_lift.h"

#include <spdlog/spdlog.h>

VsSceneState gVsScene;
// Initialising this constant is what makes the Register call run during static initialisation. It
// stands after gVsScene because objects in one source file are initialised in order.
[[maybe_unused]] const bool kVsSceneRegistered = Lumo::StateRecords::Register("versus scene", gVsScene);

namespace {

// SetOpenScene pushes the pool state under this tag and SetCloseScene pops it, so the two must
// agree.
constexpr u32 kSetPoolTag = 0x42544C53; // "BTLS"
constexpr u32 kSetArenaUnits = 0x10000;
constexpr s32 kSetFontBits = 42;
constexpr s32 kSetIconBuffers = 5;
constexpr s32 kSetIconSize = 64;
constexpr s32 kSetScreenW = 320;
constexpr s32 kSetScreenH = 240;
constexpr u16 kSetBarBlank = 0xFFFE;
constexpr s32 kSetCapShift = 4000;
constexpr u16 kSetFillColour = 1;
constexpr u8 kSetHeldCurve = 0x02;

void SetLoadOverlay(const VsSceneOverlay& overlay, const char* what) {
    // A zero start or an end not above the start counts as no overlay: it is logged and skipped,
    // and the rest of the set still loads.
    if (overlay.romStart == 0 || overlay.romEnd <= overlay.romStart) {
        SPDLOG_WARN("[vs scene] the {} overlay has no ROM range; its parts are not drawn", what);
        return;
    }
    Fragment_Load(overlay.slot, overlay.romStart, overlay.romEnd);
}

// Gives null for a missing arena or a zero address, so callers can store the result directly and
// test it when drawing.
GraphNode* SetLayout(MainPoolState* arena, uintptr_t address) {
    return arena != nullptr && address != 0 ? GeoLayout_Process(arena, address) : nullptr;
}

void SetOpenScene(s32 round) {
    const SaveServiceCalls& saveCalls = *SaveService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    const VsSceneData& d = gVsScene.vsSceneData;
    // The push comes before the allocations, so that the single pop in SetCloseScene covers them.
    MainPool_PushState(kSetPoolTag);
    saveCalls.loadSram();
    Gfx_InitDisplayListBuffers(kSetArenaUnits, MAIN_POOL_SIDE_LEFT);
    gVsScene.scene.vsSet.stage = StageContext_Allocate(0, 1, 3, 1, 2, 1);
    gVsScene.scene.vsSet.screenImage =
        GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kSetScreenW, kSetScreenH, MAIN_POOL_SIDE_LEFT);
    if (gVsScene.scene.vsSet.screenImage != nullptr && gVsScene.scene.vsSet.stage != nullptr &&
        gVsScene.scene.vsSet.stage->renderTargets[0] != nullptr) {
        // The screen image borrows the depth buffer of the stage's first render target instead of
        // allocating one, so the stage has to exist first.
        GfxImage_AttachDepthBuffer(gVsScene.scene.vsSet.screenImage,
                                   gVsScene.scene.vsSet.stage->renderTargets[0]->depth_p);
    }
    textCalls.fontInit(kSetFontBits, MAIN_POOL_SIDE_LEFT);
    if (d.sharedAsset[0] != 0 && d.sharedAsset[1] > d.sharedAsset[0]) {
        Asset_LoadToSegment(1, d.sharedAsset[0], d.sharedAsset[1], MAIN_POOL_SIDE_LEFT);
    }
    SetLoadOverlay(d.flames, "flame effect");
    SetLoadOverlay(d.room, "room model");
    SetLoadOverlay(d.reveal, "team reveal");
    SetLoadOverlay(d.results, "results");
    SetLoadOverlay(d.award, "award");
    // The mask keeps the index within 0 to 3. VsScene_Run must already have set the background
    // kind.
    SetLoadOverlay(d.backgrounds[gVsScene.scene.vsBackgroundKind & 3], "background");
    if (round >= 1 && round <= 8) {
        // Rounds 1 to 6 share title 0, round 7 uses 1 and round 8 uses 2. Round 0, a free battle,
        // loads no title. VsScene_LoadGeoLayout picks the title layout by the same rule.
        SetLoadOverlay(d.titles[round <= 6 ? 0 : round - 6], "title");
    }
    gVsScene.scene.vsSet.iconLoader = VorpIcon_AllocFramebuffers(kSetIconBuffers);
    gVsScene.scene.vsSet.icons =
        VorpIcon_CreateRenderList(gVsScene.scene.vsSet.iconLoader, VS_SCENE_SLOTS, kSetIconSize, kSetIconSize);
    // Without a valid range the archive pointer stays null, and VsScene_PrepareTeams then leaves
    // the trainer files null.
    if (d.trainerArchive[0] != 0 && d.trainerArchive[1] > d.trainerArchive[0]) {
        gVsScene.scene.vsSet.trainers = BinArchive_Open(d.trainerArchive[0], d.trainerArchive[1], 1, 1);
    }
    VorpIcon_OpenModelArchives();
    VsScene_LoadGeoLayout(round);
    StageContext_Activate(gVsScene.scene.vsSet.stage);
    gVsScene.scene.vsSet.open = true;
}

void SetCloseScene() {
    StageContext_Deactivate();
    ImageGrid_Clear();
    Gfx_FreeDisplayListBuffers();
    Port_Text3D_Clear();
    MainPool_PopState(kSetPoolTag);
    // Once the pool state is popped these pointers no longer refer to live allocations. Clearing
    // them makes VsSet::Icons, VsSet::Trainers and VsSet::HpBarImage return null until the next
    // opening.
    gVsScene.scene.vsSet = VsSetState{};
}

void SetPoll() {
    VsScene_BeginFrame();
}

void SetPresent(VsSceneDraw draw) {
    // A null draw function presents a frame with nothing drawn by the scene; the stage still
    // advances.
    if (draw != nullptr) {
        draw();
    }
    BgStage_AdvanceFrame();
}

void SetCallOpponent(SessionContext* session) {
    // The ROM bounds are numbers carried in pointer parameters, hence the double casts. The last
    // argument hands the session's address to the loaded code.
    Fragment_LoadAndCall(kOverlayTournamentOpponent.slot,
                         reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayTournamentOpponent.romStart)),
                         reinterpret_cast<u8*>(static_cast<uintptr_t>(kOverlayTournamentOpponent.romEnd)), 0,
                         reinterpret_cast<uintptr_t>(session));
}

// The entries are matched by position, so their order must follow the fields of VsSceneFrames.
constexpr VsSceneFrames kSetOwnFrames = {SetOpenScene, SetCloseScene,         SetPoll,
                                         SetPresent,   StageLoader_RunFrames, SetCallOpponent};
// A seam outside the scene's record: tests put theirs in; the reset gives back the scene's own.
VsSceneFrames sVsFrames = kSetOwnFrames;

// Both draw functions call this once, which spreads the icon work over the drawn frames.
void SetIconStep() {
    if (gVsScene.scene.vsSet.icons != nullptr) {
        VorpIcon_ProcessNextSlot(gVsScene.scene.vsSet.icons, 0);
    }
}

// Whether an award object rests on the last frame of a held curve: it is then parked at the edge of the 4:3 view.
bool SetCapParked(const DisplayObject& object) {
    const TransformAnimData* data = object.transformAnim.data;
    if (gVsScene.scene.portCapParkedOffscreen == 0 || Port_WideMarginQZX() == 0 || data == nullptr) {
        return false;
    }
    // The curve data can be big-endian or little-endian in memory. If either helper reports it as
    // raw, its fields are read as big-endian.
    const bool raw = Port_VIsRaw(data) != 0 || FLift_IsRaw(data) != 0;
    const auto* bytes = reinterpret_cast<const u8*>(data);
    const u16 flags = raw ? Lumo::LoadBe16(bytes) : Lumo::LoadLe16(bytes);
    const u16 end = raw ? Lumo::LoadBe16(bytes + 10) : Lumo::LoadLe16(bytes + 10);
    // The frame counter keeps whole frames in its upper 16 bits. With an end of 30, the object
    // counts as parked from frame 29 on, but only if the curve has the held flag.
    return (flags & kSetHeldCurve) != 0 && (object.transformAnim.frameFixed >> 16) >= static_cast<s32>(end) - 1;
}

} // namespace

namespace VsSet {

const VsSceneFrames& Frames() {
    return sVsFrames;
}

VorpIconRenderer* Icons() {
    return gVsScene.scene.vsSet.icons;
}

GfxImage* HpBarImage(s32 slot) {
    return slot >= 0 && slot < VS_SCENE_SLOTS ? gVsScene.scene.vsSet.hpBars[slot] : nullptr;
}

// The result can always be written through: without a room camera it points at a spare point in
// the set state. The camera is looked up on each call, so the pointer follows the current room
// root.
Vec3f* RoomEye() {
    CameraNode* camera = GeoNode_RootCamera(gVsScene.scene.vsRoomRoot);
    return camera != nullptr ? &camera->view.eyePosition : &gVsScene.scene.vsSet.spareEye;
}

Vec3f* RoomTarget() {
    CameraNode* camera = GeoNode_RootCamera(gVsScene.scene.vsRoomRoot);
    return camera != nullptr ? &camera->view.targetPosition : &gVsScene.scene.vsSet.spareTarget;
}

GeoModelRootNode* ScreenModelRoot() {
    CameraNode* camera = GeoNode_RootCamera(gVsScene.scene.vsScreenRoot);
    GraphNode* child = camera != nullptr ? camera->node.children : nullptr;
    // Only the camera's first child is examined, and its type is checked before the cast because
    // the cast itself checks nothing.
    return child != nullptr && child->type == GEO_NODE_MODEL_ROOT ? reinterpret_cast<GeoModelRootNode*>(child)
                                                                  : nullptr;
}

u16 Pressed() {
    return gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
}

uintptr_t RoundCurve(const uintptr_t (&table)[TOURNAMENT_ROUND_TABLE], s32 round) {
    return round >= 1 && round < TOURNAMENT_ROUND_TABLE ? table[round] : 0;
}

void ShowModel(DisplayObject* object, s32 rootId, GraphNode* model, uintptr_t curve) {
    // The two tests are independent: with a curve but no model, the curve is bound to the object
    // as it stands.
    if (model != nullptr) {
        Model_InitDisplayObject(object, rootId, 0, model);
    }
    if (curve != 0) {
        ModelAnim_BindTransformCurve(object, 1, curve, 0x10000);
    }
}

BinArchive* Trainers() {
    return gVsScene.scene.vsSet.trainers;
}

void ResetScene() {
    Lumo::StateRecords::Reset(gVsScene.scene);
}

void ResetSet() {
    Lumo::StateRecords::Reset(gVsScene);
    // The frames table lives outside gVsScene, so resetting the record does not touch it.
    sVsFrames = kSetOwnFrames;
}

} // namespace VsSet

extern "C" {

s32 VsScene_BeginFrame(void) {
    // The read is started before its results are collected; swapping the two calls would collect
    // without a request.
    Cont_StartReadInputs();
    Cont_ReadInputs();
    Input_ResetRepeatState();
    return 0;
}

void VsScene_SetFrames(const VsSceneFrames* frames) {
    // The table is copied, so the caller's need not outlive the call. Its entries are called
    // without null checks, so a replacement must fill those the sequences use. Null restores the
    // scene's own table.
    sVsFrames = frames != nullptr ? *frames : kSetOwnFrames;
}

void VsScene_AllocNameImages(void) {
    for (GfxImage*& image : gVsScene.scene.vsSet.hpBars) {
        image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, VS_SCENE_HP_BAR_WIDTH, 12, MAIN_POOL_SIDE_LEFT);
        if (image == nullptr) {
            SPDLOG_ERROR("[vs scene] no room for the HP-bar images; the board shows none");
            // A failed image stays null and the loop goes on, so the other slots still get theirs.
            continue;
        }
        auto* pixels = reinterpret_cast<u16*>(image->img_p);
        for (s32 i = 0; i < VS_SCENE_HP_BAR_WIDTH * 12; i++) {
            // Pixels are stored big-endian whatever the host's byte order, so each blank pixel is
            // the bytes FF FE.
            Lumo::StoreBe16(reinterpret_cast<u8*>(&pixels[i]), kSetBarBlank);
        }
    }
}

void VsScene_LoadGeoLayout(s32 round) {
    const VsSceneData& d = gVsScene.vsSceneData;
    // The arena claims all that is left in the pool. It must be finalised before
    // VsScene_AllocNameImages allocates from the pool again.
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        SPDLOG_ERROR("[vs scene] no room for the scene's layouts; the set is not drawn");
    }
    gVsScene.scene.vsRoomRoot = SetLayout(arena, d.roomLayouts[gVsScene.scene.vsBackgroundKind & 3]);
    gVsScene.scene.vsScreenRoot = SetLayout(arena, d.screenLayout);
    if (round >= 1 && round <= 8) {
        gVsScene.scene.vsTitleModel = SetLayout(arena, d.titleLayouts[round <= 6 ? 0 : round - 6]);
    }
    gVsScene.scene.vsRevealModel = SetLayout(arena, d.revealLayout);
    gVsScene.scene.vsResultModel = SetLayout(arena, d.resultLayout);
    gVsScene.scene.vsAwardModel = SetLayout(arena, d.awardLayout);
    gVsScene.scene.vsBadgeModel = SetLayout(arena, d.badgeLayout);
    if (arena != nullptr) {
        MainPool_FinalizeAllocation(arena);
    }
    void* pixels = gVsScene.scene.vsSet.screenImage != nullptr ? gVsScene.scene.vsSet.screenImage->img_p : nullptr;
    // The grid shows the screen image's pixels inside the room, which is how the picture drawn by
    // VsScene_DrawFrameToImage gets there. Background 0 needs another position and size; both
    // sizes, 5800 by 4350 and 3200 by 2400, keep the 4:3 shape of the 320 by 240 image.
    if (pixels != nullptr && gVsScene.scene.vsBackgroundKind == 0) {
        ImageGrid_Create(0, 3465, -11271, pixels, 5800, 4350);
    } else if (pixels != nullptr) {
        ImageGrid_Create(0, 0, 0, pixels, 3200, 2400);
    }
    // This has to follow the room layout, because VsScene_StoreNodeCallback records the animated
    // node when it is installed.
    if (gVsScene.scene.vsBackgroundKind != 0 && gVsScene.scene.vsRoomAnimatedNode != nullptr && d.roomCurve != 0) {
        ModelAnim_BindTransformCurve(reinterpret_cast<DisplayObject*>(gVsScene.scene.vsRoomAnimatedNode), 1,
                                     d.roomCurve, 0x10000);
    }
    VsScene_AllocNameImages();
    // The display roots are initialised before the three objects are attached to them.
    ModelRenderer_InitDisplayRoots();
    ModelRenderer_AttachDisplayObject(&gVsScene.scene.vsStageObject);
    ModelRenderer_AttachDisplayObject(&gVsScene.scene.vsAwardObject);
    ModelRenderer_AttachDisplayObject(&gVsScene.scene.vsBadgeObject);
    gVsScene.scene.vsTextColor = {255, 255, 255};
}

void VsScene_DrawBackground(void) {
    const uintptr_t picture = gVsScene.scene.vsBackgroundKind > 0
                                  ? gVsScene.vsSceneData.backgroundPictures[gVsScene.scene.vsBackgroundKind & 3]
                                  : 0;
    // Background 0 has no picture and gets a flat fill, as does a picture that cannot be resolved.
    if (picture == 0) {
        GfxImage_FillCurrent(&gGfxBuffer.displayListHead, kSetFillColour);
        return;
    }
    auto* pixels = static_cast<u8*>(VsNodeLists::ResolveList(picture));
    if (pixels == nullptr) {
        GfxImage_FillCurrent(&gGfxBuffer.displayListHead, kSetFillColour);
        return;
    }
    // Two bands: the texture memory holds at most 128 rows of the picture at once.
    Gfx_DrawTextureRgba16(0, 0, kSetScreenW, 128, pixels, kSetScreenW, 0);
    // The second band starts 128 rows down: 2 bytes times 320 pixels times 128 rows is 81920 bytes
    // into the picture. It covers the remaining 112 rows.
    Gfx_DrawTextureRgba16(0, 128, kSetScreenW, kSetScreenH - 128, pixels + 2 * kSetScreenW * 128, kSetScreenW, 0);
    if (void* restore = VsNodeLists::ResolveList(gVsScene.vsSceneData.restoreDL)) {
        Gfx_Append(&gGfxBuffer.displayListHead, 0xDE000000, reinterpret_cast<uintptr_t>(restore));
    }
}

void VsScene_DrawFrameToImage(void) {
    GeoRender_AdvanceFrameCounter();
    SetIconStep();
    // The screen is rendered into its image before the room is drawn, so the room shows this
    // frame's picture and not the previous one. Without an image only the room pass runs.
    if (gVsScene.scene.vsSet.screenImage != nullptr) {
        GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, gVsScene.scene.vsSet.screenImage);
        GfxImage_ClearDepthRectangle(&gGfxBuffer.displayListHead, 0, 0, kSetScreenW, kSetScreenH);
        if (gVsScene.scene.vsScreenRoot != nullptr) {
            Geo_RenderRootNode(gVsScene.scene.vsScreenRoot);
        }
    }
    BgStage_DrawFrame();
    VsScene_DrawBackground();
    if (gVsScene.scene.vsRoomRoot != nullptr) {
        Geo_RenderRootNode(gVsScene.scene.vsRoomRoot);
    }
}

void VsScene_DrawFrame(void) {
    // Runs before rendering because it moves the objects that are about to be drawn.
    VsScene_PortHideParkedCap();
    GeoRender_AdvanceFrameCounter();
    SetIconStep();
    BgStage_DrawFrame();
    GfxImage_ClearDepthRectangle(&gGfxBuffer.displayListHead, 0, 0, kSetScreenW, kSetScreenH);
    // The culling flag is raised only around this render and lowered again, so that it does not
    // carry over to other drawing such as the room's.
    gGeoRender.portCullOutside43 = Port_WideMarginQZX() != 0 ? 1 : 0;
    if (gVsScene.scene.vsScreenRoot != nullptr) {
        Geo_RenderRootNode(gVsScene.scene.vsScreenRoot);
    }
    gGeoRender.portCullOutside43 = 0;
}

s32 VsScene_SetupCamera(s32 phase, GraphNode* node) {
    // The camera is set up once, when its node is installed; other phases leave it alone. It looks
    // straight down the z axis, 1672 units from eye to target.
    if (phase != GEO_CALLBACK_INSTALLED || node == nullptr) {
        return 0;
    }
    auto* camera = reinterpret_cast<CameraNode*>(node);
    camera->perspective.verticalFieldOfView = 39.0f;
    camera->perspective.nearPlane = 50.0f;
    camera->perspective.farPlane = 6400.0f;
    camera->view.eyePosition = {0.0f, 0.0f, 1507.0f};
    camera->view.targetPosition = {0.0f, 0.0f, -165.0f};
    camera->view.upDirection = {0.0f, 1.0f, 0.0f};
    return 0;
}

s32 VsScene_LightFollowCameraCallback(s32 phase, GraphNode* node) {
    if (phase != GEO_CALLBACK_RENDER || node == nullptr || gGeoRender.D_80060488 == nullptr) {
        return 0;
    }
    CameraNode* camera = gGeoRender.D_80060488;
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    Vec3f_CalculateDistanceAngles(&camera->view.targetPosition, &camera->view.eyePosition, &distance, &pitch, &yaw);
    auto* light = reinterpret_cast<GeoAnimatedPartNode*>(node);
    // The light takes the camera's angles with a fixed offset on each axis, recomputed at every
    // render so it follows the view. The casts wrap within 16 bits: a pitch of 0x7000 becomes
    // 0x9000, which is -0x7000.
    light->rotation.x = static_cast<s16>(pitch + 0x2000);
    light->rotation.y = static_cast<s16>(yaw - 0x2000);
    return 0;
}

// VsScene_LoadGeoLayout uses the stored node to bind the room curve. If several nodes install this
// callback, the last one is kept.
s32 VsScene_StoreNodeCallback(s32 phase, GraphNode* node) {
    if (phase != GEO_CALLBACK_INSTALLED || node == nullptr) {
        return 0;
    }
    // The argument names the scene's cell by console address; the only cell the layouts name is the room's
    // animated node, so the host keeps that one.
    gVsScene.scene.vsRoomAnimatedNode = node;
    return 0;
}

void VsScene_PortHideParkedCap(void) {
    DisplayObject* objects[2] = {&gVsScene.scene.vsAwardObject, &gVsScene.scene.vsBadgeObject};
    for (s32 k = 0; k < 2; k++) {
        const s32 parked = SetCapParked(*objects[k]) ? 1 : 0;
        // The shift is applied only when the parked state changes, so it does not add up frame
        // after frame. An x of 100 becomes -3900 on parking and returns to 100 afterwards. The
        // shifted flag must stay in step with the position, or the object would be moved back by a
        // shift it never received.
        if (parked != gVsScene.scene.portCapShifted[k]) {
            objects[k]->position.x += parked != 0 ? -kSetCapShift : kSetCapShift;
            gVsScene.scene.portCapShifted[k] = parked;
        }
    }
}

} // extern "C"
