#ifndef GAME_BATTLE_CAMERA_CAMERA_PATHS_H
#define GAME_BATTLE_CAMERA_CAMERA_PATHS_H

/* Species and demo camera paths: up to 30 points relative to a participant, read from the species data segment,
 * that the eye follows along a clamped cubic B-spline, one segment of a fixed number of frames after another,
 * while the target eases after the participant. One path at a time. Game-state thread. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CAMERA_PATH_POINTS 30
#define CAMERA_PATH_BYTES (CAMERA_PATH_POINTS * 12)
/* A point whose x is exactly this ends the list. */
#define CAMERA_PATH_SENTINEL_X 1000.0f
#define CAMERA_PATH_COUNT_A 154
#define CAMERA_PATH_COUNT_B 155

/* Battle-fragment data, filled by the data lifting: per model number - 1 the low 24 bits give the path record's
 * offset in the species data segment; the demo path's offset is the first word of its table. */
extern u32 sSpeciesCameraPathsA[CAMERA_PATH_COUNT_A];
extern u32 sSpeciesCameraPathsB[CAMERA_PATH_COUNT_B];
extern u32 sDemoCameraPath[1];
/* The target's easing factors toward the saved target and toward the orbit point. */
extern f32 sCameraPathTargetEaseFactors[2];

/* ---- Start and step (1 when the path has ended; the camera then stays) ---- */

void BattleCamera_StartSpeciesPath(CameraNode* camera, ActiveVorplin* p);
void BattleCamera_StartDemoPath(CameraNode* camera, ActiveVorplin* p);
s32 BattleCamera_StepPath(CameraNode* camera, ActiveVorplin* p);
/* Ends one segment earlier, and eases the target only after that test. */
s32 BattleCamera_StepPathLateEase(CameraNode* camera, ActiveVorplin* p);
s32 BattleCamera_StepDemoPath(CameraNode* camera, ActiveVorplin* p);

/* ---- Points ---- */

void BattleCamera_LoadSpeciesPathPoints(ActiveVorplin* p);
void BattleCamera_LoadDemoPathPoints(void);
/* Point base + i as an eye position around the participant, mirrored by its facing, into out[i]. */
void BattleCamera_PlacePathPointAroundParticipant(ActiveVorplin* p, CameraNode* camera, Vec3f* points, Vec3f* out,
                                                  s32 base, s32 i);
void BattleCamera_BlendPathPoints(ActiveVorplin* p, CameraNode* camera, Vec3f* out, f32* weights, Vec3f* points,
                                  s32 base);
void BattleCamera_BlendDemoPathPoints(ActiveVorplin* p, CameraNode* camera, Vec3f* out, f32* weights, Vec3f* points,
                                      s32 base);

/* ---- Target easing ---- */

void BattleCamera_EaseTargetFromSavedEye(ActiveVorplin* p, CameraNode* camera);
void BattleCamera_EaseTargetToOrbitIfFar(ActiveVorplin* p, CameraNode* camera);

void ParticipantModels_UnusedNopA(void);
void ParticipantModels_UnusedNopB(void);
void ParticipantModels_UnusedNopC(void);
void ParticipantModels_UnusedNopD(void);

#ifdef __cplusplus
}

namespace BattleCameraPaths {
// No path read, as at program start.
void Reset();
} // namespace BattleCameraPaths
#endif

#endif
