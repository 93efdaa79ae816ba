#pragma once

// The tick model's base: something that, while started, runs its actions when ticked with an event.

#include "lumo/core/EventActionList.h"
#include "lumo/core/EventTypes.h"

#include <memory>
#include <vector>

namespace Lumo {

class Action;

// Something that can be started and stopped and that, while started, runs the actions registered under an event id
// whenever it is ticked with that id.
class Tickable : public std::enable_shared_from_this<Tickable> {
public:
    explicit Tickable(bool isTicking);
    Tickable(bool isTicking, const std::vector<std::shared_ptr<Action>>& actions);
    virtual ~Tickable();

    bool IsTicking() const { return mIsTicking; }
    bool Start(bool force = false);
    bool Stop(bool force = false);

    // True when at least one action reported that it ran. Works on a snapshot, so the actions may change the list.
    bool Tick(EventID eventId);
    bool Tick(const std::vector<EventID>& eventIds);

    EventActionList& GetActionList() { return mActions; }
    const EventActionList& GetActionList() const { return mActions; }

protected:
    virtual bool CanStart() { return true; }
    virtual bool CanStop() { return true; }
    virtual void Started(bool forced) {}
    virtual void Stopped(bool forced) {}

private:
    bool mIsTicking;
    EventActionList mActions;
};

} // namespace Lumo
