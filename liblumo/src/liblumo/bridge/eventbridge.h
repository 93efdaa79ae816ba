#pragma once

// The event bus under plain functions, for C code and for callers that hold no framework context. Also a C header.

#include "lumo/core/EventTypes.h"

#ifdef __cplusplus
#include <memory>

namespace Lumo {
class Events;
}

// The bus that the plain functions below forward to; replacing it while a call runs is safe.
void EventSystemSetEvents(std::shared_ptr<Lumo::Events> events);
std::shared_ptr<Lumo::Events> EventSystemGetEvents();

extern "C" {
#endif

/* Without a bus: -1 from the two registering functions, nothing from the others. */
EventID EventSystemRegisterEvent(const char* name);
ListenerID EventSystemRegisterListener(EventID eventId, EventCallback callback, EventPriority priority,
                                       const char* file, int32_t line);
void EventSystemUnregisterEvent(EventID eventId);
void EventSystemUnregisterListener(EventID eventId, ListenerID listenerId);
void EventSystemCallEvent(EventID eventId, void* event, const char* file, int32_t line, const char* key);

#ifdef __cplusplus
}
#endif
