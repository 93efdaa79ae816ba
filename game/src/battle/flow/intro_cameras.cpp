/*
 * Runs six camera moves that introduce the acting creature's move, plus a random pick among four
 * of them. Each entry point checks its inputs and passes an IntroShape to IntroRun, which places
 * the shot once and then moves it a frame at a time until that shape's end test holds. The motion
 * functions serve both the live shot and the prediction, so a changed rate or end test changes
 * both together. Progress is kept in the scene record and the camera, and IntroEnd hands over by
 * raising `phaseStep`.
 */
#include "game/battle/flow/intro_cameras.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/anim/anim_sound.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/models/model_swaps.h"
#include "game/battle/models/participant_models.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/math/vector_math.h"
#include "game/models/model_animation_events.h"
#include "lumo/utils/ByteOrder.h"
#include "port/lift/frist_lift.h"

#include <cstdlib>

/* The intro cameras share one frame: a start frame (substep 0) and a motion frame (substep 1). Those with a
 * prediction run their motion ahead within the start frame, count the frames it takes to settle and shift the
 * user's idle loop so that it wraps just after the camera comes to rest. */

namespace {

constexpr s16 kIntroClipMask = 8190;
constexpr f32 kIntroFieldOfView = 30.0f;
constexpr u16 kIntroStartBlink = 2048;
// The idle loop wraps this many frames after the predicted rest.
constexpr s32 kIntroAlignLead = 4;
constexpr u16 kIntroNoAlignFlags = 0x4002;

enum class IntroShape { Front, Facing, High, Low, Below, Swing };

// Checked once at each entry point; the helpers below use the scene, the camera and the user
// without testing them again.
bool IntroReady(CameraNode* camera) {
    return gBattleSceneRecord.battleScene != nullptr && camera != nullptr &&
           gBattleParticipants.actingVorplin != nullptr;
}

ActiveVorplin* IntroUser() {
    return gBattleParticipants.actingVorplin;
}

f32 IntroYOffset() {
    return ActiveVorplin_GetModelDimensions(IntroUser())->cameraYOffset;
}

// IntroFrontMotion overwrites the anchor's x and z, so it needs this call each frame before it
// measures from the anchor again.
void IntroRefreshAnchor() {
    BattleScene_GetParticipantAimPoint(IntroUser(), &gBattleSceneRecord.battleScene->anchorPosition);
}

// The yaw is scaled by the user's direction, so one constant serves both sides: with a direction
// of -1, 14560 becomes -14560.
s16 IntroFacingYaw(s32 angle) {
    return static_cast<s16>(IntroUser()->facingDirection * angle);
}

// Keeps the eye at a height of 25 or more: 10 becomes 25, 40 stays.
void IntroRaiseEye(CameraNode* camera) {
    if (camera->view.eyePosition.y <= 25.0f) {
        camera->view.eyePosition.y = 25.0f;
    }
}

/* ---- Placements (start frame, step 6) ---- */

void IntroPlace(CameraNode* camera, IntroShape shape) {
    ActiveVorplin* user = IntroUser();
    BattleScene* scene = gBattleSceneRecord.battleScene;
    const s16 facing = BattleScene_GetParticipantFacingAngle(user);
    const f32 height = BattleScene_GetParticipantHeight(user);
    switch (shape) {
    case IntroShape::Front: {
        scene->orbitDistance = 150.0f;
        BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, 0, 150.0f, 0.0f);
        // The anchor takes the shifted target's x and z before the eye is placed from it, so eye
        // and target start with the same sideways shift and the view slides instead of turning.
        scene->anchorPosition.x = camera->view.targetPosition.x;
        scene->anchorPosition.z = camera->view.targetPosition.z;
        const f32 b = BattleScene_ScaleCameraDistance(user, 3.5f, 300.0f);
        scene->distance = b;
        BattleScene_SetCameraEyeFromPosition(camera, scene->anchorPosition, 0, user->displayObject.rotation.y, b, 0.0f);
        break;
    }
    case IntroShape::Facing:
        scene->orbitDistance = 150.0f;
        BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, IntroFacingYaw(16384), 150.0f, 0.0f);
        // The motion steps `rotationY` and `distance` in the scene record, so the start uses the
        // call that also stores the angles; IntroFacingMotion, which has them already, uses the
        // plain one.
        BattleScene_SetCameraEyeAndStoreAnglesFromAt(camera, 0, IntroFacingYaw(364), 600.0f, 0.0f);
        IntroRaiseEye(camera);
        break;
    case IntroShape::High:
    case IntroShape::Low:
        // The target starts 2.5 heights above the anchor (high) or 1.5 heights below it (low). The
        // motion later moves only the target's y, so the eye stays put and the shot tilts down or
        // up.
        BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, facing, 0.0f,
                                          (shape == IntroShape::High ? 2.5f : -1.5f) * height);
        BattleScene_SetCameraEyeFromPosition(camera, scene->anchorPosition, 0, facing,
                                             BattleScene_ScaleCameraDistance(user, 3.5f, 250.0f), 0.0f);
        break;
    case IntroShape::Below:
        BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, facing, 0.0f, -2.0f * height);
        BattleScene_SetCameraEyeFromPosition(camera, scene->anchorPosition, 0, facing,
                                             BattleScene_ScaleCameraDistance(user, 3.5f, 300.0f), -150.0f);
        break;
    case IntroShape::Swing:
        // The scene's value is the goal and the camera's the start: the field of view narrows from
        // 100 to 30. This overrides the 30 that IntroStart gave the camera.
        scene->verticalFieldOfView = kIntroFieldOfView;
        camera->perspective.verticalFieldOfView = 100.0f;
        scene->orbitDistance = BattleScene_ScaleCameraDistance(user, 4.0f, 300.0f);
        BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, facing, 0.0f, 0.0f);
        scene->orbitRotationX = -5460;
        BattleScene_SetCameraEyeFromPosition(camera, scene->anchorPosition, scene->orbitRotationX, facing,
                                             scene->orbitDistance, 0.0f);
        break;
    }
}

