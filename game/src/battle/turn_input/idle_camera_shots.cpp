/*
 * Places and moves the battle camera for the idle shots. Set-ups write the target and eye or start
 * a species path, and leave in the scene record what the later frames need: anchor position, orbit
 * distance, pitch, saved field of view. Running steps ease those values or count frames, and ask
 * for the next shot when their end test holds. Shots of a participant work on the side in
 * actingSide, so a set-up that picks a side must do so before it looks at the participant. The
 * species orbit instead moves on to a wait and a button test.
 */
#include "game/audio/player/player_control.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/camera/camera_paths.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participants.h"
#include "game/battle/turn_input/idle_camera.h"
#include "game/input/controller.h"

namespace {

constexpr f32 kShotNear = 20.0f;
constexpr f32 kShotFar = 4000.0f;
constexpr f32 kShotMaxDistance = 300.0f;
constexpr s32 kShotRowIdle = 1;
constexpr s32 kShotRowPose = 16;
// Angles are 16-bit with 65536 units to a turn, so 182 is about one degree. The goal 30940 is 182
// * 170, which a yaw starting at 0 reaches after 170 steps, and it still fits an s16.
constexpr s16 kShotArenaYawStep = 182;
constexpr s16 kShotArenaYawGoal = 30940;
constexpr f32 kShotOrbitSqueeze = 0.6f;
constexpr u16 kShotExitButtons = 0xE03F; // A, B, Z, L, R and the C buttons
constexpr s32 kShotOrbitEndSegment = 16;

BattleScene& ShotScene() {
    return *gBattleSceneRecord.battleScene;
}

// The mask keeps the index at 0 or 1 whatever actingSide holds: 2 reads side 0 and 3 reads side 1.
// The scene must exist, as the pointer is followed without a test.
ActiveVorplin* ShotParticipant() {
    return gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide & 1];
}

void ShotClipPlanes(CameraNode* camera) {
    BattleScene_SetCameraClipPlanes(camera, kShotNear, kShotFar);
}

// Shots that measure their distance here share the bound of 300; ShotRandomSide calls the scaler
// itself because it passes 500.
f32 ShotDistance(ActiveVorplin* p, f32 k) {
    return BattleScene_ScaleCameraDistance(p, k, kShotMaxDistance);
}

// A participant shot starts with the offsets cleared; an unavailable participant hands over to the next shot.
ActiveVorplin* ShotBegin(CameraNode* camera) {
    BattleScene_ClearCameraOffsetVectors();
    // After a null result the caller must return at once. The next shot has been taken by then,
    // and adding 1 to phaseStep would change the code of that shot.
    if (BattleScene_SkipUnavailableBRollShot(camera)) {
        return nullptr;
    }
    return ShotParticipant();
}

// The anchor is kept in the scene record because the running steps still need it after the set-up
// has returned, to place the eye and to work out the head height.
void ShotTakeAnchor(ActiveVorplin* p) {
    BattleScene_GetParticipantAimPoint(p, &ShotScene().anchorPosition);
}

void ShotEyeAt(CameraNode* camera, s16 pitch, s16 yaw, f32 distance, f32 height) {
    BattleScene_SetCameraEyeFromPosition(camera, ShotScene().anchorPosition, pitch, yaw, distance, height);
}

void ShotArena(CameraNode* camera, s16 pitch, f32 distance, bool squeeze) {
    ShotClipPlanes(camera);
    BattleScene_ResetCameraFrameCounter();
    const Vec3f focus = BattleScene_AreBothParticipantModelsCompact() ? sBRollArenaFocusCompact : sBRollArenaFocus;
    BattleScene_SetCameraAtFromPosition(camera, focus, 0, 0, 0.0f, 0.0f);
    BattleScene_SetCameraEyeAndStoreAngles(camera, focus, pitch, 0, distance, 0.0f);
    // The factor multiplies whatever z the eye holds, so it belongs once after each fresh placing
    // of the eye: applied twice to z = 750 it would give 270 instead of 450.
    if (squeeze) {
        camera->view.eyePosition.z *= kShotOrbitSqueeze;
    }
    ShotScene().phaseStep++;
}

