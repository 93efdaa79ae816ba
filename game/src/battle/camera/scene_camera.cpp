/*
 * Keeps the battle camera's timers, mode and stored angles in the scene record, and turns pitch,
 * yaw and distance into eye and target points on a CameraNode. Some placing functions write only
 * the camera, while others also store the angles, so that a turn can go on over later calls.
 * Capturing the orbit saves the present view in a form that later easing can rebuild around a
 * participant that has moved. The shake is armed by one function and applied by another that
 * shifts points already placed, so it belongs after placement. The wedge test reads the finished
 * camera to set the participants' visible bits.
 */
#include "game/battle/camera/scene_camera.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/participants.h"
#include "game/math/math_helpers.h"
#include "game/scene/geo_render.h"
#include "port/engine/display_settings.h"

// Zero until loaded. A length of 0 folds the wedge into a single point, which makes all three edge
// tests 0, and BattleScene_IsParticipantInViewWedge then counts any position as inside the
// triangle.
f32 sBattleCameraWedgeLengths[BATTLE_SIDES] = {};
s32 sBattleCameraBattleMode = 0;

namespace {

// Just under 20 degrees, since 65536 units make a full turn.
constexpr s16 kCameraSettledWindow = 3640;
constexpr f32 kCameraLowestEye = 15.0f;
constexpr f32 kCameraNear = 20.0f;
constexpr f32 kCameraFar = 4000.0f;
constexpr f32 kCameraFarOpen = 32000.0f;
constexpr f32 kCameraNearDemo = 60.0f;
// About 0.45 of amplitude per HP lost. With the limits below, a loss of 13 HP (5.9) is raised to
// 6, 50 HP gives 22.6, and 89 HP (40.2) is cut to 40.
constexpr f32 kShakePerHp = 450.0f / 996.0f;
constexpr f32 kShakeLeast = 6.0f;
constexpr f32 kShakeMost = 40.0f;
constexpr f32 kShakeDecay = 0.15f;
constexpr u16 kCameraQuarterTurn = 16384;
constexpr u16 kCameraHalfTurn = 32768;
constexpr f32 kWedgeApexStep = 30.0f;
constexpr f32 kInsideModelFactor = 1.5f;

Vec3f CameraPolar(Vec3f from, s16 pitch, s16 yaw, f32 distance) {
    Vec3f out{};
    Camera_ComputeEyeFromAngles(&from, &out, distance, pitch, yaw);
    return out;
}

// The angle from `from` toward `to` about the y axis.
s16 CameraYaw(Vec3f from, Vec3f to) {
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    BattleAnim_CalculateDistanceAngles(&from, &to, &distance, &pitch, &yaw);
    return yaw;
}

// Camera modes in which the participants' visible bits are left as they are.
bool CameraKeepsVisibility(s32 mode) {
    // The demo modes 9 and 10 fall in this range; the choose and turn modes 1, 2, 5 and 6 do not,
    // so their bits are recomputed.
    return mode == 4 || (mode >= 7 && mode <= 11);
}

// The sign tells on which side of the line from a to b the point p lies, seen on the ground plane;
// 0 means on the line.
f32 CameraCross(f32 ax, f32 az, f32 bx, f32 bz, f32 px, f32 pz) {
    return (bx - ax) * (pz - az) - (bz - az) * (px - ax);
}

} // namespace

extern "C" {

// Counts first and then compares, so a limit of 3 answers 0, 0, 1 and starts again from 0. The
// test is for equality, so the limit must be above the present count to be met.
s32 BattleScene_AdvanceCameraSubstepCounter(s32 limit) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 0;
    }
    if (++gBattleSceneRecord.battleScene->substepFrameCounter == limit) {
        gBattleSceneRecord.battleScene->substepFrameCounter = 0;
        return 1;
    }
    return 0;
}

// Wraps like the substep counter, but on stepFrameTimer, which the two functions below read too.
// After the call that answers 1 they see 0 again.
s32 BattleScene_AdvanceCameraFrameCounter(s32 frame_limit) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 0;
    }
    if (++gBattleSceneRecord.battleScene->stepFrameTimer == frame_limit) {
        gBattleSceneRecord.battleScene->stepFrameTimer = 0;
        return 1;
    }
    return 0;
}

