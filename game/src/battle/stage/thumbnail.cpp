/*
 * Slides each side's creature portrait in and out, renders its model into a small image and draws
 * that image on the screen at half size. An event 3 binds the cameras and sets the framing, and
 * events 1 and 2 then move the portraits according to their `showing` value. The camera's viewport
 * links the parts: sliding changes its x, rendering borrows it for the image and puts it back, and
 * drawing takes the screen position from it.
 */
#include "game/battle/stage/thumbnail.h"

#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/math/vector_math.h"
#include "game/models/model_renderer.h"
#include "game/runtime/display_state.h"
#include "game/scene/geo_render.h"
#include "port/app/game_hooks.h"

namespace {

constexpr u16 kThumbnailBackground = 0x010D;
constexpr s16 kThumbnailMirrorBySide = 255;
// Port markers: what follows belongs to the left or right HUD, or to neither.
constexpr uintptr_t kThumbnailHudLeft = 0x00520001;
constexpr uintptr_t kThumbnailHudRight = 0x00520002;
constexpr uintptr_t kThumbnailHudEnd = 0x00520000;
constexpr uintptr_t kThumbnailFilterAverage = 0x00003000;
constexpr s32 kThumbnailRowBytes = THUMBNAIL_IMAGE_SIZE * 2;
constexpr s32 kThumbnailDrawWidth = 37;
// Screen rows of each band at half size; each loads 2 x rows + 2 image rows from 20 x its index.
constexpr s32 kThumbnailBandRows[4] = {10, 10, 10, 7};
constexpr s32 kThumbnailBandImageRows = 20;
constexpr uintptr_t kThumbnailStepTwo = 2048; // 2.0 in 5.10

bool ThumbnailIsLeft(const ActiveVorplin* p) {
    return p->thumbnail.side == 1;
}

// The cast relies on the graph node being the first member of the camera.
GraphNode* ThumbnailCameraNode(CameraNode* camera) {
    return reinterpret_cast<GraphNode*>(camera);
}

// Camera and display object are switched together. The camera must not be null; both slide
// functions test it before coming here.
void ThumbnailSetShown(ActiveVorplin* p, bool shown) {
    GraphNode* camera = ThumbnailCameraNode(p->thumbnail.camera);
    if (shown) {
        camera->flags |= THUMBNAIL_CAMERA_ENABLED;
        p->thumbnail.displayObject.node.flags |= THUMBNAIL_CAMERA_ENABLED;
    } else {
        camera->flags &= static_cast<u8>(~THUMBNAIL_CAMERA_ENABLED);
        p->thumbnail.displayObject.node.flags &= static_cast<u8>(~THUMBNAIL_CAMERA_ENABLED);
    }
}

// A slide-in from the hiding place takes a new picture; one that starts part-way keeps the old one, and so does
// the decoy doll.
void ThumbnailRestartPoseFrom(ActiveVorplin* p, s32 hiddenX) {
    if (p->thumbnail.camera->viewport.x == hiddenX && (p->state.flags & THUMBNAIL_DECOY_SHOWN) == 0) {
        BattleThumbnail_TriggerOwnerModelAnimation(p);
    }
}

void ThumbnailMarkReady(ActiveVorplin* p, s32 slot) {
    // Only a status of 0 moves to 2, so any other status is kept, and nothing changes until the
    // slot's model is ready.
    if (ModelRenderer_IsSlotModelReady(slot) && p->thumbnail.status == 0) {
        p->thumbnail.status = 2;
    }
}

void ThumbnailStepX(ActiveVorplin* p, s32 target, s32 step) {
    CameraViewport& viewport = p->thumbnail.camera->viewport;
    viewport.x = static_cast<s16>(Math_StepToS32(viewport.x, target, step, step));
}

} // namespace

