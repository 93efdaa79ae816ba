/*
 * Plays two frame-by-frame sequences that move the camera, have both balls thrown and bring out
 * side 0's body, then side 1's. Each sequence is a table indexed by the scene's `phaseStep`; a
 * step does its work for the frame and raises that index once its condition holds. The tables
 * share their steps from side 1's throw on, so those steps advance by one and never name a step
 * number. Orbit distance, angles, stage scale, a saved field of view and counters pass between
 * steps in the scene record. The waits on balls and state rows share one frame count that forces
 * them on. The last step leaves `phaseStep` alone and hands over by beginning the camera return.
 */
#include "game/battle/flow/opening.h"

#include "game/audio/announcer.h"
#include "game/audio/audio_effects.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_math.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/state_rows.h"
#include "game/battle/participants.h"
#include "game/battle/stage/stage_shell.h"
#include "game/math/vector_math.h"
#include "game/models/model_animation_events.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <cstring>

// The battle data's opening constants and send-out formats (the data lifting fills them; tests stand in for it): not
// run state.
Vec3f sArenaCenter = {0.0f, 0.0f, 0.0f};
// The orbit distance the intro starts from; the spin step then eases the scene's own copy towards
// 10000 and leaves this value as it is.
f32 sIntroCameraDistance = 0.0f;
// The stage scale on the intro's first frame, eased towards 1.0 during the spin.
f32 sIntroStageScale = 0.0f;
// Raw bytes without a guaranteed terminator, so they must go through OpeningFormatSendOut and not
// straight to a formatter.
u8 sSendOutMessageFormats[2][BATTLE_SEND_OUT_FORMAT_SIZE] = {};

