#pragma once

// The event bus component, through which parts of the program notify each other without knowing each other.

#include "lumo/core/EventTypes.h"
#include "lumo/core/TickableComponent.h"
#include "lumo/events/EventRegistration.h"

#include <cstdint>
#include <deque>
#include <map>

namespace Lumo {

// The event bus. Listeners are listener actions in the bus's own action list, so calling an event ticks the bus
// with the event's id. Not thread-safe: one thread at a time, nested calls from listeners included.
class Events : public TickableComponent {
public:
    // One event call in progress.
    struct DispatchContext {
        EventID ID;
        IEvent* Event;
        const char* File;
        int32_t Line;
        const char* Key;
    };

    Events();
    ~Events() override;

    // Registration.
    EventID RegisterEvent(const char* name);
    // Throws std::runtime_error for -1 and for internal ids that were never registered or were removed.
    ListenerID RegisterListener(EventID eventId, EventCallback callback, EventPriority priority, const char* file,
                                int32_t line);
    void UnregisterListener(EventID eventId, ListenerID listenerId);
    void RemoveEvent(EventID eventId);

    // Calling.
    void CallEvent(EventID eventId, IEvent* event, const char* file, int32_t line, const char* key);

    // Queries.
    EventRegistration* GetEventRegistration(EventID eventId);
    // The innermost call in progress, or null. Stays valid while that call runs, across nested calls.
    const DispatchContext* GetActiveDispatchContext() const;
    // Makes a "UserDefined" event for a new id from 0 up; null for -1 and unknown internal ids.
    EventRegistration* GetOrCreateEventRegistration(EventID eventId);

private:
    std::map<EventID, EventRegistration> mEventRegistry;
    EventID mInternalEventID = -2;
    // A deque, so that a listener's pointer to its dispatch context survives the pushes of nested calls.
    std::deque<DispatchContext> mDispatchStack;
};

} // namespace Lumo
