/*
 * Plays spline camera paths around a battle participant. A start call reads a record of points
 * from ROM into sCameraPaths, raises them to the participant's height, resets the spline counters
 * in the scene record and puts the eye at the first point. Each step call then eases the camera
 * target and blends four neighbouring points into the eye, returning 0 while the path runs and 1
 * once too few points remain. A start must come before the steps, because they take both points
 * and progress from this shared state.
 */
#include "game/battle/camera/camera_paths.h"

#include "game/battle/anim/anim_math.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/demo_state.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/math/math_compare.h"
#include "game/runtime/dma.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/game_hooks.h"

#include <bit>
#include <cmath>
#include <cstring>

// Offsets into the species segment, indexed by model number minus one; only their low 24 bits are
// used.
u32 sSpeciesCameraPathsA[CAMERA_PATH_COUNT_A] = {};
u32 sSpeciesCameraPathsB[CAMERA_PATH_COUNT_B] = {};
u32 sDemoCameraPath[1] = {};
// Share of the remaining gap the target closes per step: entry 0 for the saved-eye easing, entry 1
// for the demo easing. At 0 the target stays put.
f32 sCameraPathTargetEaseFactors[2] = {};

namespace {

// Each step advances t by 1/25 = 0.04, so a segment lasts about 25 steps.
constexpr s8 kCameraPathSpeciesSegmentFrames = 25;
// Models whose camera anchor moves too much for the target to follow it.
constexpr s32 kCameraPathSteadyModelA = 82;
constexpr s32 kCameraPathSteadyModelB = 95;

// The path being played: the record as the DMA read it and its points as host floats, raised to the participant.
struct CameraPathsState {
    // The DMA reads whole 16-byte pieces, so the buffer takes the rounded length.
    alignas(16) u8 cameraPathRecord[(CAMERA_PATH_BYTES + 15) & ~15] = {};
    Vec3f cameraPathPoints[CAMERA_PATH_POINTS] = {};
    bool operator==(const CameraPathsState&) const = default;
};
CameraPathsState sCameraPaths;
[[maybe_unused]] const bool kCameraPathsRegistered = Lumo::StateRecords::Register("battle camera paths", sCameraPaths);

// Makes an empty path: the sentinel in the first point gives a keyframe count of 0, so the first
// step after a start already reports the end.
void CameraPathClear() {
    for (Vec3f& point : sCameraPaths.cameraPathPoints) {
        point = {0.0f, 0.0f, 0.0f};
    }
    sCameraPaths.cameraPathPoints[0].x = CAMERA_PATH_SENTINEL_X;
}

// Reads the record at `offset` of the species segment into the points; an empty path when it lies past the ROM.
void CameraPathRead(u32 offset) {
    // The top byte of the offset is dropped, so 0x06001230 reads at 0x1230 within the segment. The
    // 64-bit sum cannot wrap before the length check, which covers the whole rounded buffer.
    const u64 start = u64{SPECIES_SEGMENT_ROM} + (offset & 0xFFFFFFu);
    const u64 end = start + sizeof sCameraPaths.cameraPathRecord;
    if (Port_RomBytes() == nullptr || end > Port_RomLength()) {
        Battle_ReportFault(BattleFault::MissingAsset,
                           "camera path: the record at ROM 0x{:X} runs past the ROM's {} bytes; the path is empty",
                           start, Port_RomLength());
        CameraPathClear();
        return;
    }
    // A nonzero result counts as a failed read, and the path is emptied rather than played from a
    // partly filled buffer.
    if (Dma_WriteChunks(sCameraPaths.cameraPathRecord, static_cast<uintptr_t>(start),
                        static_cast<uintptr_t>(start + CAMERA_PATH_BYTES), 0) != 0) {
        CameraPathClear();
        return;
    }
    for (int i = 0; i < CAMERA_PATH_POINTS; i++) {
        // A point is three big-endian floats, 12 bytes in all, so point 2 starts at byte 24. The
        // bits are swapped as integers first and only then taken as floats.
        const u8* bytes = sCameraPaths.cameraPathRecord + i * 12;
        sCameraPaths.cameraPathPoints[i] = {std::bit_cast<f32>(Lumo::LoadBe32(bytes)),
                                            std::bit_cast<f32>(Lumo::LoadBe32(bytes + 4)),
                                            std::bit_cast<f32>(Lumo::LoadBe32(bytes + 8))};
    }
}

// The points before the sentinel; a path without one ends with its 30th point.
s32 CameraPathKeyframeCount() {
    for (s32 i = 0; i < CAMERA_PATH_POINTS; i++) {
        if (sCameraPaths.cameraPathPoints[i].x == CAMERA_PATH_SENTINEL_X) {
            return i;
        }
    }
    Battle_ReportFault(BattleFault::ResourceList, "camera path: no end mark among its {} points; it ends there",
                       CAMERA_PATH_POINTS);
    return CAMERA_PATH_POINTS;
}

void CameraPathStart(CameraNode* camera, ActiveVorplin* p, s8 segmentFrames) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    if (scene == nullptr) {
        return;
    }
    // Segments count from 1, and segment s blends the points from index s - 1 on.
    scene->splineSegmentFrames = segmentFrames;
    scene->splineSegment = 1;
    scene->splineT = 0.0f;
    scene->splineKeyframeCount = 0;
    const s32 count = CameraPathKeyframeCount();
    const f32 rise = p->displayObject.position.y;
    // Raises the points in place, so the record has to be read again before another start or the
    // rise would be added twice. The sentinel point and those behind it stay as read.
    for (s32 i = 0; i < count; i++) {
        sCameraPaths.cameraPathPoints[i].y += rise;
    }
    scene->splineKeyframeCount = static_cast<s8>(count);
    Vec3f aim{};
    BattleScene_GetParticipantAimPoint(p, &aim);
    // The first path point is placed around the camera's target, so the target is set up before
    // the eye.
    BattleScene_SetCameraAtFromAnchor(p, camera, Vec3f{aim.x, 0.0f, aim.z}, 0, 0, 0.0f, 0.0f);
    Vec3f eye[1];
    BattleCamera_PlacePathPointAroundParticipant(p, camera, sCameraPaths.cameraPathPoints, eye, 0, 0);
    camera->view.eyePosition = eye[0];
    // Comes last because the captured orbit describes the camera as seen from the model, and so
    // needs the final eye.
    BattleCamera_CaptureModelOrbit(p, camera);
}

