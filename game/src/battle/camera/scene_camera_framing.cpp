/*
 * Places the battle camera around one participant, either at once or by easing it over many calls.
 * The fixed shots read the participant's aim point, size and facing and set target and eye from
 * these. The following functions aim at the orbit stored in the participant, so
 * BattleCamera_CaptureModelOrbit has to run before them. The glides move the eye in angles and
 * distance rather than in a straight line, and the impact and orbit shots need their start
 * function before the step function. Working distances are kept in gBattleCameraFraming, and
 * several easing factors stay zero until the loader at the end reads them.
 */
#include "game/battle/camera/scene_camera_framing.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/participants.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"

#include <bit>

// Zero until BattleCameraData::Load fills them. With a zero height factor the low shot, for one,
// keeps the eye height of the high shot it is built from.
BattleCameraFramingFactors sBattleCameraFramingFactors = {};
BattleCameraFramingState gBattleCameraFraming;
// The bool exists so that the registration runs during static initialisation. It must stay below
// gBattleCameraFraming, since objects in one source file are initialised in the order they are
// written.
[[maybe_unused]] const bool kBattleCameraFramingRegistered =
    Lumo::StateRecords::Register("battle camera framing", gBattleCameraFraming);

namespace {

constexpr f32 kFramingLowestEye = 15.0f;
constexpr f32 kFramingLowestClampedTarget = 20.0f;
// In 65536 units a turn, the three turns are close to 70, 30 and 20 degrees.
constexpr s16 kFramingCloseTurn = 12743;
constexpr s16 kFramingHighTurn = 5461;
constexpr s16 kFramingAboveTurn = 3640;
constexpr s16 kFramingZoomPitch = 3640;
constexpr s16 kFramingZoomPitchStep = 91;
constexpr f32 kFramingImpactStep = 0.45f;
constexpr f32 kFramingImpactMost = 2.8f;
constexpr f32 kFramingOrbitStep = 0.35f;
constexpr f32 kFramingOrbitMost = 2.5f;
constexpr f32 kFramingFollowReach = 5.0f;
constexpr s32 kFramingSpeciesHoverModel = 95;
constexpr s32 kFramingSpeciesLongModel = 101;

f32 FramingMin(f32 a, f32 cap) {
    return a < cap ? a : cap;
}

Vec3f FramingPolar(Vec3f from, s16 pitch, s16 yaw, f32 distance) {
    Vec3f out{};
    Camera_ComputeEyeFromAngles(&from, &out, distance, pitch, yaw);
    return out;
}

// What every framing reads of the participant; the aim point is kept in the scene record.
struct FramingSubject {
    Vec3f aim;
    f32 radius;
    f32 height;
    // The species' camera offset, added on top of the aim point for the target; it is separate
    // from the participant's height above.
    f32 targetHeight;
    s16 facing;
    // Multiplies the turn of the eye, so opposite signs put the eye on opposite sides.
    s32 direction;
};

FramingSubject FramingRead(ActiveVorplin* p) {
    FramingSubject s{};
    BattleScene_GetParticipantAimPoint(p, &s.aim);
    s.radius = BattleScene_GetParticipantModelRadiusScaled(p);
    s.height = BattleScene_GetParticipantHeight(p);
    s.targetHeight = ActiveVorplin_GetModelDimensions(p)->cameraYOffset;
    s.facing = BattleScene_GetParticipantFacingAngle(p);
    s.direction = p->facingDirection;
    // This makes the read also a write: each framing that calls it moves the scene's anchor
    // position. Without a scene the subject is still complete and the shot is placed as usual.
    if (gBattleSceneRecord.battleScene != nullptr) {
        gBattleSceneRecord.battleScene->anchorPosition = s.aim;
    }
    return s;
}

Vec3f FramingRaisedAim(const FramingSubject& s) {
    return Vec3f{s.aim.x, s.aim.y + s.targetHeight, s.aim.z};
}

void FramingAtLeast(f32& y, f32 least) {
    if (y < least) {
        y = least;
    }
}

// The close presets: target toward the facing, eye turned away from it by `turn` per facing direction.
void FramingClose(CameraNode* camera, const FramingSubject& s, f32 targetReach, s16 turn) {
    // Both distances are measured from the aim point. A radius of 40 in the plain close shot gives
    // 40 and 200, while a radius of 120 meets both caps, 100 and 300.
    const f32 targetDistance = FramingMin(targetReach, 100.0f);
    const f32 eyeDistance = FramingMin(5.0f * s.radius, 300.0f);
    camera->view.targetPosition = FramingPolar(s.aim, 0, s.facing, targetDistance);
    // Only the target is raised; the eye stays level with the aim point unless the caller lifts
    // it.
    camera->view.targetPosition.y += s.targetHeight;
    // The cast wraps the sum back into 16 bits, so a turn across 0 is fine: facing 0 with
    // direction 1 and the close turn gives -12743.
    camera->view.eyePosition = FramingPolar(s.aim, 0, static_cast<s16>(s.facing - s.direction * turn), eyeDistance);
    gBattleCameraFraming.cameraDistTarget = targetDistance;
    gBattleCameraFraming.cameraDistAux = eyeDistance;
}

void FramingFront(CameraNode* camera, const FramingSubject& s) {
    // The cap takes over from a radius of about 86, since 3.5 x 86 is 301.
    gBattleCameraFraming.cameraDistTarget = FramingMin(3.5f * s.radius, 300.0f);
    camera->view.targetPosition = FramingRaisedAim(s);
    camera->view.eyePosition = FramingPolar(s.aim, 0, s.facing, gBattleCameraFraming.cameraDistTarget);
}

void FramingHigh(CameraNode* camera, const FramingSubject& s) {
    gBattleCameraFraming.cameraDistTarget = FramingMin(5.0f * s.radius, 400.0f);
    camera->view.targetPosition = FramingRaisedAim(s);
    // The yaw is built from the direction alone and the facing is not added, so the eye stands
    // about 20 degrees off a fixed axis however the participant is turned.
    camera->view.eyePosition = FramingPolar(s.aim, 0, static_cast<s16>(s.direction * kFramingAboveTurn),
                                            gBattleCameraFraming.cameraDistTarget);
}

void FramingMoveToward(Vec3f& v, const Vec3f& goal, f32 fraction) {
    BattleAnim_ApproachF(&v.x, goal.x, fraction);
    BattleAnim_ApproachF(&v.y, goal.y, fraction);
    BattleAnim_ApproachF(&v.z, goal.z, fraction);
}

// G: the participant's orbit point about its camera anchor.
Vec3f FramingOrbitPoint(ActiveVorplin* p) {
    // The position serves as fallback, because the anchor lookup leaves its output alone when the
    // model has no such anchor.
    Vec3f anchor = p->displayObject.position;
    BattleScene_GetParticipantCameraAnchor(p, &anchor);
    const SwayState& sway = p->modelTransform;
    // The orbit was captured toward the camera's target, so this is where the target belongs now,
    // not the eye: same distance and angles, moved along with the participant.
    return FramingPolar(anchor, sway.orbitRotationX, sway.orbitRotationY, sway.orbitDistance);
}

// G once the participant has moved at least `threshold` from its orbit centre, else the saved target.
void FramingEaseTarget(CameraNode* camera, ActiveVorplin* p, f32 threshold, f32 fraction) {
    Vec3f anchor = p->displayObject.position;
    BattleScene_GetParticipantCameraAnchor(p, &anchor);
    // Below the threshold the goal is the fixed saved target, so small movements of the model do
    // not drag the view. With a threshold of 60, a distance of 59 keeps the saved target and 60
    // switches to the orbit point.
    const bool moved = BattleAnim_Vec3fDistance(anchor, p->modelTransform.orbitCenter) >= threshold;
    Vec3f goal = FramingOrbitPoint(p);
    // Without a scene there is no saved target, and the orbit point is used at any distance.
    if (!moved && gBattleSceneRecord.battleScene != nullptr) {
        goal = gBattleSceneRecord.battleScene->savedCameraAt;
    }
    FramingMoveToward(camera->view.targetPosition, goal, fraction);
}

// A direction in the form FramingPolar takes back, so a view can be taken apart, eased and put
// together again.
struct FramingAngles {
    f32 distance;
    s16 pitch;
    s16 yaw;
};

FramingAngles FramingBetween(Vec3f from, Vec3f to) {
    FramingAngles a{};
    BattleAnim_CalculateDistanceAngles(&from, &to, &a.distance, &a.pitch, &a.yaw);
    return a;
}

struct FramingGlide {
    bool easeFirst; // the reacting glide eases the target toward the participant first
    bool fromAim;   // the goal is built on the aim point (else the standing spot) with its own target
    // Both steps are per call in 65536 units a turn. A yaw step of 273 is about 1.5 degrees, so a
    // quarter turn takes about 60 calls.
    s16 yawStep;
    s16 pitchStep;
    f32 targetShare; // of the way from the old target to the new one
};

s32 FramingGlideToFront(CameraNode* camera, ActiveVorplin* p, const FramingGlide& g) {
    // Runs before the old target is read, so the glide below starts from the eased target. Species
    // 95 skips it and its target stays put.
    if (g.easeFirst && BattleAnim_GetOwnerSpecies(p) != kFramingSpeciesHoverModel) {
        BattleScene_EaseCameraTargetToParticipantWide(camera, p);
    }
    const Vec3f oldTarget = camera->view.targetPosition;
    const Vec3f oldEye = camera->view.eyePosition;
    const FramingSubject s = FramingRead(p);
    gBattleCameraFraming.cameraDistTarget = FramingMin(3.5f * s.radius, 300.0f);
    Vec3f base = s.aim;
    // Without the aim point the new target equals the old one, and the share step further down
    // then leaves the target where it is.
    Vec3f newTarget = oldTarget;
    if (g.fromAim) {
        newTarget = FramingRaisedAim(s);
    } else {
        BattleScene_GetParticipantScreenAimPoint(p, &base);
    }
    const Vec3f goalEye = FramingPolar(base, 0, s.facing, gBattleCameraFraming.cameraDistTarget);
    // The goal is turned into angles as seen from the new target, so that it can be compared with
    // the present view part by part.
    const FramingAngles goal = FramingBetween(newTarget, goalEye);
    gBattleCameraFraming.cameraDistAux = goal.distance;
    FramingAngles now = FramingBetween(oldTarget, oldEye);
    // The field changes meaning here: up to now it held the goal distance from the participant,
    // and from here on it holds the present distance being eased. The goal distance stays in
    // cameraDistAux.
    gBattleCameraFraming.cameraDistTarget = now.distance;
    BattleAnim_ApproachF(&gBattleCameraFraming.cameraDistTarget, goal.distance, 0.05f);
    // Easing yaw and pitch instead of the eye's position swings the camera around the participant;
    // a straight line between opposite sides would pass through it.
    BattleAnim_StepToS16(&now.yaw, goal.yaw, g.yawStep);
    BattleAnim_StepToS16(&now.pitch, goal.pitch, g.pitchStep);
    Vec3f target = oldTarget;
    FramingMoveToward(target, newTarget, g.targetShare);
    camera->view.targetPosition = target;
    // The eye is rebuilt from the moved target, so a shift of the target carries the eye along
    // with it.
    camera->view.eyePosition = FramingPolar(target, now.pitch, now.yaw, gBattleCameraFraming.cameraDistTarget);
    // Reports only that both angles have arrived. Distance and target may still be on their way
    // when this answers 1.
    return now.pitch == goal.pitch && now.yaw == goal.yaw ? 1 : 0;
}

// The step of the impact and orbit shots: the ramp plus a fixed step, capped.
f32 FramingRampFraction(f32 step, f32 most) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return step;
    }
    // With a step of 0.45 and a cap of 2.8, a ramp of 0 gives 0.45 and a ramp of 2.5 gives 2.8.
    // The ramp itself is only read here, so the result does not grow by calling this again.
    gBattleSceneRecord.battleScene->easeRates.z =
        FramingMin(gBattleSceneRecord.battleScene->easeRampRates.z + step, most);
    return gBattleSceneRecord.battleScene->easeRates.z;
}

