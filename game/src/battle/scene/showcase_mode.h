#ifndef GAME_BATTLE_SCENE_SHOWCASE_MODE_H
#define GAME_BATTLE_SCENE_SHOWCASE_MODE_H

/* The showcase (scene mode 7): side 0's roster slots 0 to 5 shown one by one, each with its species camera path
 * and presentation animation, then the battle is left. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SHOWCASE_LAST_SLOT 5

/* By the scene's phase step: 0 set-up, 1 wait for the assets, 2 start the path, 3 follow it, 4 fade out or finish,
 * 5 load the next slot, 6 wait for its model, 7 keep stepping the path. */
void SceneMode7_Update(CameraNode* camera);
void SceneMode7_StepInit(CameraNode* camera);
void SceneMode7_StepWaitModelReady(CameraNode* camera);
void SceneMode7_StepStartCameraPath(CameraNode* camera);
void SceneMode7_StepFollowCameraPath(CameraNode* camera);
void SceneMode7_StepFadeOutOrFinish(CameraNode* camera);
void SceneMode7_StepLoadNextRosterVorplin(CameraNode* camera);
void SceneMode7_StepWaitModelReload(CameraNode* camera);
/* Steps the featured participant's camera path; 1 once it has ended. */
s32 BattleCamera_StepFeaturedVorplinPath(CameraNode* camera);
void SceneMode7_UnusedNop(void);

#ifdef __cplusplus
}
#endif

#endif
