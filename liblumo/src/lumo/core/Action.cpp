/*
 * Guards an action with one running flag: Run reaches ActionRan only while it is set, and a
 * repeated Start or Stop returns true without calling its hook again.
 */
#include "lumo/core/Action.h"

#include "lumo/core/Tickable.h"

namespace Lumo {

Action::Action(const std::shared_ptr<Tickable>& tickable) : mTickable(tickable) {}

Action::~Action() = default;

bool Action::Run() {
    return mIsActionRunning ? ActionRan() : false;
}

bool Action::Start(bool force) {
    if (mIsActionRunning) {
        return true;
    }
    if (!CanStart() && !force) {
        return false;
    }
    // Set before the hook, so Started already sees IsRunning() as true.
    mIsActionRunning = true;
    Started(force);
    return true;
}

bool Action::Stop(bool force) {
    if (!mIsActionRunning) {
        return true;
    }
    if (!CanStop() && !force) {
        return false;
    }
    mIsActionRunning = false;
    Stopped(force);
    return true;
}

} // namespace Lumo
