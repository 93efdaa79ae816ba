#pragma once

// A tickable's action list with an index by event id, so that a tick finds its actions without a search.

#include "lumo/core/ActionList.h"
#include "lumo/core/EventTypes.h"

#include <map>
#include <memory>
#include <vector>

namespace Lumo {

// An action list that also indexes its event actions by event id, each event's actions in run order.
class EventActionList : public ActionList {
public:
    using ActionVector = std::vector<std::shared_ptr<Action>>;
    using ActionList::Get;

    EventActionList();
    ~EventActionList() override;

    // New lists: that event's actions in run order; for several ids, each distinct id once, in order of appearance.
    std::shared_ptr<ActionVector> Get(EventID eventId) const;
    std::shared_ptr<ActionVector> Get(const std::vector<EventID>& eventIds) const;

    // Event actions with a run order (the bus's listeners) run by it; any other action goes last.
    static bool ShouldInsertBefore(const std::shared_ptr<Action>& existing, const std::shared_ptr<Action>& incoming);

    void IndexEventAction(const std::shared_ptr<Action>& action);
    void UnindexEventAction(const std::shared_ptr<Action>& action);

protected:
    void Added(const std::shared_ptr<Action>& action, bool forced) override;
    void Removed(const std::shared_ptr<Action>& action, bool forced) override;

private:
    // An event id is present only while its list is not empty.
    std::map<EventID, ActionVector> mEventActions;
};

} // namespace Lumo