namespace {

constexpr s32 kOpeningSendOutList = 3;
constexpr s32 kOpeningThrowSide0List = 8;
constexpr s32 kOpeningThrowSide1List = 10;
constexpr s32 kOpeningLandSide0List = 11;
constexpr s32 kOpeningSendOutRow = 16;
constexpr s32 kOpeningResourceList = 3;
constexpr s32 kOpeningSendOutShot = 3;
constexpr s32 kOpeningSoundCategory = 4;
constexpr s32 kOpeningSoundFadeFrame = 60;
constexpr s32 kOpeningSoundFadeFrames = 60;
constexpr s32 kOpeningCursorClearFrame = 40;
constexpr s32 kOpeningRowWaitCount = 60;
constexpr s16 kOpeningOrbitYawStep = 728;
constexpr s32 kOpeningOrbitFrames = 15;
constexpr s32 kOpeningLowerFrames = 110;
constexpr s32 kIntroSpinFrames = 80;
constexpr s16 kIntroOverheadPitch = 15470;
constexpr s16 kIntroSpinYawStep = 364;
constexpr f32 kIntroThrowFieldOfView = 40.0f;
constexpr s16 kOpeningLandPitch = 1820;
constexpr f32 kOpeningLandDistance = 250.0f;
constexpr f32 kOpeningPanDistance = 60.000004f;
// The landing step sets the pitch to 1820 and the pan takes it towards 0 by this much a frame: 50
// is left after 59 frames and 20 after 60. The least pitch of 46 below therefore closes the normal
// way out of the pan after about 59 frames.
constexpr s16 kOpeningPanPitchStep = 30;
constexpr s16 kOpeningPanLeastPitch = 46;
// Both ball heights are compared for exact equality, so the animation data has to put the ball on
// precisely these values. A ball that stops slightly off them leaves the step to the frame bound.
constexpr f32 kOpeningBallLandedY = 0.0f;
constexpr f32 kOpeningBallRestY = 2.5f;
constexpr u16 kOpeningTranslucentFlag = 0x20;
constexpr u16 kOpeningVisibleFlag = 0x1;
constexpr Vec3f kOpeningSide0Spot = {-150.0f, 0.0f, 0.0f};
constexpr Vec3f kOpeningThrowAt = {0.0f, 75.0f, 0.0f};
constexpr Vec3f kOpeningThrowEye = {-1.79f, 0.075f, 155.2f};

// The wait count lives here and not in the scene record. It is registered as a state record, so
// whatever is added must stay comparable for the defaulted equality.
struct BattleOpeningState {
    // Frames the current step has waited on the animation data; reset whenever the step changes.
    s32 openingStepFrames = 0;
    // The step the count belongs to. No table step is -1, so the first wait after a reset starts
    // its count from zero.
    s32 openingCountedStep = -1;
    bool operator==(const BattleOpeningState&) const = default;
};
BattleOpeningState sBattleOpening;
[[maybe_unused]] const bool kBattleOpeningRegistered = Lumo::StateRecords::Register("battle opening", sBattleOpening);

ActiveVorplin* OpeningSide(s32 side) {
    return gBattleParticipants.activeVorplin[side];
}

bool OpeningReady() {
    return gBattleSceneRecord.battleScene != nullptr && gBattleParticipants.activeVorplin[0] != nullptr &&
           gBattleParticipants.activeVorplin[1] != nullptr;
}

void OpeningShowBody(ActiveVorplin* p, bool visible) {
    if (visible) {
        p->displayObject.node.flags |= kOpeningVisibleFlag;
    } else {
        p->displayObject.node.flags &= static_cast<u16>(~kOpeningVisibleFlag);
    }
}

void OpeningHideBothBodies() {
    OpeningShowBody(OpeningSide(0), false);
    OpeningShowBody(OpeningSide(1), false);
}

// A wait on a ball height or an animation that the data may never bring: past the bound the step goes on anyway.
bool OpeningWaitForced(BattleScene* s, const char* what) {
    // Callers reach this through a short circuit, so a frame is counted only when the real
    // condition failed. A different step number restarts the count, which is why steps need not
    // reset it themselves.
    if (s->phaseStep != sBattleOpening.openingCountedStep) {
        sBattleOpening.openingCountedStep = s->phaseStep;
        sBattleOpening.openingStepFrames = 0;
    }
    // The increment comes first: calls 1 to 299 on a step return false and call 300 returns true.
    if (++sBattleOpening.openingStepFrames < BATTLE_OPENING_STEP_FRAME_BOUND) {
        return false;
    }
    SPDLOG_WARN("battle: opening step {} waited {} frames for {}; going on without it", s->phaseStep,
                sBattleOpening.openingStepFrames, what);
    // Cleared after the warning has printed the count. A step that stays current after being
    // forced would wait another 300 frames before being forced again.
    sBattleOpening.openingStepFrames = 0;
    return true;
}

// Turns the camera's present target and eye into the scene's orbit distance, pitch and yaw. Steps
// that place the eye by angle read those three, so this has to follow a direct write to the
// positions, or the next frame would jump back to the old orbit.
void OpeningRecomputeOrbit(CameraNode* camera, BattleScene* s) {
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    Vec3f_CalculateDistanceAngles(&camera->view.targetPosition, &camera->view.eyePosition, &distance, &pitch, &yaw);
    s->orbitDistance = distance;
    s->rotationX = pitch;
    s->rotationY = yaw;
}

// Common end of both first steps. The resource list is requested for side 0's participant, the
// same one the asset wait then polls.
void OpeningStartAudioAndAssets() {
    ActiveVorplin* p0 = OpeningSide(0);
    Audio_PlayCommand(4, 0, 0);
    Announcer_SetTeamSizes(ActiveVorplin_GetBroughtCount(p0), ActiveVorplin_GetBroughtCount(OpeningSide(1)));
    BattleAnim_LoadModeResourceList(p0->side, kOpeningResourceList);
}

// The first throw, at the end of either camera flight.
void OpeningThrowSide0(CameraNode* camera) {
    ActiveVorplin* p0 = OpeningSide(0);
    Audio_PlayCommand(1, 254, 0);
    // The flight ends in a cut: both positions are overwritten with fixed ones, and the orbit
    // values in the scene are not updated to match. The landing step sets new ones before the pan
    // reads them.
    camera->view.targetPosition = kOpeningThrowAt;
    camera->view.eyePosition = kOpeningThrowEye;
    ActiveVorplin_SetModelTransform(p0, 1, 0);
    BattleAnim_QueueEffectList3(kOpeningThrowSide0List, p0, p0, 255, 255);
}

// A format of 12 bytes need not end in 0.
void OpeningFormatSendOut(s32 side) {
    // One byte longer than the stored format and zeroed, so a format that fills all 12 bytes still
    // ends in 0 after the copy.
    char format[BATTLE_SEND_OUT_FORMAT_SIZE + 1] = {};
    std::memcpy(format, sSendOutMessageFormats[side], BATTLE_SEND_OUT_FORMAT_SIZE);
    BattleMessage_Format(BATTLE_MESSAGE_SIDE_SLOT + side, 0, format, ActiveVorplin_GetNickname(OpeningSide(side)));
}

using OpeningStep = void (*)(CameraNode*);

// The position in the table is the `phaseStep` value, so the order here is the order of play.
// Inserting an entry shifts the later ones without further change, but steps 0 and 1 must stay the
// setup and the asset wait, because OpeningRunStep chains them by number.
constexpr OpeningStep kOpeningSteps[] = {
    &BattleScene_OpeningStepInitCamera,  &BattleScene_OpeningStepWaitForAssets,
    &BattleScene_OpeningStepOrbitCamera, &BattleScene_OpeningStepLowerCameraAndThrowSide0,
    &BattleScene_OpeningStepThrowSide1,  &BattleScene_OpeningStepLandSide0Ball,
    &BattleScene_IntroPanCamera,         &BattleScene_OpeningStepWaitSide0Ball,
    &BattleScene_SendOutSide0,           &BattleScene_OpeningStepWaitSide0SendOut,
    &BattleScene_SendOutSide1,           &BattleScene_OpeningStepWaitSide1SendOut};

// One entry shorter than the opening: a single spin step stands in for the orbit and lowering
// steps. Side 1's throw is thus step 3 here and step 4 there.
constexpr OpeningStep kIntroSteps[] = {&BattleScene_IntroStepInitOverheadCamera, &BattleScene_IntroStepWaitForAssets,
                                       &BattleScene_IntroStepSpinOverheadCamera, &BattleScene_OpeningStepThrowSide1,
                                       &BattleScene_OpeningStepLandSide0Ball,    &BattleScene_IntroPanCamera,
                                       &BattleScene_OpeningStepWaitSide0Ball,    &BattleScene_SendOutSide0,
                                       &BattleScene_OpeningStepWaitSide0SendOut, &BattleScene_SendOutSide1,
                                       &BattleScene_OpeningStepWaitSide1SendOut};

template <size_t N> void OpeningRunStep(const OpeningStep (&steps)[N], CameraNode* camera) {
    // The steps use the scene, both participants and the camera without checking them, so this is
    // the guard for all of them. A frame that fails it leaves the step unchanged and is simply
    // tried again.
    if (!OpeningReady() || camera == nullptr) {
        return;
    }
    const s32 step = gBattleSceneRecord.battleScene->phaseStep;
    // The table's own length is the bound, so a step number below zero or past the end does
    // nothing.
    if (step >= 0 && static_cast<size_t>(step) < N) {
        steps[step](camera);
    }
    // Met here rather than at the mode's start, the initial camera is followed by the asset wait in the same frame.
    if (step == 0 && gBattleSceneRecord.battleScene->phaseStep == 1) {
        steps[1](camera);
    }
}

} // namespace