// Tests before counting, so from 0 a limit of 3 answers 0 three times and 1 from the fourth call
// on. The timer rests at the limit until something resets it.
s32 BattleScene_AdvanceCameraFrameCounterUntil(s32 limit) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 0;
    }
    if (gBattleSceneRecord.battleScene->stepFrameTimer >= limit) {
        return 1;
    }
    gBattleSceneRecord.battleScene->stepFrameTimer++;
    return 0;
}

s32 BattleScene_IsCameraFrameCounterAtLeast(s32 n) {
    return gBattleSceneRecord.battleScene != nullptr && gBattleSceneRecord.battleScene->stepFrameTimer >= n ? 1 : 0;
}

void BattleScene_ResetCameraFrameCounter(void) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->stepFrameTimer = 0;
    }
}

void BattleScene_ResetCameraSubstepCounter(void) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->substepFrameCounter = 0;
    }
}

void BattleScene_SetActiveVorplinIndex(s32 side) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->actingSide = static_cast<u16>(side);
    }
}

// Leaves both counters running. A step that must time itself from its own start needs the reset
// functions as well.
void BattleScene_SetCameraModeAndStep(s32 camera_mode, s32 camera_step) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->mode = camera_mode;
        gBattleSceneRecord.battleScene->phaseStep = camera_step;
    }
}

void BattleScene_SetCameraSubstate(s32 step, u16 style) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->transitionStep = step;
        gBattleSceneRecord.battleScene->transitionStyle = style;
    }
}

// Acts only at transition stage 2 and for a pending mode from 0 to 10; those that are neither
// choose nor turn modes change nothing. The pending mode is not cleared, so calling again in the
// same stage puts the step back to its start value.
void BattleScene_ApplyModeAfterTransition(void) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr || s->transitionStage != 2 || s->modeAfterTransition < 0 || s->modeAfterTransition > 10) {
        return;
    }
    const s32 next = s->modeAfterTransition;
    if (next == SCENE_MODE_CHOOSE || next == SCENE_MODE_ATTRACT_CHOOSE || next == SCENE_MODE_DEMO_CHOOSE) {
        BattleScene_SetCameraModeAndStep(next, 50);
    } else if (next == SCENE_MODE_TURN || next == SCENE_MODE_ATTRACT_TURN || next == SCENE_MODE_DEMO_TURN) {
        BattleScene_SetCameraModeAndStep(next, 0);
        s->actingSide = s->sideCurrentlySwitching;
    }
}

void BattleScene_SetCameraAtAndEyeFromAngles(CameraNode* camera, f32 x, f32 y, f32 z, f32 distance, s16 rotation_x,
                                             s16 rotation_y) {
    // The target goes in first because the eye is then measured from it.
    camera->view.targetPosition = Vec3f{x, y, z};
    camera->view.eyePosition = CameraPolar(camera->view.targetPosition, rotation_x, rotation_y, distance);
}

void BattleScene_SetCameraAtFromPosition(CameraNode* camera, Vec3f from, s16 pitch, s16 yaw, f32 distance, f32 height) {
    camera->view.targetPosition = CameraPolar(from, pitch, yaw, distance);
    // Height is added after the polar step, so it is a plain vertical shift that does not depend
    // on the pitch.
    camera->view.targetPosition.y += height;
}

void BattleScene_SetCameraAtFromAnchor(ActiveVorplin* p, CameraNode* camera, Vec3f from, s16 pitch, s16 yaw,
                                       f32 distance, f32 height) {
    BattleScene_SetCameraAtFromPosition(camera, from, pitch, yaw, distance,
                                        height + ActiveVorplin_GetModelDimensions(p)->cameraYOffset);
}

void BattleScene_SetCameraEyeFromPosition(CameraNode* camera, Vec3f from, s16 pitch, s16 yaw, f32 distance,
                                          f32 height) {
    camera->view.eyePosition = CameraPolar(from, pitch, yaw, distance);
    camera->view.eyePosition.y += height;
}

void BattleScene_SetCameraEyeFromAt(CameraNode* camera, s16 pitch, s16 yaw, f32 distance, f32 height) {
    BattleScene_SetCameraEyeFromPosition(camera, camera->view.targetPosition, pitch, yaw, distance, height);
}