void FramingPlaceOrbit(CameraNode* camera, const FramingSubject& s, s16 rotation_x, f32 distance) {
    // The target comes first, since the eye is measured from the raised point and not from the aim
    // point.
    camera->view.targetPosition = FramingRaisedAim(s);
    camera->view.eyePosition = FramingPolar(camera->view.targetPosition, rotation_x, s.facing, distance);
}

} // namespace

extern "C" {

void BattleScene_SetCameraPresetClose(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    FramingClose(camera, s, s.radius, kFramingCloseTurn);
}

void BattleScene_SetCameraPresetHighClose(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    // Compared with the plain close shot, the target reaches a fifth further, the eye turns about
    // 30 degrees instead of 70, and it is lifted by two heights below.
    FramingClose(camera, s, 1.2f * s.radius, kFramingHighTurn);
    camera->view.eyePosition.y += 2.0f * s.height;
}

void BattleScene_SetCameraPresetLowClose(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_SetCameraPresetHighClose(camera, p);
    // Starts from the high shot, whose eye is two heights up. A factor of 2 would bring it back
    // level with the aim point, and a larger one takes it below, down to the floor of 15.
    camera->view.eyePosition.y -= BattleScene_GetParticipantHeight(p) * sBattleCameraFramingFactors.lowShotHeightFactor;
    FramingAtLeast(camera->view.eyePosition.y, kFramingLowestEye);
}

void BattleScene_CameraShotTargetClose(CameraNode* camera, ActiveVorplin* p) {
    FramingFront(camera, FramingRead(p));
}

// Gives the same picture as BattleScene_CameraShotTargetClose, as does the Alt function below; a
// change in FramingFront reaches all three.
void BattleScene_FrameParticipantFront(CameraNode* camera, ActiveVorplin* p) {
    FramingFront(camera, FramingRead(p));
}

void BattleScene_FrameParticipantFrontAlt(CameraNode* camera, ActiveVorplin* p) {
    FramingFront(camera, FramingRead(p));
}

void BattleScene_FrameParticipantFrontWide(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    gBattleCameraFraming.cameraDistTarget = FramingMin(3.5f * s.radius, 300.0f);
    // With a distance of 0 the target falls on the aim point, and the call adds the species'
    // camera offset. The result matches FramingFront in spite of the name.
    BattleScene_SetCameraAtFromAnchor(p, camera, s.aim, 0, 0, 0.0f, 0.0f);
    BattleScene_SetCameraEyeFromPosition(camera, s.aim, 0, s.facing, gBattleCameraFraming.cameraDistTarget, 0.0f);
}

void BattleScene_CameraShotTargetHigh(CameraNode* camera, ActiveVorplin* p) {
    FramingHigh(camera, FramingRead(p));
}

void BattleScene_FrameParticipantFromAbove(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    FramingHigh(camera, s);
    camera->view.eyePosition.y += 2.0f * s.height;
}

void BattleScene_FrameParticipantFromBelow(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    FramingHigh(camera, s);
    camera->view.eyePosition.y -= s.height * sBattleCameraFramingFactors.fromBelowHeightFactor;
    FramingAtLeast(camera->view.eyePosition.y, kFramingLowestEye);
}

void BattleScene_FrameParticipantFromBelowClamped(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_FrameParticipantFromBelow(camera, p);
    // When both floors apply, the target at 20 stays above the eye at 15, so the camera looks
    // slightly upward.
    FramingAtLeast(camera->view.targetPosition.y, kFramingLowestClampedTarget);
}

void BattleScene_SetCameraOwnerWideShot(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    camera->view.targetPosition = FramingRaisedAim(s);
    // Measured from the raised target, so eye and target are level. The cap of 300 applies from a
    // radius of 37.5, and the distance is not kept in gBattleCameraFraming.
    camera->view.eyePosition =
        FramingPolar(camera->view.targetPosition, 0, s.facing, FramingMin(8.0f * s.radius, 300.0f));
}

// This and the seven wrappers after it pass their arguments on unchanged, so a change to a shot
// shows under both names.
void BattleScene_SetCameraPresetCloseThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_SetCameraPresetClose(camera, p);
}

void BattleScene_SetCameraPresetHighCloseThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_SetCameraPresetHighClose(camera, p);
}

void BattleScene_SetCameraPresetLowCloseThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_SetCameraPresetLowClose(camera, p);
}

void BattleScene_CameraShotTargetCloseThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_CameraShotTargetClose(camera, p);
}

void BattleScene_FrameParticipantFrontThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_FrameParticipantFront(camera, p);
}

void BattleScene_CameraShotTargetHighThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_CameraShotTargetHigh(camera, p);
}

void BattleScene_FrameParticipantFromAboveThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_FrameParticipantFromAbove(camera, p);
}

void BattleScene_FrameParticipantFrontAltThunk(CameraNode* camera, ActiveVorplin* p) {
    BattleScene_FrameParticipantFrontAlt(camera, p);
}

// Takes the participant before the camera, the other way round from the shots it calls. Shot 0 and
// unknown numbers fall back to the plain close shot, and 3 and 4 give the same view.
void BattleCamera_PlayShot(ActiveVorplin* p, CameraNode* camera, s32 shot) {
    switch (shot) {
    case 1:
        BattleScene_SetCameraPresetHighClose(camera, p);
        break;
    case 2:
        BattleScene_SetCameraPresetLowClose(camera, p);
        break;
    case 3:
        BattleScene_CameraShotTargetClose(camera, p);
        break;
    case 4:
        BattleScene_FrameParticipantFront(camera, p);
        break;
    default:
        BattleScene_SetCameraPresetClose(camera, p);
        break;
    }
}