extern "C" {

void BattleThumbnail_DispatchOwnerCameraLifecycle(s32 event, CameraNode* camera0, CameraNode* camera1) {
    ActiveVorplin* p0 = gBattleParticipants.activeVorplin[0];
    ActiveVorplin* p1 = gBattleParticipants.activeVorplin[1];
    // Both participants must exist for any event, so an event 3 that comes too early binds no
    // camera.
    if (p0 == nullptr || p1 == nullptr) {
        return;
    }
    if (event == 1 || event == 2) {
        BattleThumbnail_TickBothOwnerSlideAnimations(p0, p1);
    } else if (event == 3) {
        BattleThumbnail_InitializeOwnerCameraFraming(camera0, p0, camera1, p1);
    }
}

void BattleThumbnail_InitializeOwnerCameraFraming(CameraNode* camera0, ActiveVorplin* p0, CameraNode* camera1,
                                                  ActiveVorplin* p1) {
    // The cameras are stored first, since applying the framing does nothing while a participant's
    // camera is null.
    p0->thumbnail.camera = camera0;
    p1->thumbnail.camera = camera1;
    BattleThumbnail_SetupOwnerCameraFraming(p0, p1);
    BattleThumbnail_ApplyOwnerCameraFraming(p0);
    BattleThumbnail_ApplyOwnerCameraFraming(p1);
}

// Both portraits start out shown in the choose mode and hidden in the others; having no battle
// scene counts as hidden.
void BattleThumbnail_SetupOwnerCameraFraming(ActiveVorplin* p0, ActiveVorplin* p1) {
    const s32 showing =
        gBattleSceneRecord.battleScene != nullptr && gBattleSceneRecord.battleScene->mode == SCENE_MODE_CHOOSE ? 1 : 0;
    p0->thumbnail.showing = showing;
    p1->thumbnail.showing = showing;
    BattleThumbnail_LoadOwnerCameraFramingConstants(p0);
    BattleThumbnail_LoadOwnerCameraFramingConstants(p1);
}

// Turns the side's presentation record into a camera position around the model. Without a record
// or a camera the previous framing stays as it is.
void BattleThumbnail_ApplyOwnerCameraFraming(ActiveVorplin* participant) {
    ThumbnailState& thumb = participant->thumbnail;
    const SpeciesModelTransform* record =
        gSpeciesAssets.sidePresentationTransform[BattleScene_GetParticipantSideIndex(participant)];
    if (record == nullptr || thumb.camera == nullptr) {
        return;
    }
    thumb.rotationX = record->rotationX;
    s16 yaw = record->rotationY;
    f32 sideways = record->coordinates.z;
    // Only records with this marker are mirrored; others give both sides the same view. The yaw is
    // multiplied unsigned and cut to 16 bits, so with a side of -1 a yaw of 0x1000 becomes 0xF000,
    // which is -0x1000.
    if (record->mirrorBySide == kThumbnailMirrorBySide) {
        yaw = static_cast<s16>(static_cast<u16>(record->rotationY) * static_cast<u32>(thumb.side));
        sideways = static_cast<f32>(thumb.side) * record->coordinates.z;
    }
    thumb.rotationY = yaw;
    thumb.z = sideways;
    thumb.x = record->coordinates.x;
    thumb.idleTimer = record->idleTimer;
    thumb.y = record->coordinates.y;
    const Vec3f& at = thumb.displayObject.position;
    // The record's z moves the look-at point along the x axis, and its x is passed on just ahead
    // of the two angles, so the field names do not match the axes used here.
    BattleScene_SetCameraAtAndEyeFromAngles(thumb.camera, at.x + sideways, at.y + thumb.y, at.z, thumb.x,
                                            thumb.rotationX, thumb.rotationY);
}

// Working from the object's current position again lets the camera follow a model that has moved.
void BattleThumbnail_TickOwnerCameraFraming(ActiveVorplin* participant) {
    BattleThumbnail_ApplyOwnerCameraFraming(participant);
}

// A `showing` value other than 0 or 1 leaves the portrait where it is.
void BattleThumbnail_TickOwnerSlideAnimation(ActiveVorplin* participant) {
    if (participant->thumbnail.showing == 1) {
        BattleThumbnail_TickOwnerSlideIn(participant, THUMBNAIL_SLIDE_STEP);
    } else if (participant->thumbnail.showing == 0) {
        BattleThumbnail_TickOwnerSlideOut(participant, THUMBNAIL_SLIDE_STEP);
    }
}

void BattleThumbnail_TickBothOwnerSlideAnimations(ActiveVorplin* p0, ActiveVorplin* p1) {
    BattleThumbnail_TickOwnerSlideAnimation(p0);
    BattleThumbnail_TickOwnerSlideAnimation(p1);
}

void BattleThumbnail_TickOwnerSlideIn(ActiveVorplin* participant, s32 step) {
    if (participant->thumbnail.camera == nullptr) {
        return;
    }
    ThumbnailSetShown(participant, true);
    if (ThumbnailIsLeft(participant)) {
        // This has to come before the step: once x has left the hiding place, the test for a new
        // picture no longer holds. It also means one new picture per slide from hiding, although
        // the function runs on every tick.
        ThumbnailRestartPoseFrom(participant, THUMBNAIL_LEFT_HIDDEN_X);
        ThumbnailMarkReady(participant, 0);
        ThumbnailStepX(participant, THUMBNAIL_LEFT_REST_X, step);
    } else {
        ThumbnailRestartPoseFrom(participant, THUMBNAIL_RIGHT_HIDDEN_X);
        ThumbnailStepX(participant, THUMBNAIL_RIGHT_REST_X, step);
        ThumbnailMarkReady(participant, 1);
    }
}

void BattleThumbnail_TickOwnerSlideOut(ActiveVorplin* participant, s32 step) {
    // Cleared even without a camera, so the next slide-in has to find the model ready again before
    // it sets the status.
    participant->thumbnail.status = 0;
    if (participant->thumbnail.camera == nullptr) {
        return;
    }
    const s32 hidden = ThumbnailIsLeft(participant) ? THUMBNAIL_LEFT_HIDDEN_X : THUMBNAIL_RIGHT_HIDDEN_X;
    ThumbnailStepX(participant, hidden, step);
    // Hidden only on arrival, so the portrait stays visible for the whole way out.
    if (participant->thumbnail.camera->viewport.x == hidden) {
        ThumbnailSetShown(participant, false);
    }
}

// Takes a picture only when the render flag is set and clears it afterwards, so the image keeps
// its content until another is requested. The root's first child must be the camera.
void Battle_RenderActiveVorplinThumbnail(GraphNode* root, GfxImage* image) {
    auto* camera = root != nullptr ? reinterpret_cast<CameraNode*>(root->children) : nullptr;
    if (camera == nullptr || (camera->node.flags & THUMBNAIL_CAMERA_RENDER) == 0) {
        return;
    }
    // The viewport holds the portrait's place on the screen, so it is saved while the model is
    // drawn from the image's corner and restored for the sliding and drawing code.
    const CameraViewport saved = camera->viewport;
    camera->viewport.x = 0;
    camera->viewport.y = 0;
    camera->viewport.width = THUMBNAIL_IMAGE_SIZE;
    camera->viewport.height = THUMBNAIL_IMAGE_SIZE;
    // The render target is not switched back here, so the caller has to choose one before drawing
    // elsewhere.
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, image);
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, kThumbnailBackground);
    Geo_RenderRootNode(root);
    camera->node.flags &= static_cast<u8>(~THUMBNAIL_CAMERA_RENDER);
    camera->viewport = saved;
}