bool CameraPathSteadyModel(const ActiveVorplin* p) {
    const s32 model = BattleAnim_GetOwnerSpecies(p);
    return model == kCameraPathSteadyModelA || model == kCameraPathSteadyModelB;
}

// Steps 3 to 6 of a path step: blend segment s, move along it, keep the eye above the floor.
void CameraPathAdvance(CameraNode* camera, ActiveVorplin* p) {
    BattleScene* scene = gBattleSceneRecord.battleScene;
    f32 weights[4];
    // The first two segments have weight functions of their own; every later one shares variant A.
    // Callers have already checked that the scene record exists and that four points remain.
    if (scene->splineSegment == 1) {
        Battle_ComputeSplineWeightsVariantB(weights, scene->splineT);
    } else if (scene->splineSegment == 2) {
        Battle_ComputeSplineWeightsVariantC(weights, scene->splineT);
    } else {
        Battle_ComputeSplineWeightsVariantA(weights, scene->splineT);
    }
    Vec3f out[4];
    // Segment 3 blends points 2 to 5, counted from 0.
    BattleCamera_BlendPathPoints(p, camera, out, weights, sCameraPaths.cameraPathPoints, scene->splineSegment - 1);
    // A demo stage of 0 frames steps by infinity: the segment is over after its one blend at t = 0.
    scene->splineT += 1.0f / static_cast<f32>(scene->splineSegmentFrames);
    BattleScene_ClampCameraEyeHeight(camera);
    // Any excess of t over 1 is dropped, so each segment begins exactly at its own start.
    if (scene->splineT >= 1.0f) {
        scene->splineSegment++;
        scene->splineT = 0.0f;
    }
}

