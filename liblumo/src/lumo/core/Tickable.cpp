/*
 * Gates a set of actions behind a ticking flag. Start and Stop ask the virtual CanStart or
 * CanStop, flip the flag and then call Started or Stopped, while Tick fetches the matching actions
 * and runs them only if the flag is set. A forced call overrides a refusal.
 */
#include "lumo/core/Tickable.h"

#include "lumo/core/Component.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

namespace Lumo {

namespace {

bool RunAll(const std::vector<std::shared_ptr<Action>>& actions) {
    bool ran = false;
    for (const auto& action : actions) {
        // Run stands left of the or, so an action still runs after an earlier one has returned
        // true.
        ran = action->Run() || ran;
    }
    return ran;
}

} // namespace

Tickable::Tickable(bool isTicking) : mIsTicking(isTicking) {}

Tickable::Tickable(bool isTicking, const std::vector<std::shared_ptr<Action>>& actions) : mIsTicking(isTicking) {
    for (const auto& action : actions) {
        mActions.Add(action, false);
    }
}

Tickable::~Tickable() = default;

bool Tickable::Start(bool force) {
    if (mIsTicking) {
        return true;
    }
    const bool permitted = CanStart();
    if (!permitted && !force) {
        return false;
    }
    // Set before the hook, so Started already sees IsTicking as true.
    mIsTicking = true;
    // Counts as forced only against a refusal: Start(true) with CanStart returning true gives
    // Started(false) and no warning.
    const bool forced = force && !permitted;
    Started(forced);
    if (forced && HasDefaultLogger()) {
        if (const auto* component = dynamic_cast<const Component*>(this)) {
            SPDLOG_WARN("Forcing Start on Component {}", component->ToString());
        } else {
            SPDLOG_WARN("Forcing Start on unnamed Tickable");
        }
    }
    return true;
}

bool Tickable::Stop(bool force) {
    // Stopping what is already stopped succeeds without asking CanStop or calling Stopped.
    if (!mIsTicking) {
        return true;
    }
    const bool permitted = CanStop();
    if (!permitted && !force) {
        return false;
    }
    mIsTicking = false;
    const bool forced = force && !permitted;
    Stopped(forced);
    if (forced && HasDefaultLogger()) {
        if (const auto* component = dynamic_cast<const Component*>(this)) {
            SPDLOG_WARN("Forcing Stop on Component {}", component->ToString());
        } else {
            SPDLOG_WARN("Forcing Stop on unnamed Tickable");
        }
    }
    return true;
}

bool Tickable::Tick(EventID eventId) {
    if (!mIsTicking) {
        return false;
    }
    const auto snapshot = mActions.Get(eventId);
    return RunAll(*snapshot);
}

bool Tickable::Tick(const std::vector<EventID>& eventIds) {
    if (!mIsTicking) {
        return false;
    }
    const auto snapshot = mActions.Get(eventIds);
    return RunAll(*snapshot);
}

} // namespace Lumo