void BattleScene_ApproachCameraTarget(CameraNode* camera, ActiveVorplin* p) {
    // Follows the orbit point at any distance, without the threshold of the other target eases.
    // The eye does not move, so the camera pans.
    FramingMoveToward(camera->view.targetPosition, FramingOrbitPoint(p), 0.1f);
}

void BattleScene_FollowParticipantOrbit(CameraNode* camera, ActiveVorplin* p) {
    const Vec3f goal = FramingOrbitPoint(p);
    // A dead zone: within 5 units of the goal the target rests. The distance ease below runs
    // either way.
    if (BattleAnim_Vec3fDistance(camera->view.targetPosition, goal) >= kFramingFollowReach) {
        FramingMoveToward(camera->view.targetPosition, goal, 0.05f);
    }
    BattleScene_EaseSideOnCameraDistance(camera, p);
}

void BattleScene_EaseSideOnCameraDistance(CameraNode* camera, ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    const FramingAngles saved =
        FramingBetween(gBattleSceneRecord.battleScene->savedCameraEye, gBattleSceneRecord.battleScene->savedCameraAt);
    // Read as unsigned so that the second window can be tested: a yaw of 49152 would be -16384 in
    // the signed field.
    const auto yaw = static_cast<u16>(saved.yaw);
    // The windows lie at a quarter and three quarters of a turn, mirror images about one degree
    // wide, so this holds only when the saved view looked almost straight along the x axis.
    const bool sideOn = (yaw >= 16380 && yaw <= 16561) || (yaw >= 48975 && yaw <= 49156);
    if (!sideOn) {
        return;
    }
    FramingAngles now = FramingBetween(camera->view.targetPosition, camera->view.eyePosition);
    if (BattleAnim_GetOwnerSpecies(p) == kFramingSpeciesLongModel) {
        // This species gets its distance at once instead of easing: a saved 200 becomes 300.
        now.distance = 1.5f * saved.distance;
    } else {
        BattleAnim_ApproachF(&now.distance, saved.distance, 0.5f);
    }
    // Only the distance follows the saved view; pitch and yaw are those of the present camera,
    // measured from target to eye.
    camera->view.eyePosition = FramingPolar(camera->view.targetPosition, now.pitch, now.yaw, now.distance);
}

