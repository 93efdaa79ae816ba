#pragma once

#include "lumo/actions/EventAction.h"
#include "lumo/events/EventTypes.h"

#include <cstdint>
#include <memory>

namespace Lumo {

class Events;
class Tickable;

// One listener of one event: runs the listener function with the record of the event call in progress.
class ListenerAction : public EventAction {
public:
    ListenerAction(EventID eventId, ListenerID listenerId, EventPriority priority, uint64_t sequence, Events* events,
                   const std::shared_ptr<Tickable>& tickable, EventCallback eventCallback, EventMetadata metadata);
    ~ListenerAction() override;

    ListenerID GetListenerId() const { return mListenerId; }
    EventPriority GetPriority() const { return mPriority; }
    uint64_t GetSequence() const { return mSequence; }
    const EventMetadata& GetMetadata() const { return mMetadata; }

    bool ActionRan() override;

private:
    friend class Events;
    // The bus calls this when it goes away, so that an action someone still holds never reaches a dead bus.
    void DetachFromEvents() { mEvents = nullptr; }

    Events* mEvents;
    ListenerID mListenerId;
    EventPriority mPriority;
    uint64_t mSequence;
    EventCallback mEventCallback;
    EventMetadata mMetadata;
};

} // namespace Lumo