extern "C" {

void BattleScene_RunOpeningSendOut(CameraNode* camera) {
    OpeningRunStep(kOpeningSteps, camera);
}

void BattleScene_UpdateIntroSequence(CameraNode* camera) {
    OpeningRunStep(kIntroSteps, camera);
}

// Runs step 0 ahead of the per-frame calls, which then carry on from the raised step. If a
// participant is still absent nothing is advanced, and a `phaseStep` of 0 lets the per-frame call
// do the setup later.
void BattleScene_StartOpeningMode(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    if (OpeningReady()) {
        BattleScene_OpeningStepInitCamera(camera);
    }
}

void BattleScene_StartIntroMode(CameraNode* camera, ActiveVorplin* /*p0*/, ActiveVorplin* /*p1*/) {
    if (OpeningReady()) {
        BattleScene_IntroStepInitOverheadCamera(camera);
    }
}

void BattleScene_OpeningStepInitCamera(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    BattleScene_ResetCameraFrameCounter();
    camera->view.targetPosition = {0.0f, 425.0f, 0.0f};
    camera->view.eyePosition = {-0.15f, 15.0f, 64.8f};
    // Must come after both positions are set: the orbit step turns around the distance and angles
    // derived here.
    OpeningRecomputeOrbit(camera, s);
    OpeningHideBothBodies();
    OpeningStartAudioAndAssets();
    s->phaseStep++;
}

void BattleScene_IntroStepInitOverheadCamera(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    BattleScene_ResetCameraFrameCounter();
    BattleScene_SetCameraAtFromPosition(camera, sArenaCenter, 0, 0, 0.0f, 0.0f);
    s->rotationY = 0;
    // The distance is stored before the eye is placed, since the next call reads it back from the
    // scene.
    s->orbitDistance = sIntroCameraDistance;
    BattleScene_SetCameraEyeAndStoreAngles(camera, sArenaCenter, kIntroOverheadPitch, 0, s->orbitDistance, 0.0f);
    OpeningHideBothBodies();
    s->stageScale = sIntroStageScale;
    // Storing the scale in the scene and applying it are separate acts; the spin step repeats both
    // each time it changes the value.
    Battle_SetStageScale(s->stageScale);
    OpeningStartAudioAndAssets();
    s->phaseStep++;
}

void BattleScene_OpeningStepWaitForAssets(CameraNode* /*camera*/) {
    // Polled each frame until it reports success. This wait does not use the frame bound that the
    // ball and row waits have.
    if (BattleAnim_TryRegisterAssetTables(OpeningSide(0)) != 0) {
        gBattleSceneRecord.battleScene->phaseStep++;
    }
}

void BattleScene_IntroStepWaitForAssets(CameraNode* camera) {
    BattleScene_OpeningStepWaitForAssets(camera);
}

void BattleScene_OpeningStepOrbitCamera(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    // The step number may rise here, but the rest of the function still runs, so the last frame of
    // the orbit moves the camera too.
    if (BattleScene_AdvanceCameraFrameCounter(kOpeningOrbitFrames) != 0) {
        s->phaseStep++;
    }
    // The sum is cut back to 16 bits, so the yaw carries on round from 32767 to the negative end.
    s->rotationY = static_cast<s16>(s->rotationY + kOpeningOrbitYawStep);
    Camera_ComputeEyeFromAngles(&camera->view.targetPosition, &camera->view.eyePosition, s->orbitDistance, s->rotationX,
                                s->rotationY);
    OpeningRecomputeOrbit(camera, s);
    // The lowering step ramps this rate up from zero; a leftover value would make its camera start
    // with a jerk.
    s->easeRampRates.z = 0.0f;
}

void BattleScene_OpeningStepLowerCameraAndThrowSide0(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s->stepFrameTimer == kOpeningSoundFadeFrame) {
        Audio_StopSoundByCategory(kOpeningSoundCategory, kOpeningSoundFadeFrames);
    }
    // Raises the easing rate by 0.0007 a frame up to 0.02, which takes about 29 frames, so the
    // descent starts gently. The distance below uses half this rate and the two heights use all of
    // it.
    s->easeRampRates.z = Math_StepToF(s->easeRampRates.z, 0.02f, 0.0007f, 0.0007f);
    OpeningHideBothBodies();
    const f32 rate = s->easeRampRates.z;
    BattleAnim_ApproachF(&s->orbitDistance, 1250.0f, rate * 0.5f);
    BattleAnim_ApproachF(&camera->view.targetPosition.y, 100.0f, rate);
    BattleAnim_ApproachF(&camera->view.eyePosition.y, 450.0f, rate);
    s->rotationY = static_cast<s16>(s->rotationY + kOpeningOrbitYawStep);
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    // Only the pitch is taken from the eased heights. Distance and yaw stay those kept in the
    // scene, so the eye is put back on the turning orbit and the other two results are dropped.
    Vec3f_CalculateDistanceAngles(&camera->view.targetPosition, &camera->view.eyePosition, &distance, &pitch, &yaw);
    s->rotationX = pitch;
    Camera_ComputeEyeFromAngles(&camera->view.targetPosition, &camera->view.eyePosition, s->orbitDistance, pitch,
                                s->rotationY);
    // Tested after the eye has been placed, because the throw sets its own camera and must have
    // the last word on this frame.
    if (BattleScene_AdvanceCameraFrameCounter(kOpeningLowerFrames) != 0) {
        OpeningThrowSide0(camera);
        s->phaseStep++;
    }
}

