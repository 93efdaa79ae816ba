#ifndef GAME_BATTLE_FLOW_INTRO_CAMERAS_H
#define GAME_BATTLE_FLOW_INTRO_CAMERAS_H

/* The seven cameras of an action's intro step: a start frame that idles both participants, places the camera,
 * shows the intro message and loads the move's resources, then a motion frame each frame until the camera has come
 * to rest, when the move's name is shown and the hit-count step follows. Five of them predict how long their motion
 * takes and shift the acting participant's idle loop so that it wraps just after. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/scene/geo_node.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The prediction gives up after this many steps (a motion that never settles), logged. */
#define BATTLE_INTRO_PREDICTION_LIMIT 10000

/* By intro kind: 0 (and any kind not listed) front, 1 facing, 2 high, 3 low, 4 below, 5 random, 6 swing. */
void BattleScene_MoveIntroCameraFront(CameraNode* camera);
void BattleScene_MoveIntroCameraFacing(CameraNode* camera);
void BattleScene_MoveIntroCameraHigh(CameraNode* camera);
void BattleScene_MoveIntroCameraLow(CameraNode* camera);
void BattleScene_MoveIntroCameraBelow(CameraNode* camera);
void BattleScene_MoveIntroCameraRandom(CameraNode* camera);
void BattleScene_MoveIntroCameraSwing(CameraNode* camera);
/* Sets the participant's idle frame so the loop wraps `frames` frames from now (a whole loop later when that is a
 * loop's end); the frame set, or the loop length when nothing was set (state flags 0x4002, no loop). */
s32 BattleAnim_AlignIdleLoopToFrameCount(ActiveVorplin* participant, s32 frames);

#ifdef __cplusplus
}
#endif

#endif