void BattleScene_EaseCameraTargetToParticipant(CameraNode* camera, ActiveVorplin* p) {
    FramingEaseTarget(camera, p, ActiveVorplin_GetModelDimensions(p)->height,
                      sBattleCameraFramingFactors.targetFraction);
}

void BattleScene_EaseCameraTargetUnlessTransformed(CameraNode* camera, ActiveVorplin* p) {
    // With these two transform ids the target stays exactly where it is.
    if (p->modelTransformId == 4 || p->modelTransformId == 6) {
        return;
    }
    FramingEaseTarget(camera, p, ActiveVorplin_GetModelDimensions(p)->height,
                      sBattleCameraFramingFactors.untransformedFraction);
}

void BattleScene_EaseCameraTargetToParticipantWide(CameraNode* camera, ActiveVorplin* p) {
    FramingEaseTarget(camera, p,
                      ActiveVorplin_GetModelDimensions(p)->height * sBattleCameraFramingFactors.wideThreshold,
                      sBattleCameraFramingFactors.wideFraction);
}

void BattleScene_EaseCameraTargetFromSavedEye(CameraNode* camera, ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene != nullptr) {
        // Putting the eye back on each call pins it to the captured spot, so only the target moves
        // and the camera turns in place.
        camera->view.eyePosition = gBattleSceneRecord.battleScene->savedCameraEye;
    }
    FramingEaseTarget(camera, p,
                      ActiveVorplin_GetModelDimensions(p)->height * sBattleCameraFramingFactors.savedEyeThreshold,
                      sBattleCameraFramingFactors.savedEyeFraction);
}