void Battle_FillActiveVorplinThumbnail(GraphNode* root, GfxImage* image) {
    using namespace GfxWords;
    using namespace TextureWords;
    auto* camera = root != nullptr ? reinterpret_cast<CameraNode*>(root->children) : nullptr;
    if (camera == nullptr || image == nullptr || image->img_p == nullptr) {
        return;
    }
    const s32 x = camera->viewport.x;
    const s32 y = camera->viewport.y;
    Gfx** list = &gGfxBuffer.displayListHead;
    Gfx_Append(list, kPipeSync, 0);
    // A negative side goes to the left HUD and a positive one to the right; 0 emits no opening
    // marker, while the end marker is sent in each case.
    const s32 side = Port_HudAnchorSide(camera);
    if (side < 0) {
        Gfx_Append(list, kThumbnailHudLeft, 0);
    } else if (side > 0) {
        Gfx_Append(list, kThumbnailHudRight, 0);
    }
    Gfx_Append(list, kCycleType, kCycleOne);
    Gfx_Append(list, kRenderMode, kOpaqueSurface);
    Gfx_Append(list, kCombineTexel[0], kCombineTexel[1]);
    Gfx_Append(list, kTexturePersp, 0);
    Gfx_Append(list, kTextureFilter, kThumbnailFilterAverage);
    s32 top = y;
    for (s32 band = 0; band < 4; band++) {
        // Each band starts 20 image rows after the last and 10 screen rows lower. Band 1 loads
        // rows 20 to 41 and is drawn from y + 10; band 3 loads 16 rows from row 60 for its 7
        // screen rows.
        u8* rows = image->img_p + static_cast<ptrdiff_t>(band * kThumbnailBandImageRows * kThumbnailRowBytes);
        Battle_DrawTexturedRectSegment(x, top, kThumbnailDrawWidth, kThumbnailBandRows[band], rows,
                                       THUMBNAIL_IMAGE_SIZE);
        top += kThumbnailBandRows[band];
    }
    Gfx_Append(list, kPipeSync, 0);
    Gfx_Append(list, kThumbnailHudEnd, 0);
    // Perspective and bilinear filtering are turned back on for later drawing; the cycle type,
    // render mode and combiner stay as set above.
    Gfx_Append(list, kTexturePersp, kPerspOn);
    Gfx_Append(list, kTextureFilter, kFilterBilinear);
}