// The front shots of the wide family: pose, target at the aim point, eye straight ahead at k times the size.
void ShotFront(CameraNode* camera, ActiveVorplin* p, f32 k) {
    BattleScene_EnterStateRow(p, kShotRowPose);
    ShotTakeAnchor(p);
    // Kept in the record, not in a local, because BattleScene_BRollDollyIn shortens this same
    // distance frame by frame.
    ShotScene().orbitDistance = ShotDistance(p, k);
    const s16 facing = BattleScene_GetParticipantFacingAngle(p);
    BattleScene_SetCameraAtFromAnchor(p, camera, ShotScene().anchorPosition, 0, facing, 0.0f, 0.0f);
    ShotEyeAt(camera, 0, facing, ShotScene().orbitDistance, 0.0f);
}

void ShotRandomSide(CameraNode* camera, u16 side) {
    ShotScene().actingSide = side;
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    ShotClipPlanes(camera);
    BattleScene_EnterStateRow(p, kShotRowIdle);
    ShotTakeAnchor(p);
    const s32 j = BattleAnim_RandomRange(3);
    const s32 k = BattleAnim_RandomRange(4);
    // With j = 0 the factor is 3.5; with j = 2 and a base scale of 1 it is 3.5 * (1 + 2 * 0.5) =
    // 7.0.
    const f32 d =
        BattleScene_ScaleCameraDistance(p, 3.5f * (1.0f + j * BattleAnim_GetSpeciesBaseScale(p) * 0.5f), 500.0f);
    BattleScene_SetCameraAtFromAnchor(p, camera, ShotScene().anchorPosition, 0, 0, 0.0f, 0.0f);
    // A draw of 0 gives 16384, a quarter turn to one side; 90 gives 4, close to zero; 179 gives
    // -16194, almost a quarter turn to the other side. The eye stays within one half circle.
    const s16 yaw = static_cast<s16>(0x4000 - 182 * BattleAnim_RandomRange(180));
    ShotEyeAt(camera, 0, yaw, d, k * BattleScene_GetParticipantHeight(p));
    BattleCamera_CaptureModelOrbit(p, camera);
    ShotScene().phaseStep++;
}

void ShotAim(CameraNode* camera, u16 side) {
    ShotScene().actingSide = side;
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    ShotClipPlanes(camera);
    BattleCamera_StartSpeciesPath(camera, p);
    BattleScene_EnterStateRow(p, kShotRowPose);
    ShotScene().phaseStep++;
}

void ShotArenaStep(CameraNode* camera, bool squeeze) {
    // Once the goal is reached the next shot is taken and the squeeze is left out, so this shot no
    // longer touches the camera.
    if (BattleScene_ApproachCameraRotationY(camera, kShotArenaYawStep, kShotArenaYawGoal)) {
        BattleScene_SelectNextBRollCameraShot(camera);
    } else if (squeeze) {
        camera->view.eyePosition.z *= kShotOrbitSqueeze;
    }
}

// An available participant for a running step, or null once the shot has handed over.
ActiveVorplin* ShotRunning(CameraNode* camera) {
    // Tested on every frame, since a participant can become unavailable after the set-up accepted
    // it. On null the caller must leave the camera alone, as it belongs to the next shot.
    ActiveVorplin* p = ShotParticipant();
    if (BattleScene_IsBRollParticipantUnavailable(p)) {
        BattleScene_SelectNextBRollCameraShot(camera);
        return nullptr;
    }
    return p;
}

f32 ShotHeadY(ActiveVorplin* p, f32 scale) {
    // Only the anchor height is scaled, not the model's offset: with an anchor y of 40 and an
    // offset of 5, scale 1 gives 45 and scale 1.5 gives 65.
    return ShotScene().anchorPosition.y * scale + ActiveVorplin_GetModelDimensions(p)->cameraYOffset;
}

} // namespace

