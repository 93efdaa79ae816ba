#ifndef GAME_BATTLE_SCENE_DEMO_CUTS_H
#define GAME_BATTLE_SCENE_DEMO_CUTS_H

/* The demo cut (scene mode 11): side 0's creature shown in six cuts, five model animations with fixed cameras, then
 * a scripted camera path and a move, with the model changed between cuts from the cut species list. Game-state
 * thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM battle data (the data lifting fills it) ---- */

#define DEMO_CUT_COUNT 6
#define DEMO_CUT_SPECIES_BYTES 7
#define DEMO_CUT_LIST_END 255

/* Entry n + 1: the model of cut n + 1; 255 ends the list. */
extern u8 sDemoCutSpecies[DEMO_CUT_SPECIES_BYTES];

/* ---- Mode 11 ---- */

/* By the scene's phase step: 0 set-up, 1 start, 2 fade in, 3 hold, 4 fade out and swap, 5 wait for the model, 6
 * end. */
void SceneMode11_Update(CameraNode* camera);
void SceneMode11_StepInit(CameraNode* camera);
void SceneMode11_StartCut(CameraNode* camera);
void SceneMode11_StepStartCut(CameraNode* camera);
void SceneMode11_StepFadeInCut(CameraNode* camera);
void SceneMode11_StepHoldCut(CameraNode* camera);
void SceneMode11_StepFadeOutAndSwapModel(CameraNode* camera);
void SceneMode11_StepWaitModelReload(CameraNode* camera);
void SceneMode11_StepEnd(CameraNode* camera);
/* Framing 0 to 3: target high, from above, clamped from below, alternate front. */
void SceneMode11_FrameDemoVorplin(ActiveVorplin* participant, CameraNode* camera, s32 framing);
void SceneMode11_FrameFromAimPoint(CameraNode* camera, ActiveVorplin* participant, s16 pitch, s16 yaw, f32 distance,
                                   f32 zoom);
void SceneMode11_UnusedNop(void);

#ifdef __cplusplus
}
#endif

#endif