void BattleScene_SetCameraEyeAndStoreAngles(CameraNode* camera, Vec3f from, s16 pitch, s16 yaw, f32 distance,
                                            f32 height) {
    // Stores the angles so that BattleScene_ApproachCameraRotationY can carry on from this view.
    // The height is not stored, and that function measures from the target, not from the point
    // given here.
    BattleScene_SetCameraAnglesAndDistance(pitch, yaw, distance);
    BattleScene_SetCameraEyeFromPosition(camera, from, pitch, yaw, distance, height);
}

void BattleScene_SetCameraEyeAndStoreAnglesFromAt(CameraNode* camera, s16 pitch, s16 yaw, f32 distance, f32 height) {
    BattleScene_SetCameraAnglesAndDistance(pitch, yaw, distance);
    BattleScene_SetCameraEyeFromAt(camera, pitch, yaw, distance, height);
}

void BattleScene_SetCameraAnglesAndDistance(s16 pitch, s16 yaw, f32 distance) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->rotationX = pitch;
        gBattleSceneRecord.battleScene->rotationY = yaw;
        gBattleSceneRecord.battleScene->distance = distance;
    }
}

void BattleScene_ClampCameraEyeHeight(CameraNode* camera) {
    if (camera->view.eyePosition.y <= kCameraLowestEye) {
        camera->view.eyePosition.y = kCameraLowestEye;
    }
}

f32 BattleScene_ScaleCameraDistance(ActiveVorplin* p, f32 factor, f32 max) {
    // With a factor of 3.5 and a max of 300, a scaled radius of 40 gives 140, and one of 100 gives
    // 350, cut to 300.
    const f32 d = BattleScene_GetParticipantModelRadiusScaled(p) * factor;
    return d < max ? d : max;
}

void BattleScene_GetParticipantCameraAnchor(ActiveVorplin* p, Vec3f* out) {
    const s32 species = BattleAnim_GetOwnerSpecies(p);
    const s32 anchor = species == 82 || species == 95 ? 9 : 100;
    // The search writes to a local, so a failed one cannot disturb the caller's point. Callers
    // that want a fallback put it in the output before the call.
    Vec3f found{};
    if (GeoRender_FindAnchorPosition(&p->displayObject, anchor, &found) != nullptr) {
        *out = found;
    }
}

void BattleScene_CameraHelperNop(CameraNode* /*camera*/) {}

s32 BattleScene_IsCameraAngleSettled(s16 a, s16 b) {
    // The cast makes the difference wrap: from 65000 to 1000 is 1536, not -64000, and counts as
    // settled.
    const auto d = static_cast<s16>(b - a);
    return d >= -kCameraSettledWindow && d <= kCameraSettledWindow ? 1 : 0;
}

s32 BattleScene_ApproachCameraRotationY(CameraNode* camera, s16 step, s16 goal) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr) {
        return 0;
    }
    // A positive step lowers the yaw and a negative step raises it.
    s->rotationY = static_cast<s16>(s->rotationY - step);
    // How far past the goal the turn has come, in 16 bits: the window holds across 0 / 65535.
    const s32 past = static_cast<s16>(s->rotationY - goal);
    // Checked after the turn, so it looks for a yaw that has just crossed the goal. With step 100,
    // goal 1000 and yaw 1050, the turn gives 950, past is -50, and the yaw snaps to 1000.
    const bool within = step >= 0 ? (past > -step && past < 0) : (past > 0 && past < -step);
    if (within) {
        // The finishing call corrects only the stored yaw; the eye keeps the position from the
        // call before.
        s->rotationY = goal;
        return 1;
    }
    camera->view.eyePosition = CameraPolar(camera->view.targetPosition, s->rotationX, s->rotationY, s->distance);
    return 0;
}

s32 BattleScene_ApproachCameraRotationYNoEyeUpdate(CameraNode* /*camera*/, s16 step, s16 goal) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr) {
        return 0;
    }
    s->rotationY = static_cast<s16>(s->rotationY - step);
    const s32 past = static_cast<s16>(s->rotationY - goal);
    // Both ends count here: with step 100, a yaw of 1100 lands exactly on a goal of 1000 and
    // finishes. The eye is left to the caller.
    const bool within = step >= 0 ? (past >= -step && past <= 0) : (past >= 0 && past <= -step);
    if (within) {
        s->rotationY = goal;
        return 1;
    }
    return 0;
}

void BattleScene_SetCameraClipPlanes(CameraNode* camera_node, f32 near_plane, f32 far_plane) {
    camera_node->perspective.nearPlane = near_plane;
    camera_node->perspective.farPlane = far_plane;
}