/* ---- Motions (one frame each) ---- */

// The front camera's pull-in on `orbit` (the scene's, or the prediction's copy); with `camera` the view follows.
void IntroFrontMotion(CameraNode* camera, f32* orbit) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    scene->easeRates.z = Math_StepToF(scene->easeRampRates.z, 0.7f, 0.3f, 0.3f);
    BattleAnim_ApproachF(orbit, 0.0f, scene->easeRates.z);
    // The prediction passes no camera and stops here: only the copied distance and the scene's
    // ease rate have changed, and the view and the anchor are untouched.
    if (camera == nullptr) {
        return;
    }
    ActiveVorplin* user = IntroUser();
    // Last frame left the shifted x and z in the anchor; without a fresh aim point the offset
    // would be applied to a point already shifted.
    IntroRefreshAnchor();
    BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, 0, *orbit, 0.0f);
    scene->anchorPosition.x = camera->view.targetPosition.x;
    scene->anchorPosition.z = camera->view.targetPosition.z;
    BattleScene_SetCameraEyeFromPosition(camera, scene->anchorPosition, 0, user->displayObject.rotation.y,
                                         scene->distance, 0.0f);
}

void IntroFacingMotion(CameraNode* camera) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = IntroUser();
    const f32 b = BattleScene_ScaleCameraDistance(user, 3.5f, 300.0f);
    BattleAnim_ApproachF(&scene->easeRates.x, 8.0f, 0.3f);
    const s16 goal = IntroFacingYaw(14560);
    // The turn's step shrinks with the remaining angle; a rate below 1 would divide by zero.
    s32 divisor = static_cast<s32>(scene->easeRates.x);
    if (divisor == 0) {
        divisor = 1;
    }
    // The difference is cut to 16 bits, so an angle that wraps is measured the short way round.
    // With 14196 left, a divisor of 50 gives a step of 283 and a divisor of 8 gives 1774, so the
    // turn speeds up as `easeRates.x` falls.
    s32 step = std::abs(static_cast<s16>(scene->rotationY - goal) / divisor) & 0xFFFF;
    // Once the remaining angle is smaller than the divisor the division gives 0, and the turn
    // would stop short of its goal; 30 is the least step.
    if (step <= 30) {
        step = 30;
    }
    // The step's result picks one of two moves, so in any one frame either the sideways offset
    // closes or the distance does, not both.
    if (BattleAnim_StepToS16(&scene->rotationY, goal, static_cast<s16>(step)) != 0) {
        BattleAnim_ApproachF(&scene->easeRates.z, 0.3f, 0.02f);
        BattleAnim_ApproachF(&scene->orbitDistance, 0.0f, scene->easeRates.z);
    } else {
        BattleAnim_ApproachF(&scene->easeRates.y, 0.5f, 0.03f);
        BattleAnim_ApproachF(&scene->distance, b, scene->easeRates.y);
    }
    BattleScene_SetCameraAtFromAnchor(user, camera, scene->anchorPosition, 0, IntroFacingYaw(16384),
                                      scene->orbitDistance, 0.0f);
    BattleScene_SetCameraEyeFromAt(camera, 0, scene->rotationY, scene->distance, 0.0f);
    IntroRaiseEye(camera);
}