// Closes a fixed share of the gap on each axis: with a factor of 0.25 and a gap of 8 the target
// moves 2, then 1.5, slowing as it nears the goal.
void CameraPathEaseToward(CameraNode* camera, const Vec3f& goal, f32 factor) {
    Vec3f& at = camera->view.targetPosition;
    at.x += (goal.x - at.x) * factor;
    at.y += (goal.y - at.y) * factor;
    at.z += (goal.z - at.z) * factor;
}

// The goal lies at the captured orbit distance and angles from the anchor as it is now, so it
// moves along with the model.
void CameraPathOrbitPoint(ActiveVorplin* p, Vec3f* anchor, Vec3f* goal) {
    BattleScene_GetParticipantAimPoint(p, anchor);
    BattleScene_GetParticipantCameraAnchor(p, anchor);
    const SwayState& sway = p->modelTransform;
    Camera_ComputeEyeFromAngles(anchor, goal, sway.orbitDistance, sway.orbitRotationX, sway.orbitRotationY);
}

} // namespace

extern "C" {

void BattleCamera_LoadSpeciesPathPoints(ActiveVorplin* p) {
    const s32 m = BattleAnim_GetOwnerSpecies(p) - 1;
    // The scripted demo's idle-camera mode always takes table A and, through the short circuit,
    // draws no random number.
    const bool recordA =
        (gBattleSceneRecord.battleScene != nullptr && gBattleSceneRecord.battleScene->mode == SCENE_MODE_DEMO_CHOOSE) ||
        BattleAnim_RandomRange(100) < 51;
    const s32 count = recordA ? CAMERA_PATH_COUNT_A : CAMERA_PATH_COUNT_B;
    // Checked against the length of the chosen table; model 0 gives m = -1 and also ends in an
    // empty path.
    if (m < 0 || m >= count) {
        Battle_ReportFault(BattleFault::Species, "camera path: model {} has no path; the path is empty", m + 1);
        CameraPathClear();
        return;
    }
    CameraPathRead(recordA ? sSpeciesCameraPathsA[m] : sSpeciesCameraPathsB[m]);
}

void BattleCamera_LoadDemoPathPoints(void) {
    CameraPathRead(sDemoCameraPath[0]);
}

void BattleCamera_StartSpeciesPath(CameraNode* camera, ActiveVorplin* p) {
    BattleCamera_LoadSpeciesPathPoints(p);
    CameraPathStart(camera, p, kCameraPathSpeciesSegmentFrames);
}

void BattleCamera_StartDemoPath(CameraNode* camera, ActiveVorplin* p) {
    BattleCamera_LoadDemoPathPoints();
    // The demo stage value serves as the frames per segment: 50 would advance t by 0.02 a step.
    CameraPathStart(camera, p, static_cast<s8>(gDemoModes.battleDemoStage));
}

// Eases the target before testing for the end, so even the call that returns 1 can move the
// camera. With 6 points, segments 1 to 3 play; at segment 4 the test 6 < 7 ends the path.
s32 BattleCamera_StepPath(CameraNode* camera, ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 1;
    }
    if (!CameraPathSteadyModel(p)) {
        BattleCamera_EaseTargetFromSavedEye(p, camera);
    }
    if (gBattleSceneRecord.battleScene->splineKeyframeCount < gBattleSceneRecord.battleScene->splineSegment + 3) {
        return 1;
    }
    CameraPathAdvance(camera, p);
    return 0;
}

// Ends one segment earlier than BattleCamera_StepPath: with 6 points only segments 1 and 2 play,
// since 6 <= 3 + 3. The test comes before the easing, so the finishing call leaves the camera
// untouched.
s32 BattleCamera_StepPathLateEase(CameraNode* camera, ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr ||
        gBattleSceneRecord.battleScene->splineKeyframeCount <= gBattleSceneRecord.battleScene->splineSegment + 3) {
        return 1;
    }
    if (!CameraPathSteadyModel(p)) {
        BattleCamera_EaseTargetFromSavedEye(p, camera);
    }
    CameraPathAdvance(camera, p);
    return 0;
}