void BattleScene_UpdateCameraClipPlanes(CameraNode* camera) {
    // The defaults go in before the scene test, so a camera without a scene still gets 20 and
    // 4000. The mode cases below then override them.
    BattleScene_SetCameraClipPlanes(camera, kCameraNear, kCameraFar);
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    const s32 mode = gBattleSceneRecord.battleScene->mode;
    if (mode == SCENE_MODE_INTRO || mode == SCENE_MODE_OPENING) {
        // Only the far plane moves in these modes; near stays at 20.
        camera->perspective.farPlane = kCameraFarOpen;
    } else if (mode == SCENE_MODE_DEMO_CHOOSE && sBattleCameraBattleMode == 5 &&
               gBattleSceneRecord.battleScene->phaseStep != 29) {
        BattleScene_SetCameraClipPlanes(camera, kCameraNearDemo, kCameraFarOpen);
    }
}

void BattleCamera_CaptureModelOrbit(ActiveVorplin* p, CameraNode* camera) {
    SwayState& sway = p->modelTransform;
    // The centre takes x and z from the focus offset as they are; only y is rebuilt below, from
    // the model's position less its ground height.
    sway.orbitCenter = sway.focusOffset;
    sway.orbitCenter.y =
        p->displayObject.position.y - ActiveVorplin_GetModelDimensions(p)->groundY + sway.focusOffset.y;
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->savedCameraAt = camera->view.targetPosition;
        gBattleSceneRecord.battleScene->savedCameraEye = camera->view.eyePosition;
    }
    // Measured from the centre to the camera's target, not to its eye, so the stored orbit later
    // gives back a target point. It is filled even without a scene, unlike the two saved points.
    BattleAnim_CalculateDistanceAngles(&sway.orbitCenter, &camera->view.targetPosition, &sway.orbitDistance,
                                       &sway.orbitRotationX, &sway.orbitRotationY);
}

void BattleScene_ClearCameraOffsetVectors(void) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->easeRates = Vec3f{0.0f, 0.0f, 0.0f};
        // FramingRampFraction adds its fixed step to the z of this vector, so clearing it makes
        // the next impact or orbit ease start from that step alone.
        gBattleSceneRecord.battleScene->easeRampRates = Vec3f{0.0f, 0.0f, 0.0f};
    }
}

void BattleScene_SetDamageShakeAmplitude(ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    // The roster still holds the HP from before the hit.
    const s32 lost = static_cast<s32>(ActiveVorplin_GetRosterCrin(p)->hp) - static_cast<s32>(p->state.runtime.hp);
    // Must run before the roster takes over the new HP; after that the difference is 0 and no
    // shake starts.
    f32 amplitude = static_cast<f32>(lost) * kShakePerHp;
    // The floor of 6 is kept from a hit that took nothing, which would otherwise shake too.
    if (amplitude != 0.0f) {
        amplitude = amplitude <= kShakeLeast ? kShakeLeast : (amplitude >= kShakeMost ? kShakeMost : amplitude);
    }
    gBattleSceneRecord.battleScene->shakeAmplitude = amplitude;
    gBattleSceneRecord.battleScene->shakeAngle = 0;
}

void BattleScene_ApplyCameraShake(CameraNode* camera) {
    BattleScene* s = gBattleSceneRecord.battleScene;
    if (s == nullptr) {
        return;
    }
    // Taken before the points move. Both then get the same shift, so the shake slides the view
    // without turning it.
    const u16 yaw = static_cast<u16>(CameraYaw(camera->view.eyePosition, camera->view.targetPosition));
    // A quarter turn per call makes the cosine run through about 0, -1, 0 and 1, so the camera
    // swings out on every second call, to alternate sides, while the amplitude decays.
    s->shakeAngle = static_cast<s16>(static_cast<u16>(s->shakeAngle) + kCameraQuarterTurn);
    BattleAnim_ApproachF(&s->shakeAmplitude, 0.0f, kShakeDecay);
    const f32 a = s->shakeAmplitude * GameMath::Cos(static_cast<u16>(s->shakeAngle));
    // A quarter turn from the viewing direction points sideways on the ground plane, so the shake
    // goes across the picture, with a third of it going up and down.
    const u16 across = static_cast<u16>(yaw + kCameraQuarterTurn);
    const f32 dx = a * GameMath::Sin(across);
    const f32 dz = a * GameMath::Cos(across);
    for (Vec3f* point : {&camera->view.eyePosition, &camera->view.targetPosition}) {
        point->y += a / 3.0f;
        point->x += dx;
        point->z += dz;
    }
}

