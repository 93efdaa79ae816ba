#pragma once

// An action bound to an event id, the kind a tickable runs when ticked with that id.

#include "lumo/core/Action.h"
#include "lumo/core/EventTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace Lumo {

using EventActionCppCallback = std::function<bool(EventID, uintptr_t)>;
// A raw callback is the address of a plain function of this type, held as a number.
using EventActionRawFunction = bool (*)(EventID, uintptr_t);
using EventActionCallback = std::variant<std::monostate, EventActionCppCallback, uintptr_t>;

// Runs a callback for its event id: a function object, a plain function address or, with neither, the owning
// tickable component's ActionRan hook.
class EventAction : public Action {
public:
    EventAction(EventID eventId, const std::shared_ptr<Tickable>& tickable);
    EventAction(EventID eventId, const std::shared_ptr<Tickable>& tickable, EventActionCppCallback callback,
                uintptr_t data);
    EventAction(EventID eventId, const std::shared_ptr<Tickable>& tickable, uintptr_t rawCallback, uintptr_t data);
    ~EventAction() override;

    EventID GetEventId() const { return mEventId; }

    bool HasCallback() const { return !std::holds_alternative<std::monostate>(mCallback); }
    bool GetHasCppCallback() const { return std::holds_alternative<EventActionCppCallback>(mCallback); }
    bool GetHasRawCallback() const;
    const EventActionCallback& GetCallback() const { return mCallback; }

    // Every setter returns the action so that calls can be chained. Clearing the callback also clears the data.
    EventAction& SetCallback(EventActionCppCallback callback, uintptr_t data);
    EventAction& SetCallback(EventActionCppCallback callback);
    EventAction& SetCallback(uintptr_t rawCallback, uintptr_t data);
    EventAction& SetCallback(uintptr_t rawCallback);
    EventAction& SetCallback(const EventActionCallback& callback, uintptr_t data);
    EventAction& SetCallback(const EventActionCallback& callback);
    EventAction& ClearCallback();

    uintptr_t GetCallbackPointerData() const { return mCallbackPointerData; }
    EventAction& SetCallbackPointerData(uintptr_t data);

    // Where the action runs among its event's actions, lowest first (a listener's priority, then its registration);
    // none for an action that keeps its place.
    virtual std::optional<std::pair<int32_t, uint64_t>> GetRunOrder() const { return std::nullopt; }

    bool ActionRan() override;

private:
    EventID mEventId;
    EventActionCallback mCallback;
    uintptr_t mCallbackPointerData = 0;
};

} // namespace Lumo
