/*
 * Keeps the registry of events and their listeners and runs a call by ticking itself with the
 * event's id. Each listener is held twice, in its event's registration and in the action list, so
 * adding and removing must touch both. A call first pushes its details on the dispatch stack,
 * where the listener actions read them during the tick. Ids from 0 up are created on first use,
 * ids from -2 down come from RegisterEvent, and -1 is invalid.
 */
#include "lumo/events/Events.h"

#include "lumo/events/ListenerAction.h"

#include <stdexcept>
#include <vector>

namespace Lumo {

Events::Events() : TickableComponent("Events", nullptr, TickGroupDefault, TickPriorityDefault) {
    MarkInitialized();
    Start(false);
}

Events::~Events() {
    for (auto& [id, registration] : mEventRegistry) {
        for (auto& [listenerId, listener] : registration.Listeners) {
            listener->DetachFromEvents();
        }
    }
}

EventID Events::RegisterEvent(const char* name) {
    // Counts down from -2, so the first two events get -2 and -3; the id of a removed event is not
    // handed out again.
    const EventID eventId = mInternalEventID--;
    EventRegistration registration;
    registration.Name = name != nullptr ? name : "Unknown";
    mEventRegistry[eventId] = std::move(registration);
    return eventId;
}

EventRegistration* Events::GetEventRegistration(EventID eventId) {
    const auto it = mEventRegistry.find(eventId);
    // Map nodes do not move, so the pointer holds until this event is removed, even as others are
    // added.
    return it != mEventRegistry.end() ? &it->second : nullptr;
}

EventRegistration* Events::GetOrCreateEventRegistration(EventID eventId) {
    if (eventId == -1) {
        return nullptr;
    }
    if (auto* registration = GetEventRegistration(eventId)) {
        return registration;
    }
    // A negative id that is not in the registry was never handed out or has been removed, so it is
    // not revived here.
    if (eventId < 0) {
        return nullptr;
    }
    EventRegistration registration;
    registration.Name = "UserDefined";
    return &mEventRegistry.emplace(eventId, std::move(registration)).first->second;
}

const Events::DispatchContext* Events::GetActiveDispatchContext() const {
    return mDispatchStack.empty() ? nullptr : &mDispatchStack.back();
}

ListenerID Events::RegisterListener(EventID eventId, EventCallback callback, EventPriority priority, const char* file,
                                    int32_t line) {
    EventRegistration* registration = GetOrCreateEventRegistration(eventId);
    if (registration == nullptr) {
        throw std::runtime_error("Trying to register listener for an invalid or unregistered event");
    }
    // Listener ids count from 0 within each event, so one identifies a listener only together with
    // its event id.
    const ListenerID listenerId = registration->NextListenerID++;
    // Tells listeners of equal priority apart by their order of registration; GetRunOrder pairs
    // the two.
    const uint64_t sequence = registration->NextListenerSequence++;
    const auto self = std::dynamic_pointer_cast<Tickable>(TryGetSharedComponent());
    auto listener = std::make_shared<ListenerAction>(eventId, listenerId, priority, sequence, this, self, callback,
                                                     EventMetadata{file, line, 0});
    registration->Listeners[listenerId] = listener;
    GetActionList().Add(listener, false);
    return listenerId;
}

void Events::UnregisterListener(EventID eventId, ListenerID listenerId) {
    if (eventId == -1 || listenerId == -1) {
        return;
    }
    EventRegistration* registration = GetEventRegistration(eventId);
    if (registration == nullptr) {
        return;
    }
    const auto it = registration->Listeners.find(listenerId);
    if (it == registration->Listeners.end()) {
        return;
    }
    // This copy keeps the listener alive until the function returns, after both holders have let
    // go.
    const std::shared_ptr<Action> listener = it->second;
    GetActionList().Remove(listener, false);
    registration->Listeners.erase(listenerId);
}

void Events::RemoveEvent(EventID eventId) {
    const auto it = mEventRegistry.find(eventId);
    if (it == mEventRegistry.end()) {
        return;
    }
    // Gathered as Action pointers so that one Remove call takes them all, before the registration
    // goes.
    std::vector<std::shared_ptr<Action>> listeners;
    listeners.reserve(it->second.Listeners.size());
    for (const auto& [listenerId, listener] : it->second.Listeners) {
        listeners.push_back(listener);
    }
    if (!listeners.empty()) {
        GetActionList().Remove(listeners, false);
    }
    mEventRegistry.erase(eventId);
}

void Events::CallEvent(EventID eventId, IEvent* event, const char* file, int32_t line, const char* key) {
    // Calling an unseen id from 0 up registers it, while an unknown negative id is ignored, where
    // RegisterListener would throw.
    if (GetOrCreateEventRegistration(eventId) == nullptr) {
        return;
    }
    // Only the pointers are stored, so event, file and key must outlive the call. If a listener of
    // event 5 calls event 7, 7 is on top until its tick ends, then 5 is active again.
    mDispatchStack.push_back(DispatchContext{eventId, event, file, line, key});
    // Popped also when a listener throws; the exception goes on to the caller.
    struct PopOnExit {
        std::deque<DispatchContext>& Stack;
        ~PopOnExit() { Stack.pop_back(); }
    } popOnExit{mDispatchStack};
    Tickable::Tick(eventId);
}

} // namespace Lumo