// Only the distance decides, with a margin of 5: a resting distance of 300 is done below 305.
// Neither the turn nor `orbitDistance` is tested.
bool IntroFacingDone() {
    return gBattleSceneRecord.battleScene->distance < BattleScene_ScaleCameraDistance(IntroUser(), 3.5f, 300.0f) + 5.0f;
}

// The high and low cameras' glide of the target's height on `y`.
void IntroHeightMotion(f32* y) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    scene->easeRates.z = Math_StepToF(scene->easeRates.z, 0.2f, 0.1f, 0.1f);
    BattleAnim_ApproachF(y, scene->anchorPosition.y + IntroYOffset(), scene->easeRates.z);
}

// The test is one-sided because each shape comes from its own side: with a rest height of 50, the
// high camera is done at 50.1 or less and the low one at 49.9 or more.
bool IntroHeightDone(IntroShape shape, f32 y) {
    const f32 rest = gBattleSceneRecord.battleScene->anchorPosition.y + IntroYOffset();
    return shape == IntroShape::High ? y <= rest + 0.1f : y >= rest - 0.1f;
}

// The pitch and the field of view move independently. IntroSwingDone looks at the field of view
// alone, so the shot may end before the pitch reaches 5278.
void IntroSwingMotion(CameraNode* camera) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    BattleAnim_StepToS16(&scene->orbitRotationX, 5278, 45);
    BattleScene_SetCameraEyeFromPosition(camera, scene->anchorPosition, scene->orbitRotationX,
                                         BattleScene_GetParticipantFacingAngle(IntroUser()), scene->orbitDistance,
                                         0.0f);
    BattleAnim_ApproachF(&camera->perspective.verticalFieldOfView, scene->verticalFieldOfView, 0.08f);
}

bool IntroSwingDone(CameraNode* camera) {
    return camera->perspective.verticalFieldOfView < gBattleSceneRecord.battleScene->verticalFieldOfView + 1.0f;
}

/* ---- Prediction ---- */

// The frames the motion takes to settle, run ahead on copies (front, high, low) or on the fields themselves; -1
// when it does not settle within the limit.
s32 IntroPredict(CameraNode* camera, IntroShape shape) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    f32 orbit = scene->orbitDistance;
    f32 y = camera->view.targetPosition.y;
    for (s32 k = 0; k < BATTLE_INTRO_PREDICTION_LIMIT; k++) {
        switch (shape) {
        case IntroShape::Front:
            if (orbit <= 0.05f) {
                return k;
            }
            IntroFrontMotion(nullptr, &orbit);
            break;
        case IntroShape::Facing:
            if (IntroFacingDone()) {
                return k;
            }
            IntroFacingMotion(camera);
            break;
        case IntroShape::High:
        case IntroShape::Low:
            if (IntroHeightDone(shape, y)) {
                return k;
            }
            IntroHeightMotion(&y);
            break;
        case IntroShape::Swing:
            if (IntroSwingDone(camera)) {
                return k;
            }
            IntroSwingMotion(camera);
            break;
        // The below camera has no prediction; IntroPlaceAndAlign returns before it would ask for
        // one.
        default:
            return -1;
        }
    }
    Battle_ReportFault(BattleFault::SettlingCamera,
                       "An intro camera's motion did not settle within {} frames; the idle loop is left as it is",
                       BATTLE_INTRO_PREDICTION_LIMIT);
    return -1;
}

s32 IntroLoopLength(const ActiveVorplin* participant) {
    const TransformAnimData* data = participant->displayObject.transformAnim.data;
    if (data == nullptr) {
        return 0;
    }
    // Raw data is still big-endian: a length of 60, stored as 00 3C, would read as 15360 on a
    // little-endian host.
    return FLift_IsRaw(data) != 0 ? Lumo::LoadBe16(&data->endFrame) : data->endFrame;
}

/* ---- The shared frame ---- */

