#ifndef GAME_MODES_SERVICES_SCENE_CALLS_H
#define GAME_MODES_SERVICES_SCENE_CALLS_H

/* The scene graph's calls of the front end: the icon loader and the current view matrix.
 * Gathered in one table so that tests can script and record them; the game uses its own (kSceneServiceGameCalls). */

#include "game/math/matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SceneServiceCalls {
    void (*startIconLoader)(void);
    MtxF* (*currentViewMatrix)(void);
} SceneServiceCalls;

extern const SceneServiceCalls kSceneServiceGameCalls;

const SceneServiceCalls* SceneService_Calls(void);
/* Null returns to the game's own calls. */
void SceneService_SetCallsForTesting(const SceneServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
