#ifndef GAME_BATTLE_SCENE_BATTLE_TRANSITIONS_H
#define GAME_BATTLE_SCENE_BATTLE_TRANSITIONS_H

/* The camera transitions between the idle-camera modes and the turn modes: a closing and opening wipe (style 0) or
 * the strip wipe (any other style). Either one waits for the thumbnails to slide away, covers the screen, lets the
 * participants finish their model swaps, then sets `transitionStage` to 2 for exactly one frame, in which the
 * dispatch applies `modeAfterTransition`, and opens again. Requests come through BattleScene_SetCameraSubstate.
 * Game-state thread only. */

#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The wipe's overlay: closing from size 300 to 10 in mode 5, opening back in mode 4, 10 steps each. */
#define BATTLE_WIPE_OPEN_SIZE 300
#define BATTLE_WIPE_CLOSED_SIZE 10
#define BATTLE_WIPE_STEPS 10
#define BATTLE_WIPE_CLOSING_MODE 5
#define BATTLE_WIPE_OPENING_MODE 4
#define BATTLE_STRIP_WIPE_SPEED 30

/* The machine of the current `transitionStyle`. */
void BattleScene_TickCameraSubstate(CameraNode* camera);
void BattleScene_TickCameraSubstateDefault(CameraNode* camera);
void BattleScene_TickCameraSubstateStripWipe(CameraNode* camera);

#ifdef __cplusplus
}
#endif

#endif