// Start frame steps 1 to 5; false while the model swap is pending.
bool IntroStart(CameraNode* camera) {
    ActiveVorplin* user = IntroUser();
    BattleScene* scene = gBattleSceneRecord.battleScene;
    // While the swap is pending the substep stays 0 and nothing has been changed yet, so the whole
    // start frame is tried again next frame.
    if (BattleScene_ReloadModelForFlag2000(user) != 0) {
        return false;
    }
    scene->cameraPresetId = 3;
    Battle_ResetModelToIdleAnim(gBattleParticipants.activeVorplin[0]);
    Battle_ResetModelToIdleAnim(gBattleParticipants.activeVorplin[1]);
    BattleAnim_CleanupEffects(2);
    scene->hitCountWaitFrames = 0;
    user->state.infoBoxBlinkTimer = kIntroStartBlink;
    BattleScene_SetCameraClipMaskBothSides(kIntroClipMask);
    camera->perspective.verticalFieldOfView = kIntroFieldOfView;
    scene->verticalFieldOfView = kIntroFieldOfView;
    IntroRefreshAnchor();
    BattleSound_UpdateSideHpAndStatus(user);
    return true;
}

// Start frame steps 6 to 8.
void IntroPlaceAndAlign(CameraNode* camera, IntroShape shape) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = IntroUser();
    IntroPlace(camera, shape);
    BattleMessage_ShowForSide(4, scene->actingSide);
    BattleScene_LoadMoveResourceList(user);
    // Set before the below camera's early return, so that shape reaches its motion frames as well.
    scene->phaseSubstep = 1;
    BattleScene_ClearCameraOffsetVectors();
    if (shape == IntroShape::Facing) {
        // Must follow the clearing of the vectors. The motion eases this divisor down to 8, so
        // starting at 50 keeps the first turns small.
        scene->easeRates.x = 50.0f;
    }
    if (shape == IntroShape::Below) {
        return;
    }
    // A motion that never settles gives -1 and the idle loop is not shifted. Otherwise a
    // prediction of 100 frames asks for a wrap after 104.
    const s32 frames = IntroPredict(camera, shape);
    if (frames >= 0) {
        BattleAnim_AlignIdleLoopToFrameCount(user, frames + kIntroAlignLead);
    }
    // The fields the prediction ran on go back to their start; the facing camera's turn starts slow again.
    if (shape == IntroShape::Facing || shape == IntroShape::Swing) {
        // The facing and swing predictions ran on the live fields and left them at the end of the
        // move; without this the shot would start where it should finish. The other predicted
        // shapes ran on copies of their distance or height and need no second placement.
        IntroPlace(camera, shape);
    }
    BattleScene_ClearCameraOffsetVectors();
    if (shape == IntroShape::Facing) {
        scene->easeRates.x = 50.0f;
    }
}

// The substep goes back to 0 so that the next step begins at its own start.
void IntroEnd() {
    BattleMessage_ShowForSide(12, gBattleSceneRecord.battleScene->actingSide);
    gBattleSceneRecord.battleScene->phaseStep++;
    gBattleSceneRecord.battleScene->phaseSubstep = 0;
}

void IntroRun(CameraNode* camera, IntroShape shape) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    ActiveVorplin* user = IntroUser();
    // The facing camera follows the user's aim point every frame. The high, low, below and swing
    // cameras keep the anchor taken in the start frame.
    if (shape == IntroShape::Facing) {
        IntroRefreshAnchor();
    }
    if (scene->phaseSubstep == 0) {
        if (IntroStart(camera)) {
            IntroPlaceAndAlign(camera, shape);
        }
        return;
    }
    if (scene->phaseSubstep != 1) {
        return;
    }
    switch (shape) {
    case IntroShape::Front:
    case IntroShape::High:
    case IntroShape::Below:
        scene->cameraPresetId = 4;
        break;
    case IntroShape::Low:
        scene->cameraPresetId = 4;
        if (BattleScene_ReloadModelForFlag2000(user) != 0) {
            return;
        }
        break;
    case IntroShape::Facing:
        scene->cameraPresetId = 3;
        break;
    default:
        break;
    }
    // Until the tables are registered no motion runs and no end test is made, so the shot holds
    // the position it was placed in.
    if (BattleAnim_TryRegisterAssetTables(user) == 0) {
        return;
    }
    bool done = false;
    switch (shape) {
    case IntroShape::Front:
        IntroFrontMotion(camera, &scene->orbitDistance);
        done = scene->orbitDistance <= 0.05f;
        break;
    case IntroShape::Facing:
        IntroFacingMotion(camera);
        done = IntroFacingDone();
        break;
    case IntroShape::High:
    case IntroShape::Low:
        IntroHeightMotion(&camera->view.targetPosition.y);
        done = IntroHeightDone(shape, camera->view.targetPosition.y);
        break;
    case IntroShape::Below:
        // The pull itself is eased up towards 0.4, so the target rises gently at first. It rests
        // at the anchor's height, without the y offset the high and low cameras add, and counts as
        // done within 1 of it.
        BattleAnim_ApproachF(&scene->easeRates.z, 0.4f, 0.01f);
        BattleAnim_ApproachF(&camera->view.targetPosition.y, scene->anchorPosition.y, scene->easeRates.z);
        done = camera->view.targetPosition.y >= scene->anchorPosition.y - 1.0f;
        break;
    case IntroShape::Swing:
        scene->cameraPresetId = 4;
        IntroSwingMotion(camera);
        done = IntroSwingDone(camera);
        // The end test lets go up to 1 above the goal; setting the exact value keeps that
        // remainder out of the next shot.
        if (done) {
            camera->perspective.verticalFieldOfView = scene->verticalFieldOfView;
        }
        break;
    }
    if (done) {
        IntroEnd();
    }
}

} // namespace