void BattleScene_EaseCameraTargetHeight(CameraNode* camera, ActiveVorplin* p) {
    // Eases the height alone; x and z of the target are left as they are.
    BattleAnim_ApproachF(&camera->view.targetPosition.y, FramingOrbitPoint(p).y,
                         sBattleCameraFramingFactors.heightFraction);
    FramingAtLeast(camera->view.targetPosition.y, kFramingLowestEye);
}

void BattleScene_ApproachCameraZoom(CameraNode* camera, ActiveVorplin* p) {
    gBattleCameraFraming.cameraDistTarget = FramingMin(8.0f * BattleScene_GetParticipantModelRadiusScaled(p), 500.0f);
    FramingAngles now = FramingBetween(camera->view.targetPosition, camera->view.eyePosition);
    gBattleCameraFraming.cameraDistAux = now.distance;
    BattleAnim_ApproachF(&gBattleCameraFraming.cameraDistAux, gBattleCameraFraming.cameraDistTarget, 0.03f);
    // From a level view the pitch needs 40 calls, as 40 x 91 is 3640. The yaw and the target are
    // not touched, so the camera rises and pulls in or out on the spot.
    BattleAnim_StepToS16(&now.pitch, kFramingZoomPitch, kFramingZoomPitchStep);
    camera->view.eyePosition =
        FramingPolar(camera->view.targetPosition, now.pitch, now.yaw, gBattleCameraFraming.cameraDistAux);
}

s32 BattleScene_FrameReactingParticipant(CameraNode* camera, ActiveVorplin* p) {
    // Passes on the glide's answer, 1 once the angles have arrived. The target moves only through
    // the ease at the start of the glide.
    return FramingGlideToFront(camera, p, {true, false, 273, 91, 0.01f});
}

void BattleScene_EaseCameraToFrontView(CameraNode* camera, ActiveVorplin* p, f32 /*unused*/) {
    // Drops the glide's answer, so a caller has to time the move in some other way.
    FramingGlideToFront(camera, p, {false, true, 264, 182, 1.0f / 6.0f});
}

