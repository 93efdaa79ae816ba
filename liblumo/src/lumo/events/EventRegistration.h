#pragma once

// What the event bus keeps for each event it knows.

#include "lumo/core/EventTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Lumo {

class ListenerAction;

// One registered event of the bus.
struct EventRegistration {
    // Not owned: the caller's text must outlive the registration.
    const char* Name = "Unknown";
    ListenerID NextListenerID = 0;
    uint64_t NextListenerSequence = 0;
    // Carried for callers; the bus never fills it.
    std::map<std::string, EventMetadata> Callers;
    std::map<ListenerID, std::shared_ptr<ListenerAction>> Listeners;
};

} // namespace Lumo
