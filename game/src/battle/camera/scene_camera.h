#ifndef GAME_BATTLE_CAMERA_SCENE_CAMERA_H
#define GAME_BATTLE_CAMERA_SCENE_CAMERA_H

/* The battle camera's shared state and the primitives every framing is built from: the frame and substep counters
 * the camera steps wait on, placing eye and target by pitch, yaw and distance (16-bit angles, 65536 a turn), the
 * clip planes of each mode, the view wedge that hides a participant the camera cannot see, the damage shake, and
 * the captured orbit later framings ease back to. The state lives in the scene record
 * (`gBattleSceneRecord.battleScene`); without one every operation does nothing. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Battle-fragment data, filled by the data lifting: the view wedge's length by side index, and the battle mode
 * under which the scripted-demo camera (mode 9) widens its clip planes. */
extern f32 sBattleCameraWedgeLengths[BATTLE_SIDES];
extern s32 sBattleCameraBattleMode;

/* ---- Counters: 1 on the call that reaches the limit ---- */

s32 BattleScene_AdvanceCameraSubstepCounter(s32 limit);
s32 BattleScene_AdvanceCameraFrameCounter(s32 frame_limit);
/* Stops at the limit and keeps answering 1 there. */
s32 BattleScene_AdvanceCameraFrameCounterUntil(s32 limit);
s32 BattleScene_IsCameraFrameCounterAtLeast(s32 n);
void BattleScene_ResetCameraFrameCounter(void);
void BattleScene_ResetCameraSubstepCounter(void);

/* ---- Mode and step ---- */

void BattleScene_SetActiveVorplinIndex(s32 side);
void BattleScene_SetCameraModeAndStep(s32 camera_mode, s32 camera_step);
void BattleScene_SetCameraSubstate(s32 step, u16 style);
/* Once the transition has finished: choose modes (1, 5, 9) start at step 50, turn modes (2, 6, 10) at step 0
 * following the side being switched. */
void BattleScene_ApplyModeAfterTransition(void);

/* ---- Placement ---- */

void BattleScene_SetCameraAtAndEyeFromAngles(CameraNode* camera, f32 x, f32 y, f32 z, f32 distance, s16 rotation_x,
                                             s16 rotation_y);
void BattleScene_SetCameraAtFromPosition(CameraNode* camera, Vec3f from, s16 pitch, s16 yaw, f32 distance, f32 height);
/* Raised by the species' camera target height too. */
void BattleScene_SetCameraAtFromAnchor(ActiveVorplin* p, CameraNode* camera, Vec3f from, s16 pitch, s16 yaw,
                                       f32 distance, f32 height);
void BattleScene_SetCameraEyeFromPosition(CameraNode* camera, Vec3f from, s16 pitch, s16 yaw, f32 distance, f32 height);
void BattleScene_SetCameraEyeFromAt(CameraNode* camera, s16 pitch, s16 yaw, f32 distance, f32 height);
void BattleScene_SetCameraEyeAndStoreAngles(CameraNode* camera, Vec3f from, s16 pitch, s16 yaw, f32 distance,
                                            f32 height);
void BattleScene_SetCameraEyeAndStoreAnglesFromAt(CameraNode* camera, s16 pitch, s16 yaw, f32 distance, f32 height);
void BattleScene_SetCameraAnglesAndDistance(s16 pitch, s16 yaw, f32 distance);
/* The eye never goes below height 15. */
void BattleScene_ClampCameraEyeHeight(CameraNode* camera);
/* min(model radius x vertical scale x factor, max). */
f32 BattleScene_ScaleCameraDistance(ActiveVorplin* p, f32 factor, f32 max);
/* Anchor 9 for species 82 and 95, else 100; `out` unchanged when the model has no such anchor. */
void BattleScene_GetParticipantCameraAnchor(ActiveVorplin* p, Vec3f* out);
void BattleScene_CameraHelperNop(CameraNode* camera);

/* ---- Angles (differences taken in 16 bits, so they hold across 0 / 65535) ---- */

s32 BattleScene_IsCameraAngleSettled(s16 a, s16 b);
/* Turns the stored yaw by -step and places the eye there; snaps to the goal and answers 1 once within a step. */
s32 BattleScene_ApproachCameraRotationY(CameraNode* camera, s16 step, s16 goal);
s32 BattleScene_ApproachCameraRotationYNoEyeUpdate(CameraNode* camera, s16 step, s16 goal);

/* ---- Clip planes ---- */

void BattleScene_SetCameraClipPlanes(CameraNode* camera_node, f32 near_plane, f32 far_plane);
void BattleScene_UpdateCameraClipPlanes(CameraNode* camera);

/* ---- Orbit capture and offsets ---- */

void BattleCamera_CaptureModelOrbit(ActiveVorplin* p, CameraNode* camera);
void BattleScene_ClearCameraOffsetVectors(void);

/* ---- Shake ---- */

/* From the HP the hit took: none for 0, else 6 to 40. */
void BattleScene_SetDamageShakeAmplitude(ActiveVorplin* p);
void BattleScene_ApplyCameraShake(CameraNode* camera);
void BattleScene_ResetCameraShake(CameraNode* camera);

/* ---- Visibility ---- */

/* 1 when the subject stands in the camera's view wedge (its edges included). */
u16 BattleScene_IsParticipantInViewWedge(ActiveVorplin* owner, CameraNode* camera, ActiveVorplin* subject,
                                         s16 half_angle, f32 length);
void BattleScene_UpdateParticipantsInView(CameraNode* camera);

#ifdef __cplusplus
}
#endif

#endif