s32 BattleAnim_AlignIdleLoopToFrameCount(ActiveVorplin* participant, s32 frames) {
    if (participant == nullptr) {
        return 0;
    }
    const s32 loop = IntroLoopLength(participant);
    // A user with one of these flags keeps its animation frame; the loop length is returned
    // without shifting anything.
    if ((participant->state.flags & kIntroNoAlignFlags) != 0) {
        return loop;
    }
    // No loop to align (no animation, or one of no frames).
    if (loop == 0) {
        Battle_ReportFault(BattleFault::ZeroDivisor, "The idle loop has no length; its frame is left as it is");
        return 0;
    }
    // Gives the frame from which `frames` more steps end exactly on a multiple of the loop. With a
    // loop of 60 and 104 frames: 60 * (1 + 1) - 104 = 16, and 16 + 104 = 120. For counts of 0 or
    // more the result lies between 1 and the loop length; a count of exactly 60 gives 60 itself.
    const s32 frame = loop * (frames / loop + 1) - frames;
    ModelAnim_SetFrame(&participant->displayObject, frame);
    return frame;
}

void BattleScene_MoveIntroCameraFront(CameraNode* camera) {
    if (IntroReady(camera)) {
        IntroRun(camera, IntroShape::Front);
    }
}

void BattleScene_MoveIntroCameraFacing(CameraNode* camera) {
    if (IntroReady(camera)) {
        IntroRun(camera, IntroShape::Facing);
    }
}

void BattleScene_MoveIntroCameraHigh(CameraNode* camera) {
    if (IntroReady(camera)) {
        IntroRun(camera, IntroShape::High);
    }
}

void BattleScene_MoveIntroCameraLow(CameraNode* camera) {
    if (IntroReady(camera)) {
        IntroRun(camera, IntroShape::Low);
    }
}

void BattleScene_MoveIntroCameraBelow(CameraNode* camera) {
    if (IntroReady(camera)) {
        IntroRun(camera, IntroShape::Below);
    }
}

void BattleScene_MoveIntroCameraSwing(CameraNode* camera) {
    if (IntroReady(camera)) {
        IntroRun(camera, IntroShape::Swing);
    }
}

void BattleScene_MoveIntroCameraRandom(CameraNode* camera) {
    if (!IntroReady(camera)) {
        return;
    }
    // Drawn only at substep 0, so the motion frames keep the shape that was placed. A start frame
    // repeated for a pending model swap draws again, and the last draw counts. `lastCameraShot` is
    // shared with the action steps and must not change until the shot ends.
    if (gBattleSceneRecord.battleScene->phaseSubstep == 0) {
        const s32 value = BattleAnim_RandomRange(4);
        // A draw of 4 is folded onto 0, so the front camera answers to two of the values. The
        // below and swing cameras are not part of this choice.
        gBattleActionSteps.lastCameraShot = value == 4 ? 0 : value;
    }
    switch (gBattleActionSteps.lastCameraShot) {
    case 0:
        IntroRun(camera, IntroShape::Front);
        break;
    case 1:
        IntroRun(camera, IntroShape::Facing);
        break;
    case 2:
        IntroRun(camera, IntroShape::High);
        break;
    case 3:
        IntroRun(camera, IntroShape::Low);
        break;
    default:
        break;
    }
}