void BattleScene_RecenterCameraOnOwner(CameraNode* camera, ActiveVorplin* p) {
    // Differs from the front view ease only in the target's share, an eighth instead of a sixth,
    // so the target comes in more slowly.
    FramingGlideToFront(camera, p, {false, true, 264, 182, 1.0f / 8.0f});
}

void BattleScene_EaseCameraToRecoilFraming(CameraNode* camera, ActiveVorplin* p) {
    const FramingSubject s = FramingRead(p);
    const Vec3f goalEye = FramingPolar(s.aim, 0, s.facing, FramingMin(3.5f * s.radius, 300.0f));
    // The target jumps to the participant at once and only the eye is eased. Goal and present view
    // are both measured from this new target, so their angles can be compared directly.
    camera->view.targetPosition = FramingRaisedAim(s);
    const FramingAngles goal = FramingBetween(camera->view.targetPosition, goalEye);
    FramingAngles now = FramingBetween(camera->view.targetPosition, camera->view.eyePosition);
    BattleAnim_ApproachF(&now.distance, goal.distance, 0.5f);
    BattleAnim_StepToS16(&now.yaw, goal.yaw, 264);
    BattleAnim_StepToS16(&now.pitch, goal.pitch, 182);
    camera->view.eyePosition = FramingPolar(camera->view.targetPosition, now.pitch, now.yaw, now.distance);
}

void BattleScene_FrameParticipantImpact(CameraNode* camera, ActiveVorplin* p, f32 eye_height) {
    const FramingSubject s = FramingRead(p);
    const f32 targetDistance = FramingMin(3.5f * s.radius, 200.0f);
    if (gBattleSceneRecord.battleScene != nullptr) {
        // Start value for BattleScene_StepImpactFraming, which shrinks it to 0. For a radius of 40
        // it is 140, with the eye 200 away.
        gBattleSceneRecord.battleScene->orbitDistance = targetDistance;
    }
    gBattleCameraFraming.cameraDistTarget = targetDistance;
    gBattleCameraFraming.cameraDistAux = FramingMin(5.0f * s.radius, 400.0f);
    camera->view.targetPosition = FramingPolar(s.aim, 0, s.facing, targetDistance);
    camera->view.targetPosition.y += s.targetHeight;
    camera->view.eyePosition =
        FramingPolar(s.aim, 0, static_cast<s16>(s.direction * kFramingHighTurn), gBattleCameraFraming.cameraDistAux);
    camera->view.eyePosition.y += eye_height;
    FramingAtLeast(camera->view.eyePosition.y, kFramingLowestEye);
}

void BattleScene_StepImpactFraming(CameraNode* camera, ActiveVorplin* p, f32 eye_height) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    const FramingSubject s = FramingRead(p);
    const f32 fraction = FramingRampFraction(kFramingImpactStep, kFramingImpactMost);
    // As this nears 0 the target slides from in front of the participant back to the raised aim
    // point. It has to have been set by BattleScene_FrameParticipantImpact first.
    BattleAnim_ApproachF(&gBattleSceneRecord.battleScene->orbitDistance, 0.0f, fraction);
    gBattleCameraFraming.cameraDistTarget = FramingMin(5.0f * s.radius, 400.0f);
    BattleScene_SetCameraAtFromAnchor(p, camera, s.aim, 0, s.facing, gBattleSceneRecord.battleScene->orbitDistance,
                                      0.0f);
    // Places the eye by the same rule as the start shot, so a caller should pass the same eye
    // height to avoid a jump.
    BattleScene_SetCameraEyeFromPosition(camera, s.aim, 0, static_cast<s16>(s.direction * kFramingHighTurn),
                                         gBattleCameraFraming.cameraDistTarget, eye_height);
    FramingAtLeast(camera->view.eyePosition.y, kFramingLowestEye);
}