extern "C" {

void BattleScene_BRollCameraSetupArenaOrbit(CameraNode* camera) {
    ShotArena(camera, 1456, 750.0f, true);
}

void BattleScene_BRollCameraSetupRotatingArenaOverview(CameraNode* camera) {
    ShotArena(camera, 6734, 1000.0f, false);
}

void BattleScene_BRollShotFrontHigh(CameraNode* camera) {
    ShotScene().actingSide = 0;
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    ShotClipPlanes(camera);
    BattleScene_EnterStateRow(p, kShotRowPose);
    ShotTakeAnchor(p);
    const f32 d = ShotDistance(p, 3.5f);
    const s16 facing = BattleScene_GetParticipantFacingAngle(p);
    BattleScene_SetCameraAtFromPosition(camera, ShotScene().anchorPosition, 0, facing, 0.0f,
                                        1.5f * BattleScene_GetParticipantHeight(p));
    ShotEyeAt(camera, 0, facing, d, 0.0f);
    BattleCamera_CaptureModelOrbit(p, camera);
    ShotScene().phaseStep++;
}

void BattleScene_BRollShotRandomVorplin0(CameraNode* camera) {
    ShotRandomSide(camera, 0);
}

void BattleScene_BRollShotRandomVorplin1(CameraNode* camera) {
    ShotRandomSide(camera, 1);
}

void BattleScene_BRollShotFrontLow(CameraNode* camera) {
    ShotScene().actingSide = 1;
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene_EnterStateRow(p, kShotRowPose);
    ShotTakeAnchor(p);
    const f32 d = ShotDistance(p, 3.5f);
    const f32 h = BattleScene_GetParticipantHeight(p);
    const s16 facing = BattleScene_GetParticipantFacingAngle(p);
    BattleScene_SetCameraAtFromAnchor(p, camera, ShotScene().anchorPosition, 0, facing, 0.0f, -h);
    ShotEyeAt(camera, 0, facing, d, -0.2f * h);
    BattleCamera_CaptureModelOrbit(p, camera);
    ShotScene().phaseStep++;
}

void BattleScene_BRollShotAimVorplin0(CameraNode* camera) {
    ShotAim(camera, 0);
}

void BattleScene_BRollShotAimVorplin1(CameraNode* camera) {
    ShotAim(camera, 1);
}

void BattleScene_BRollShotWideFovRotatedX(CameraNode* camera) {
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene& s = ShotScene();
    // The old field of view has to be saved before 100 overwrites it;
    // BattleScene_BRollRaiseRotationXRestoreFov eases back to the saved value.
    s.verticalFieldOfView = camera->perspective.verticalFieldOfView;
    camera->perspective.verticalFieldOfView = 100.0f;
    BattleScene_EnterStateRow(p, kShotRowPose);
    ShotTakeAnchor(p);
    s.orbitDistance = ShotDistance(p, 4.0f);
    const s16 facing = BattleScene_GetParticipantFacingAngle(p);
    BattleScene_SetCameraAtFromAnchor(p, camera, s.anchorPosition, 0, facing, 0.0f, 0.0f);
    // This is -182 * 30, about 30 degrees to one side of level; the running step turns it towards
    // 5278, about 29 degrees to the other side.
    s.orbitRotationX = -5460;
    ShotEyeAt(camera, s.orbitRotationX, facing, s.orbitDistance, 0.0f);
    s.phaseStep++;
}

void BattleScene_BRollShotFrontWide(CameraNode* camera) {
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    ShotFront(camera, p, 8.0f);
    ShotScene().phaseStep++;
}

void BattleScene_BRollShotFrontClose(CameraNode* camera) {
    ActiveVorplin* p = ShotBegin(camera);
    if (p == nullptr) {
        return;
    }
    ShotFront(camera, p, 3.5f);
    BattleCamera_CaptureModelOrbit(p, camera);
    ShotScene().phaseStep++;
}

void BattleScene_InitializeBattlePresentation(CameraNode* camera) {
    BattleScene_ClearCameraOffsetVectors();
    ShotClipPlanes(camera);
    ShotScene().actingSide = 0;
    // Without a creature on side 0 no path is started, but the step still advances.
    if (gBattleParticipants.activeVorplin[0] != nullptr) {
        BattleCamera_StartSpeciesPath(camera, gBattleParticipants.activeVorplin[0]);
    }
    ShotScene().phaseStep++;
}

void BattleScene_BRollCameraUpdateArenaOrbit(CameraNode* camera) {
    ShotArenaStep(camera, true);
}

void BattleScene_BRollCameraUpdateRotatingArenaOverview(CameraNode* camera) {
    ShotArenaStep(camera, false);
}

void BattleScene_BRollTiltUpToHead(CameraNode* camera) {
    ActiveVorplin* p = ShotParticipant();
    BattleScene& s = ShotScene();
    const f32 goal = ShotHeadY(p, 1.0f);
    BattleAnim_ApproachF(&s.easeRates.z, 0.1f, 0.02f);
    BattleAnim_ApproachF(&camera->view.targetPosition.y, goal, s.easeRates.z);
    // The end test expects the target to come down to the goal from above, whatever the method's
    // name says; a target that starts below the goal ends the shot on its first frame.
    if (camera->view.targetPosition.y < goal + 0.5f) {
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollHoldFollow60Frames(CameraNode* camera) {
    ActiveVorplin* p = ShotRunning(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene_EaseCameraTargetFromSavedEye(camera, p);
    if (BattleScene_AdvanceCameraFrameCounter(60)) {
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollTiltUpHigh(CameraNode* camera) {
    ActiveVorplin* p = ShotRunning(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene& s = ShotScene();
    const f32 goal = ShotHeadY(p, 1.5f);
    BattleAnim_ApproachF(&s.easeRates.z, 0.1f, 0.02f);
    BattleAnim_ApproachF(&camera->view.targetPosition.y, goal, s.easeRates.z);
    // Here the target rises to the goal from below, so the margin lies on the other side. It ends
    // the shot without waiting for an exact hit.
    if (camera->view.targetPosition.y > goal - 0.5f) {
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollHoldOrbit(CameraNode* camera) {
    ActiveVorplin* p = ShotRunning(camera);
    if (p == nullptr) {
        return;
    }
    // Only one of the two runs: outside the demo the shot lasts a fixed count and the path is not
    // stepped, in the demo it lasts as long as the path.
    const bool ended = ShotScene().mode != SCENE_MODE_DEMO_CHOOSE ? BattleScene_AdvanceCameraFrameCounter(90) != 0
                                                                  : BattleCamera_StepPath(camera, p) != 0;
    if (ended) {
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollRaiseRotationXRestoreFov(CameraNode* camera) {
    ActiveVorplin* p = ShotRunning(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene& s = ShotScene();
    BattleAnim_StepToS16(&s.orbitRotationX, 5278, 45);
    ShotEyeAt(camera, s.orbitRotationX, BattleScene_GetParticipantFacingAngle(p), s.orbitDistance, 0.0f);
    BattleAnim_ApproachF(&camera->perspective.verticalFieldOfView, s.verticalFieldOfView, 0.08f);
    // The field of view alone decides the end; the pitch may still be short of its goal, since 45
    // a frame needs 239 frames for the whole way.
    if (camera->perspective.verticalFieldOfView < s.verticalFieldOfView + 1.0f) {
        // Set exactly before the next shot is taken, because a following wide set-up would save
        // the leftover of up to 1 as its own value to restore.
        camera->perspective.verticalFieldOfView = s.verticalFieldOfView;
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollDollyIn(CameraNode* camera) {
    ActiveVorplin* p = ShotRunning(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene& s = ShotScene();
    const f32 goal = ShotDistance(p, 2.5f);
    BattleAnim_ApproachF(&s.orbitDistance, goal, 0.08f);
    ShotEyeAt(camera, 0, BattleScene_GetParticipantFacingAngle(p), s.orbitDistance, 0.0f);
    if (s.orbitDistance < goal + 0.2f) {
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollCameraUpdatePresetHold(CameraNode* camera) {
    ActiveVorplin* p = ShotRunning(camera);
    if (p == nullptr) {
        return;
    }
    BattleScene_EaseCameraTargetToParticipant(camera, p);
    if (BattleScene_AdvanceCameraFrameCounter(60)) {
        BattleScene_SelectNextBRollCameraShot(camera);
    }
}

void BattleScene_BRollStepOrbitUntilEnd(CameraNode* camera) {
    ActiveVorplin* p = ShotParticipant();
    if (p != nullptr) {
        BattleCamera_StepPath(camera, p);
    }
    if (ShotScene().splineSegment == kShotOrbitEndSegment) {
        // The counter is cleared before the change of step so that the 440 frames are counted from
        // the end of the orbit.
        BattleScene_ResetCameraFrameCounter();
        ShotScene().phaseStep = BROLL_STEP_ORBIT_WAIT;
    }
}

void BattleScene_BRollWait440Frames(CameraNode* /*camera*/) {
    if (BattleScene_AdvanceCameraFrameCounter(440)) {
        ShotScene().phaseStep = BROLL_STEP_BUTTON_EXIT;
    }
}

void BattleScene_BRollWaitForButtonToExit(CameraNode* camera) {
    ShotClipPlanes(camera);
    // A missing controller counts as no press. Start and the D-pad are outside the mask.
    if (gPlayer1Controller != nullptr && (gPlayer1Controller->buttonPressed & kShotExitButtons) != 0) {
        Audio_FadeCategoriesAndStreams(1);
        ShotScene().winner = 3;
    }
}

} // extern "C"
