/*
 * Binds the icon loader and the view matrix call to the game's functions and returns the installed
 * table.
 */
#include "game/modes/services/scene_calls.h"

#include "game/models/model_loader.h"
#include "game/modes/services/service_slot.h"
#include "game/scene/geo_render.h"

namespace {

constinit ServiceSlot<SceneServiceCalls> sSceneServiceCalls{&kSceneServiceGameCalls};

} // namespace

extern "C" {

// Entries follow the member order of SceneServiceCalls.
const SceneServiceCalls kSceneServiceGameCalls = {
    VorpIcon_StartThread,
    GeoRender_GetCurrentViewMatrix,
};

const SceneServiceCalls* SceneService_Calls(void) {
    return sSceneServiceCalls.Get();
}

void SceneService_SetCallsForTesting(const SceneServiceCalls* calls) {
    sSceneServiceCalls.Set(calls);
}

} // extern "C"