// All four edges are inclusive. The originals are kept beside the clipped copies because their
// difference tells how much of the image to skip.
void Battle_DrawClippedTextureRect(s32 x0, s32 y0, s32 x1, s32 y1) {
    s32 left = x0;
    s32 top = y0;
    s32 right = x1;
    s32 bottom = y1;
    if (!Stage_ClipRectToClearArea(&left, &top, &right, &bottom)) {
        return;
    }
    // The image is stepped at two texels a pixel in both directions, so k clipped pixels skip 2k texels on either
    // axis; skipping k would slide the picture inside its frame as the portrait leaves the clear area.
    const s32 s = 2 * (left - x0) * 32 + 16;
    const s32 t = 2 * (top - y0) * 32 + 16;
    // The rectangle command takes exclusive ends in quarter pixels, hence the + 1: a right edge of
    // 46 is sent as 188.
    TextureWords::AppendTexRectQuarters(&gGfxBuffer.displayListHead, left * 4, top * 4, (right + 1) * 4,
                                        (bottom + 1) * 4, s, t, kThumbnailStepTwo, kThumbnailStepTwo);
}

// The rows are loaded before clipping, so a band that is clipped away completely still costs its
// load. A width of 37 at x = 10 is passed on as the inclusive span 10 to 46.
void Battle_DrawTexturedRectSegment(s32 x, s32 y, s32 drawWidth, s32 height, u8* texture, s32 loadWidth) {
    TextureWords::AppendImageLoad(&gGfxBuffer.displayListHead, TextureWords::kRgba16Texels,
                                  reinterpret_cast<uintptr_t>(texture), loadWidth, 2 * height + 2, 0, 0);
    Battle_DrawClippedTextureRect(x, y, x + drawWidth - 1, y + height - 1);
}

} // extern "C"
