#pragma once

// The scene graph's calls as the screens see them: the game's own until a test replaces an entry of Table().

#include "fakes/ServiceLog.h"
#include "game/modes/services/scene_calls.h"

namespace Fakes {

class SceneServices : public ServiceFake<SceneServices, SceneServiceCalls, SceneService_SetCallsForTesting> {
public:
    explicit SceneServices(ServiceLog& log) : ServiceFake(log, kSceneServiceGameCalls) { Install(); }
};

} // namespace Fakes