void BattleScene_StartOrbitFraming(CameraNode* camera, ActiveVorplin* p, s16 rotation_x, f32 zoom_scale, f32 zoom_min,
                                   f32 distance_scale, f32 distance_min) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    const FramingSubject s = FramingRead(p);
    // The zoom_min and distance_min arguments act as upper limits in units of 50. With a radius of
    // 40, a scale of 5 and a limit of 3, the result is 150, not 200.
    gBattleSceneRecord.battleScene->orbitDistance = FramingMin(s.radius * zoom_scale, 50.0f * zoom_min);
    // The goal shares its field with BattleScene_SetCameraAnglesAndDistance, so storing angles
    // between start and step replaces it.
    gBattleSceneRecord.battleScene->distance = FramingMin(s.radius * distance_scale, 50.0f * distance_min);
    FramingPlaceOrbit(camera, s, rotation_x, gBattleSceneRecord.battleScene->orbitDistance);
}

void BattleScene_StepOrbitFraming(CameraNode* camera, ActiveVorplin* p, s16 rotation_x) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    const FramingSubject s = FramingRead(p);
    const f32 fraction = FramingRampFraction(kFramingOrbitStep, kFramingOrbitMost);
    // Moves from the start distance toward the goal that BattleScene_StartOrbitFraming stored, in
    // or out, whichever is larger.
    BattleAnim_ApproachF(&gBattleSceneRecord.battleScene->orbitDistance, gBattleSceneRecord.battleScene->distance,
                         fraction);
    FramingPlaceOrbit(camera, s, rotation_x, gBattleSceneRecord.battleScene->orbitDistance);
}

} // extern "C"

namespace {

// One constant's word, or 0 (counted as missing) when its bytes are not there.
u32 FramingConstantWord(u32 addr, BattleFragmentBytes::Reader read, s32& missing) {
    const u8* bytes = read(addr, 4);
    if (bytes == nullptr) {
        missing++;
        return 0;
    }
    // The word is stored high byte first: the bytes 3F 00 00 00 give 0x3F000000, which as a float
    // is 0.5.
    return Lumo::LoadBe32(bytes);
}

void FramingLoadF32(f32& out, u32 addr, BattleFragmentBytes::Reader read, s32& missing) {
    // Address 0 means there is no such constant: the old value stays and nothing is counted. An
    // address that cannot be read does overwrite the value, with 0.
    if (addr != 0) {
        out = std::bit_cast<f32>(FramingConstantWord(addr, read, missing));
    }
}

} // namespace

s32 BattleCameraData::Load(const BattleCameraConstantAddresses& addrs, BattleFragmentBytes::Reader read) {
    s32 missing = 0;
    // The order here must match that of addrs.framingFactors. If the count constant grows without
    // a new entry, the last pointers are null and the loop writes through them.
    f32* const factors[BATTLE_CAMERA_FRAMING_FACTORS] = {
        &sBattleCameraFramingFactors.targetFraction,       &sBattleCameraFramingFactors.untransformedFraction,
        &sBattleCameraFramingFactors.wideThreshold,        &sBattleCameraFramingFactors.wideFraction,
        &sBattleCameraFramingFactors.savedEyeThreshold,    &sBattleCameraFramingFactors.savedEyeFraction,
        &sBattleCameraFramingFactors.heightFraction,       &sBattleCameraFramingFactors.lowShotHeightFactor,
        &sBattleCameraFramingFactors.fromBelowHeightFactor};
    for (s32 i = 0; i < BATTLE_CAMERA_FRAMING_FACTORS; i++) {
        FramingLoadF32(*factors[i], addrs.framingFactors[i], read, missing);
    }
    for (s32 side = 0; side < BATTLE_SIDES; side++) {
        FramingLoadF32(sBattleCameraWedgeLengths[side], addrs.wedgeLengths[side], read, missing);
    }
    if (addrs.battleMode != 0) {
        // Kept as an integer, so it does not go through the float conversion.
        sBattleCameraBattleMode = static_cast<s32>(FramingConstantWord(addrs.battleMode, read, missing));
    }
    // 0 means that every address given could be read; addresses of 0 do not show up in the count.
    return missing;
}

namespace BattleCameraFraming {

void Reset() {
    // Clears only the working distances. The loaded factors, the wedge lengths and the scene
    // record keep their values.
    gBattleCameraFraming = {};
}

} // namespace BattleCameraFraming
