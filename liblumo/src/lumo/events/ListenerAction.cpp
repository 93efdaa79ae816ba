/*
 * Connects a tick of the bus to one listener function. The action holds no event data: it asks the
 * bus for the innermost call in progress and passes on that call's event.
 */
#include "lumo/events/ListenerAction.h"

#include "lumo/events/Events.h"

namespace Lumo {

ListenerAction::ListenerAction(EventID eventId, ListenerID listenerId, EventPriority priority, uint64_t sequence,
                               Events* events, const std::shared_ptr<Tickable>& tickable, EventCallback eventCallback,
                               EventMetadata metadata)
    : EventAction(eventId, tickable), mEvents(events), mListenerId(listenerId), mPriority(priority),
      mSequence(sequence), mEventCallback(eventCallback), mMetadata(metadata) {}

ListenerAction::~ListenerAction() = default;

bool ListenerAction::ActionRan() {
    if (mEventCallback == nullptr) {
        return true;
    }
    // Null once the bus has been destroyed.
    if (mEvents == nullptr) {
        return false;
    }
    const auto* dispatch = mEvents->GetActiveDispatchContext();
    if (dispatch == nullptr || dispatch->Event == nullptr) {
        return false;
    }
    // Keeps a callback from receiving another event's data when the innermost call has a different
    // id.
    if (dispatch->ID != GetEventId()) {
        return false;
    }
    mEventCallback(dispatch->Event);
    return true;
}

} // namespace Lumo
