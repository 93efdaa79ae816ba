#ifndef GAME_BATTLE_CAMERA_SCENE_CAMERA_FRAMING_H
#define GAME_BATTLE_CAMERA_SCENE_CAMERA_FRAMING_H

/* The framings the battle flow and the b-roll cameras choose from to film one participant: one-shot presets that
 * place target and eye at once from its aim point, size and facing, a shot selector, per-frame easings that glide
 * the current view toward a framing, and the two-part impact and orbit framings (start once, step every frame).
 * Built on the placement primitives of scene_camera.h. Game-state thread only. */

#include "game/battle/camera/scene_camera.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Battle-fragment constants, read from their console bytes at the battle's set-up (BattleCameraData::Load): the
 * easing fractions and thresholds (F1 to F7) and the two height factors of the low shots. */
typedef struct BattleCameraFramingFactors {
    f32 targetFraction;        /* F1 */
    f32 untransformedFraction; /* F2 */
    f32 wideThreshold;         /* F3, times the height */
    f32 wideFraction;          /* F4 */
    f32 savedEyeThreshold;     /* F5, times the height */
    f32 savedEyeFraction;      /* F6 */
    f32 heightFraction;        /* F7 */
    f32 lowShotHeightFactor;   /* the low-close eye drop, times the height */
    f32 fromBelowHeightFactor; /* the from-below eye drop, times the height */
} BattleCameraFramingFactors;

extern BattleCameraFramingFactors sBattleCameraFramingFactors;
#define BATTLE_CAMERA_FRAMING_FACTORS 9

/* Console addresses of the camera's battle-fragment constants, each one 4-byte word; 0 is not given. */
typedef struct BattleCameraConstantAddresses {
    u32 framingFactors[BATTLE_CAMERA_FRAMING_FACTORS]; /* in the order of BattleCameraFramingFactors */
    u32 wedgeLengths[BATTLE_SIDES];
    u32 battleMode;
} BattleCameraConstantAddresses;

/* ---- Presets ---- */

void BattleScene_SetCameraPresetClose(CameraNode* camera, ActiveVorplin* p);
void BattleScene_SetCameraPresetHighClose(CameraNode* camera, ActiveVorplin* p);
void BattleScene_SetCameraPresetLowClose(CameraNode* camera, ActiveVorplin* p);
void BattleScene_CameraShotTargetClose(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFront(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFrontAlt(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFrontWide(CameraNode* camera, ActiveVorplin* p);
void BattleScene_CameraShotTargetHigh(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFromAbove(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFromBelow(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFromBelowClamped(CameraNode* camera, ActiveVorplin* p);
void BattleScene_SetCameraOwnerWideShot(CameraNode* camera, ActiveVorplin* p);

void BattleScene_SetCameraPresetCloseThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_SetCameraPresetHighCloseThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_SetCameraPresetLowCloseThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_CameraShotTargetCloseThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFrontThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_CameraShotTargetHighThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFromAboveThunk(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FrameParticipantFrontAltThunk(CameraNode* camera, ActiveVorplin* p);

/* 1 high close, 2 low close, 3 target close, 4 front, any other value close. */
void BattleCamera_PlayShot(ActiveVorplin* p, CameraNode* camera, s32 shot);

/* ---- Easings (once per frame) ---- */

void BattleScene_ApproachCameraTarget(CameraNode* camera, ActiveVorplin* p);
void BattleScene_FollowParticipantOrbit(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseSideOnCameraDistance(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraTargetToParticipant(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraTargetUnlessTransformed(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraTargetToParticipantWide(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraTargetFromSavedEye(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraTargetHeight(CameraNode* camera, ActiveVorplin* p);
void BattleScene_ApproachCameraZoom(CameraNode* camera, ActiveVorplin* p);
/* 1 once pitch and yaw have reached the front view. */
s32 BattleScene_FrameReactingParticipant(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraToFrontView(CameraNode* camera, ActiveVorplin* p, f32 unused);
void BattleScene_RecenterCameraOnOwner(CameraNode* camera, ActiveVorplin* p);
void BattleScene_EaseCameraToRecoilFraming(CameraNode* camera, ActiveVorplin* p);

/* ---- Impact and orbit: start once, step every later frame of the shot ---- */

void BattleScene_FrameParticipantImpact(CameraNode* camera, ActiveVorplin* p, f32 eye_height);
/* The target slides into the participant, 45 % of the way a frame with the ramps cleared. */
void BattleScene_StepImpactFraming(CameraNode* camera, ActiveVorplin* p, f32 eye_height);
void BattleScene_StartOrbitFraming(CameraNode* camera, ActiveVorplin* p, s16 rotation_x, f32 zoom_scale, f32 zoom_min,
                                   f32 distance_scale, f32 distance_min);
/* The orbit distance eases to its goal, 35 % of the way a frame with the ramps cleared. */
void BattleScene_StepOrbitFraming(CameraNode* camera, ActiveVorplin* p, s16 rotation_x);

#ifdef __cplusplus
}

#include "game/battle/battle_fragment_bytes.h"

namespace BattleCameraData {
// Reads every constant whose address is given (an f32, the battle mode an s32); one whose bytes are not there
// becomes 0, one without an address keeps its value. Returns the number of given addresses that could not be read.
s32 Load(const BattleCameraConstantAddresses& addrs, BattleFragmentBytes::Reader read);
} // namespace BattleCameraData

/* Distances carried between the calls of a shot, in one record so that the game's reset leaves none of an old
 * battle's shot. */
struct BattleCameraFramingState {
    f32 cameraDistTarget = 0.0f;
    f32 cameraDistAux = 0.0f;
    bool operator==(const BattleCameraFramingState&) const = default;
};
extern BattleCameraFramingState gBattleCameraFraming;

namespace BattleCameraFraming {
// Both distances 0, as at program start.
void Reset();
} // namespace BattleCameraFraming
#endif

#endif