// Keeps the target on the arena centre and places the eye afresh from pitch, yaw and distance each
// frame, while the distance and the stage scale ease towards their ends.
void BattleScene_IntroStepSpinOverheadCamera(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    OpeningHideBothBodies();
    BattleAnim_ApproachF(&s->orbitDistance, 10000.0f, 0.025f);
    BattleScene_SetCameraAtFromPosition(camera, sArenaCenter, 0, 0, 0.0f, 0.0f);
    s->rotationY = static_cast<s16>(s->rotationY - kIntroSpinYawStep);
    BattleScene_SetCameraEyeAndStoreAngles(camera, sArenaCenter, kIntroOverheadPitch, s->rotationY, s->orbitDistance,
                                           0.0f);
    BattleAnim_ApproachF(&s->stageScale, 1.0f, 0.06f);
    Battle_SetStageScale(s->stageScale);
    if (s->stepFrameTimer == kOpeningSoundFadeFrame) {
        Audio_StopSoundByCategory(kOpeningSoundCategory, kOpeningSoundFadeFrames);
    }
    if (BattleScene_AdvanceCameraFrameCounter(kIntroSpinFrames) != 0) {
        OpeningThrowSide0(camera);
        // Easing need not arrive exactly at 1.0 within the spin, so the final scale is set
        // outright.
        s->stageScale = 1.0f;
        Battle_SetStageScale(s->stageScale);
        s->phaseStep++;
        // The field of view is saved before it is narrowed to 40 for the throws. The landing step
        // puts it back, so swapping these two lines would lose the old value.
        s->verticalFieldOfView = camera->perspective.verticalFieldOfView;
        camera->perspective.verticalFieldOfView = kIntroThrowFieldOfView;
    }
}

