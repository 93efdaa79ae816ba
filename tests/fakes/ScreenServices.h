#pragma once

// Every service a front-end screen may call, each concern's fake recording into this one log in order. For a test
// of a screen that calls most of them; a test of a few calls takes the concerns' fakes on their own.

#include "fakes/AudioServices.h"
#include "fakes/LinkServices.h"
#include "fakes/SaveServices.h"
#include "fakes/SceneServices.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

namespace Fakes {

class ScreenServices : public ServiceLog {
public:
    SaveServices save{*this};
    AudioServices audio{*this};
    LinkServices link{*this};
    SceneServices scene{*this};
    UiServices ui{*this};
    TextServices text{*this};
};

} // namespace Fakes