void BattleScene_ResetCameraShake(CameraNode* /*camera*/) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        // Despite the name this arms a new shake of amplitude 30 rather than stopping one.
        gBattleSceneRecord.battleScene->shakeAmplitude = 30.0f;
        gBattleSceneRecord.battleScene->shakeAngle = 0;
    }
}

u16 BattleScene_IsParticipantInViewWedge(ActiveVorplin* owner, CameraNode* camera, ActiveVorplin* subject,
                                         s16 half_angle, f32 length) {
    const u16 half = static_cast<u16>(Port_WidenViewAngle(half_angle));
    const Vec3f eye = camera->view.eyePosition;
    // The yaw runs from target to eye, and the half turn reverses it, so this holds the viewing
    // direction in spite of its name.
    const u16 back = static_cast<u16>(CameraYaw(camera->view.targetPosition, eye) + kCameraHalfTurn);
    // The apex lies 30 units ahead of the eye along the view, so a participant right at the eye is
    // outside the triangle.
    const f32 ax = eye.x + kWedgeApexStep * GameMath::Sin(back);
    const f32 az = eye.z + kWedgeApexStep * GameMath::Cos(back);
    const auto left = static_cast<u16>(back - half);
    const auto right = static_cast<u16>(back + half);
    // The length is that of the slanted sides. The far edge crosses the view line at length times
    // the cosine of the half angle, so 1000 at 45 degrees reaches about 707 straight ahead.
    const f32 bx = ax + length * GameMath::Sin(left);
    const f32 bz = az + length * GameMath::Cos(left);
    const f32 cx = ax + length * GameMath::Sin(right);
    const f32 cz = az + length * GameMath::Cos(right);
    const Vec3f at = subject->displayObject.position;
    const f32 e0 = CameraCross(ax, az, bx, bz, at.x, at.z);
    const f32 e1 = CameraCross(bx, bz, cx, cz, at.x, at.z);
    const f32 e2 = CameraCross(cx, cz, ax, az, at.x, at.z);
    // A point is inside when it lies on the same side of all three edges. Both signs are accepted,
    // so the winding of the corners does not matter.
    const bool inside = (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
    if (!inside) {
        return 0;
    }
    const s32 mode = gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->mode : 0;
    if (mode == SCENE_MODE_TURN || mode == SCENE_MODE_ATTRACT_TURN) {
        Vec3f anchor{};
        BattleScene_GetParticipantCameraAnchor(owner, &anchor);
        // Only x and z of the anchor are used; the height comes from the subject. Without an
        // anchor, x and z stay 0.
        anchor.y = BattleScene_GetParticipantHeight(subject);
        const f32 reach = kInsideModelFactor * BattleScene_GetParticipantModelRadiusScaled(owner);
        if (BattleAnim_Vec3fDistance(eye, anchor) < reach) {
            return 0; // the camera is inside the model
        }
    }
    return 1;
}

void BattleScene_UpdateParticipantsInView(CameraNode* camera) {
    // Leaving early keeps the bits as they were last set, so a hidden participant stays hidden
    // through these modes.
    if (gBattleSceneRecord.battleScene == nullptr || CameraKeepsVisibility(gBattleSceneRecord.battleScene->mode)) {
        return;
    }
    for (ActiveVorplin* p : gBattleParticipants.activeVorplin) {
        if (p == nullptr) {
            continue;
        }
        const s32 side = BattleScene_GetParticipantSideIndex(p);
        // The participant is both owner and subject. Its cameraClipMask is passed as the half
        // angle of the wedge, not used as a bit mask.
        const u16 seen = BattleScene_IsParticipantInViewWedge(p, camera, p, p->state.cameraClipMask,
                                                              sBattleCameraWedgeLengths[side]);
        // Replaces bit 0 alone: flags of 7 become 6 when the participant is out of view, and the
        // other bits survive.
        p->displayObject.node.flags = static_cast<u8>((p->displayObject.node.flags & ~1u) | (seen & 1u));
    }
}

} // extern "C"
