/*
 * Keeps two views of the same actions in step: the base's mList, sorted by event id, and a map
 * from event id to that event's actions in run order. The Added and Removed hooks update the map
 * whenever the list changes, so the lookups by event read the map alone. They return copies, which
 * lets a caller walk the result while actions are being added or removed.
 */
#include "lumo/core/EventActionList.h"

#include "lumo/core/EventAction.h"

#include <algorithm>

namespace Lumo {

EventActionList::EventActionList() = default;

EventActionList::~EventActionList() = default;

std::shared_ptr<EventActionList::ActionVector> EventActionList::Get(EventID eventId) const {
    auto result = std::make_shared<ActionVector>();
    const auto it = mEventActions.find(eventId);
    if (it != mEventActions.end()) {
        *result = it->second;
    }
    return result;
}

std::shared_ptr<EventActionList::ActionVector> EventActionList::Get(const std::vector<EventID>& eventIds) const {
    auto result = std::make_shared<ActionVector>();
    for (size_t i = 0; i < eventIds.size(); ++i) {
        const EventID id = eventIds[i];
        // Searches only the ids before position i, so the first occurrence is kept and later ones
        // are skipped. With {5, -2, 5} the third id is found in {5, -2}, and the result is the
        // actions of 5 followed by those of -2.
        if (std::find(eventIds.begin(), eventIds.begin() + static_cast<std::ptrdiff_t>(i), id) !=
            eventIds.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        const auto it = mEventActions.find(id);
        if (it != mEventActions.end()) {
            result->insert(result->end(), it->second.begin(), it->second.end());
        }
    }
    return result;
}

bool EventActionList::ShouldInsertBefore(const std::shared_ptr<Action>& existing,
                                         const std::shared_ptr<Action>& incoming) {
    const auto* existingEvent = dynamic_cast<const EventAction*>(existing.get());
    const auto* incomingEvent = dynamic_cast<const EventAction*>(incoming.get());
    if (existingEvent == nullptr || incomingEvent == nullptr) {
        return false;
    }
    // Pairs compare by priority first, then by the second number, so (0, 7) goes before (1, 3).
    // Equal orders or a missing one give false, which leaves the incoming action behind the
    // existing one.
    const auto existingOrder = existingEvent->GetRunOrder();
    const auto incomingOrder = incomingEvent->GetRunOrder();
    return existingOrder && incomingOrder && *incomingOrder < *existingOrder;
}

void EventActionList::IndexEventAction(const std::shared_ptr<Action>& action) {
    const auto* eventAction = dynamic_cast<const EventAction*>(action.get());
    if (eventAction == nullptr) {
        return;
    }
    // Creates the event's list on first use. No check is made for an entry already there, so index
    // an action once per addition.
    auto& actions = mEventActions[eventAction->GetEventId()];
    const auto position = std::find_if(actions.begin(), actions.end(), [&](const std::shared_ptr<Action>& existing) {
        return ShouldInsertBefore(existing, action);
    });
    // With (0, 1) and (2, 2) present, an incoming (1, 3) lands before (2, 2); if nothing must
    // follow it, the position is the end.
    actions.insert(position, action);
}

void EventActionList::UnindexEventAction(const std::shared_ptr<Action>& action) {
    const auto* eventAction = dynamic_cast<const EventAction*>(action.get());
    if (eventAction == nullptr) {
        return;
    }
    const auto it = mEventActions.find(eventAction->GetEventId());
    if (it == mEventActions.end()) {
        return;
    }
    const uint64_t id = action->GetId();
    std::erase_if(it->second, [id](const std::shared_ptr<Action>& entry) { return entry && entry->GetId() == id; });
    if (it->second.empty()) {
        mEventActions.erase(it);
    }
}

void EventActionList::Added(const std::shared_ptr<Action>& action, bool forced) {
    ActionList::Added(action, forced);
    IndexEventAction(action);
    // Event actions first, by ascending event id, then every other action; equal entries keep their order.
    std::stable_sort(mList.begin(), mList.end(),
                     [](const std::shared_ptr<Action>& left, const std::shared_ptr<Action>& right) {
                         // Ids 5, none, -2 become -2, 5, none. Two actions without an event id
                         // must compare as equal, or the ordering would be invalid for the sort.
                         // Run order plays no part here: within one event mList keeps the order of
                         // adding, and only the map follows priorities.
                         const auto* leftEvent = dynamic_cast<const EventAction*>(left.get());
                         if (leftEvent == nullptr) {
                             return false;
                         }
                         const auto* rightEvent = dynamic_cast<const EventAction*>(right.get());
                         return rightEvent == nullptr || leftEvent->GetEventId() < rightEvent->GetEventId();
                     });
}

void EventActionList::Removed(const std::shared_ptr<Action>& action, bool forced) {
    // Undoes Added in reverse, so lookups by event no longer return the action once the base's
    // hook runs.
    UnindexEventAction(action);
    ActionList::Removed(action, forced);
}

} // namespace Lumo