void BattleScene_OpeningStepThrowSide1(CameraNode* /*camera*/) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    OpeningHideBothBodies();
    // Waits for side 0's ball before side 1 throws, so the two throws do not overlap unless the
    // wait is forced.
    if (OpeningSide(0)->vorpBall.position.y != kOpeningBallLandedY && !OpeningWaitForced(s, "side 0's ball to land")) {
        return;
    }
    ActiveVorplin* p1 = OpeningSide(1);
    Audio_PlayCommand(1, 1, 0);
    ActiveVorplin_SetModelTransform(p1, 1, 0);
    BattleAnim_QueueEffectList3(kOpeningThrowSide1List, p1, p1, 255, 255);
    s->phaseStep++;
}

void BattleScene_OpeningStepLandSide0Ball(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    OpeningHideBothBodies();
    if (OpeningSide(1)->vorpBall.position.y != kOpeningBallLandedY && !OpeningWaitForced(s, "side 1's ball to land")) {
        return;
    }
    ActiveVorplin* p0 = OpeningSide(0);
    // This step is shared, but only the intro's spin saved and changed the field of view. In the
    // other mode the saved value was not set by this sequence and must not be applied.
    if (s->mode == SCENE_MODE_INTRO) {
        camera->perspective.verticalFieldOfView = s->verticalFieldOfView;
    }
    BattleScene_SetCameraAtFromAnchor(p0, camera, kOpeningSide0Spot, 0, 0, 0.0f, 0.0f);
    ActiveVorplin_SetModelTransform(p0, 2, 0);
    BattleAnim_QueueEffectList3(kOpeningLandSide0List, p0, p0, 255, 255);
    // Pitch and distance are stored as well as passed to the eye call, because the pan eases them
    // on from here.
    s->rotationX = kOpeningLandPitch;
    s->orbitDistance = kOpeningLandDistance;
    BattleScene_SetCameraEyeFromPosition(camera, kOpeningSide0Spot, kOpeningLandPitch, 0x4000, kOpeningLandDistance,
                                         0.0f);
    s->phaseStep++;
}

// Moves the eye in from distance 250 towards 60 while the pitch sinks, looking at side 0's spot.
void BattleScene_IntroPanCamera(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    OpeningHideBothBodies();
    BattleAnim_ApproachF(&s->orbitDistance, kOpeningPanDistance, 0.1f);
    BattleAnim_StepToS16(&s->rotationX, 0, kOpeningPanPitchStep);
    BattleScene_SetCameraEyeFromPosition(camera, kOpeningSide0Spot, s->rotationX, 0x4000, s->orbitDistance, 0.0f);
    ActiveVorplin* p0 = OpeningSide(0);
    // Both must hold on the same frame: the ball at rest and the pitch not yet under 46. Once the
    // pitch has passed below that, the step can end only through the frame bound.
    const bool ready = s->rotationX >= kOpeningPanLeastPitch && p0->vorpBall.position.y == kOpeningBallRestY;
    if (!ready && !OpeningWaitForced(s, "side 0's ball to come to rest during the pan")) {
        return;
    }
    Audio_PlayCommand(2, 0, 0);
    p0->vorpBall.node.renderFlags |= kOpeningTranslucentFlag;
    s->phaseStep++;
}