// Same end rule as BattleCamera_StepPath, but the target follows the orbit point and no model is
// exempt from the easing.
s32 BattleCamera_StepDemoPath(CameraNode* camera, ActiveVorplin* p) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return 1;
    }
    BattleCamera_EaseTargetToOrbitIfFar(p, camera);
    if (gBattleSceneRecord.battleScene->splineKeyframeCount < gBattleSceneRecord.battleScene->splineSegment + 3) {
        return 1;
    }
    CameraPathAdvance(camera, p);
    return 0;
}

// Turns points[base + i] into a distance and angles from the aim point, then applies them around
// the camera's current target, so the eye shifts with the target. For facing -1 the aim point's x
// is negated before measuring and the yaw after it, which mirrors the path for side 1.
void BattleCamera_PlacePathPointAroundParticipant(ActiveVorplin* p, CameraNode* camera, Vec3f* points, Vec3f* out,
                                                  s32 base, s32 i) {
    Vec3f aim{};
    BattleScene_GetParticipantAimPoint(p, &aim);
    aim.x *= static_cast<f32>(p->facingDirection);
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    BattleAnim_CalculateDistanceAngles(&aim, &points[base + i], &distance, &pitch, &yaw);
    Camera_ComputeEyeFromAngles(&camera->view.targetPosition, &out[i], distance, pitch,
                                static_cast<s16>(yaw * p->facingDirection));
}

// Needs four readable points from base on and room for four in out, which keeps the placed points.
// Placement reads the camera's target but not its eye, so the eye is written once, after the
// weighted sum is complete.
void BattleCamera_BlendPathPoints(ActiveVorplin* p, CameraNode* camera, Vec3f* out, f32* weights, Vec3f* points,
                                  s32 base) {
    Vec3f eye{0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < 4; i++) {
        BattleCamera_PlacePathPointAroundParticipant(p, camera, points, out, base, i);
        eye.x += out[i].x * weights[i];
        eye.y += out[i].y * weights[i];
        eye.z += out[i].z * weights[i];
    }
    camera->view.eyePosition = eye;
}

void BattleCamera_BlendDemoPathPoints(ActiveVorplin* p, CameraNode* camera, Vec3f* out, f32* weights, Vec3f* points,
                                      s32 base) {
    BattleCamera_BlendPathPoints(p, camera, out, weights, points, base);
}

void BattleCamera_EaseTargetFromSavedEye(ActiveVorplin* p, CameraNode* camera) {
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    // While a path runs, the blend that follows overwrites this eye; it remains only when the step
    // ends the path.
    camera->view.eyePosition = gBattleSceneRecord.battleScene->savedCameraEye;
    Vec3f anchor{};
    Vec3f goal{};
    CameraPathOrbitPoint(p, &anchor, &goal);
    const f32 height = ActiveVorplin_GetModelDimensions(p)->height;
    // While the anchor is within one model height of the captured orbit centre, the target returns
    // to its saved place; beyond that it follows the model. At height 60, a shift of 45 keeps the
    // saved target and 60 does not.
    if (BattleAnim_Vec3fDistance(anchor, p->modelTransform.orbitCenter) < height) {
        goal = gBattleSceneRecord.battleScene->savedCameraAt;
    }
    CameraPathEaseToward(camera, goal, sCameraPathTargetEaseFactors[0]);
}

// Leaves the target alone while it is less than one model height from the orbit point, so small
// movements of the model do not move the view.
void BattleCamera_EaseTargetToOrbitIfFar(ActiveVorplin* p, CameraNode* camera) {
    Vec3f anchor{};
    Vec3f goal{};
    CameraPathOrbitPoint(p, &anchor, &goal);
    if (BattleAnim_Vec3fDistance(camera->view.targetPosition, goal) >= ActiveVorplin_GetModelDimensions(p)->height) {
        CameraPathEaseToward(camera, goal, sCameraPathTargetEaseFactors[1]);
    }
}

void ParticipantModels_UnusedNopA(void) {}

void ParticipantModels_UnusedNopB(void) {}

void ParticipantModels_UnusedNopC(void) {}

void ParticipantModels_UnusedNopD(void) {}

} // extern "C"

namespace BattleCameraPaths {

// The offset tables and ease factors lie outside this state and keep their values.
void Reset() {
    sCameraPaths = {};
}

} // namespace BattleCameraPaths
