#pragma once

// How the event bus holds a listener: as an action in its own action list, run in priority order.

#include "lumo/core/EventAction.h"
#include "lumo/core/EventTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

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
    std::optional<std::pair<int32_t, uint64_t>> GetRunOrder() const override {
        return std::pair<int32_t, uint64_t>{static_cast<int32_t>(mPriority), mSequence};
    }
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