void BattleScene_OpeningStepWaitSide0Ball(CameraNode* /*camera*/) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    OpeningHideBothBodies();
    if (ModelAnim_IsAnimationDone(&OpeningSide(0)->vorpBall) != 0 || OpeningWaitForced(s, "side 0's ball animation")) {
        s->phaseStep++;
    }
}

void BattleScene_SendOutSide0(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p0 = OpeningSide(0);
    // Hides both first and shows side 0 further down; the other way round its body would be hidden
    // again.
    OpeningHideBothBodies();
    BattleScene_QueueRowEffectList3(p0, kOpeningSendOutList);
    // The text has to be in its slot before the slot is shown below.
    OpeningFormatSendOut(0);
    Battle_ClearMessageCursor();
    BattleMessage_ShowForSide(BATTLE_MESSAGE_SIDE_SLOT, 0);
    OpeningShowBody(p0, true);
    // The ball goes out of sight on the frame the body appears in its place.
    p0->vorpBall.node.flags &= static_cast<u16>(~kOpeningVisibleFlag);
    BattleCamera_PlayShot(p0, camera, kOpeningSendOutShot);
    // Follows the shot, so that the orbit is taken from the camera the shot has just placed.
    BattleCamera_CaptureModelOrbit(p0, camera);
    BattleScene_EnterStateRow(p0, kOpeningSendOutRow);
    // Starts the count that clears the message cursor on the wait step's 40th frame.
    s->substepFrameCounter = 0;
    s->phaseStep++;
}

void BattleScene_OpeningStepWaitSide0SendOut(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p0 = OpeningSide(0);
    // Side 1 has not been sent out yet, so its body is kept hidden through this wait.
    OpeningShowBody(OpeningSide(1), false);
    BattleScene_EaseCameraTargetToParticipant(camera, p0);
    // An equality test, so the cursor is cleared once. If the row ends before frame 40 this is
    // skipped, and side 1's send-out clears the cursor before its own message.
    if (++s->substepFrameCounter == kOpeningCursorClearFrame) {
        Battle_ClearMessageCursor();
    }
    if (BattleScene_IsRowWaitCompleteWithEventCount(p0, kOpeningRowWaitCount) != 0 ||
        OpeningWaitForced(s, "side 0's send-out row")) {
        s->phaseStep++;
    }
}

void BattleScene_SendOutSide1(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p1 = OpeningSide(1);
    Audio_PlayCommand(2, 0, 0);
    BattleScene_QueueRowEffectList3(p1, kOpeningSendOutList);
    OpeningFormatSendOut(1);
    Battle_ClearMessageCursor();
    BattleMessage_ShowForSide(BATTLE_MESSAGE_SIDE_SLOT + 1, 1);
    // Side 1's send-out restarts the camera frame counter, which side 0's does not do.
    BattleScene_ResetCameraFrameCounter();
    OpeningShowBody(p1, true);
    BattleCamera_PlayShot(p1, camera, kOpeningSendOutShot);
    BattleCamera_CaptureModelOrbit(p1, camera);
    BattleScene_EnterStateRow(p1, kOpeningSendOutRow);
    s->phaseStep++;
    s->substepFrameCounter = 0;
}

void BattleScene_OpeningStepWaitSide1SendOut(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    ActiveVorplin* p1 = OpeningSide(1);
    // With side 1 on show, it is now side 0's body that is kept hidden.
    OpeningShowBody(OpeningSide(0), false);
    BattleScene_EaseCameraTargetToParticipant(camera, p1);
    if (++s->substepFrameCounter == kOpeningCursorClearFrame) {
        Battle_ClearMessageCursor();
    }
    if (BattleScene_IsRowWaitCompleteWithEventCount(p1, kOpeningRowWaitCount) != 0 ||
        OpeningWaitForced(s, "side 1's send-out row")) {
        // Cleared again here because the row may end before the 40th frame and no later send-out
        // would do it.
        Battle_ClearMessageCursor();
        BattleScene_BeginCameraReturnTransition();
    }
}

void BattleScene_OpeningStepNop(CameraNode* /*camera*/) {}

void BattleAnim_NoopUpdateHook(void) {}

void BattleScene_IntroStepNop(CameraNode* /*camera*/) {}

} // extern "C"

namespace BattleOpening {

// Puts the counted step back to -1. Without this, a new battle that first waits on the step last
// counted would inherit its frames.
void Reset() {
    sBattleOpening = {};
}

} // namespace BattleOpening
