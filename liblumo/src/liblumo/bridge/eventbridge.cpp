#include "liblumo/bridge/eventbridge.h"

#include "lumo/events/Events.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <utility>

namespace {

struct EventsSlot {
    // The bus logs when it is destroyed at exit; touching the logging registry first makes it outlive this slot.
    EventsSlot() { spdlog::default_logger_raw(); }

    std::mutex Mutex;
    std::shared_ptr<Lumo::Events> Pointer; // guarded by Mutex
};

// The process-wide bus of the bridge.
EventsSlot& TheEventsSlot() {
    static EventsSlot sEvents;
    return sEvents;
}

// Installed at composition, taken out by its teardown; the slot holds a lock, so freshness is read under it.
[[maybe_unused]] const bool kEventsSlotRegistered =
    Lumo::StateRecords::Register("console bridges, events", &TheEventsSlot(), [] {
        std::lock_guard lock(TheEventsSlot().Mutex);
        return TheEventsSlot().Pointer == nullptr;
    });

} // namespace

void EventSystemSetEvents(std::shared_ptr<Lumo::Events> events) {
    std::shared_ptr<Lumo::Events> previous;
    {
        std::lock_guard lock(TheEventsSlot().Mutex);
        previous = std::exchange(TheEventsSlot().Pointer, std::move(events));
    }
    // The old bus may go here, outside the lock: its destruction logs.
}

std::shared_ptr<Lumo::Events> EventSystemGetEvents() {
    std::lock_guard lock(TheEventsSlot().Mutex);
    return TheEventsSlot().Pointer;
}

extern "C" {

EventID EventSystemRegisterEvent(const char* name) {
    const auto events = EventSystemGetEvents();
    return events ? events->RegisterEvent(name) : -1;
}

ListenerID EventSystemRegisterListener(EventID eventId, EventCallback callback, EventPriority priority,
                                       const char* file, int32_t line) {
    const auto events = EventSystemGetEvents();
    return events ? events->RegisterListener(eventId, callback, priority, file, line) : -1;
}

void EventSystemUnregisterEvent(EventID eventId) {
    if (const auto events = EventSystemGetEvents()) {
        events->RemoveEvent(eventId);
    }
}

void EventSystemUnregisterListener(EventID eventId, ListenerID listenerId) {
    if (const auto events = EventSystemGetEvents()) {
        events->UnregisterListener(eventId, listenerId);
    }
}

void EventSystemCallEvent(EventID eventId, void* event, const char* file, int32_t line, const char* key) {
    if (const auto events = EventSystemGetEvents()) {
        events->CallEvent(eventId, static_cast<IEvent*>(event), file, line, key);
    }
}

} // extern "C"
