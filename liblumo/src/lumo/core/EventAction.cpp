/*
 * Keeps one callback in a three-way variant and calls it with the event id and a caller's number
 * when the action runs. Whatever a setter is given ends up as a function object, a non-zero
 * address or nothing at all, since empty input is turned into nothing. ActionRan tries the
 * address, then the function object, then the owning component's hook, and passes back the bool of
 * the one it called.
 */
#include "lumo/core/EventAction.h"

#include "lumo/core/TickableComponent.h"

namespace Lumo {

EventAction::EventAction(EventID eventId, const std::shared_ptr<Tickable>& tickable)
    : Action(tickable), mEventId(eventId) {}

EventAction::EventAction(EventID eventId, const std::shared_ptr<Tickable>& tickable, EventActionCppCallback callback,
                         uintptr_t data)
    : Action(tickable), mEventId(eventId) {
    SetCallback(std::move(callback), data);
}

EventAction::EventAction(EventID eventId, const std::shared_ptr<Tickable>& tickable, uintptr_t rawCallback,
                         uintptr_t data)
    : Action(tickable), mEventId(eventId) {
    SetCallback(rawCallback, data);
}

EventAction::~EventAction() = default;

bool EventAction::GetHasRawCallback() const {
    const auto* raw = std::get_if<uintptr_t>(&mCallback);
    return raw != nullptr && *raw != 0;
}

EventAction& EventAction::SetCallback(EventActionCppCallback callback, uintptr_t data) {
    if (!callback) {
        return ClearCallback();
    }
    mCallback = std::move(callback);
    mCallbackPointerData = data;
    return *this;
}

// Resets the data to 0 as well, so a number set earlier with SetCallbackPointerData does not carry
// over.
EventAction& EventAction::SetCallback(EventActionCppCallback callback) {
    return SetCallback(std::move(callback), 0);
}

EventAction& EventAction::SetCallback(uintptr_t rawCallback, uintptr_t data) {
    if (rawCallback == 0) {
        return ClearCallback();
    }
    mCallback = rawCallback;
    mCallbackPointerData = data;
    return *this;
}

EventAction& EventAction::SetCallback(uintptr_t rawCallback) {
    return SetCallback(rawCallback, 0);
}

// The argument may be this action's own GetCallback(): the held alternative is passed on by value,
// so it is copied before mCallback is overwritten.
EventAction& EventAction::SetCallback(const EventActionCallback& callback, uintptr_t data) {
    if (const auto* function = std::get_if<EventActionCppCallback>(&callback)) {
        return SetCallback(*function, data);
    }
    if (const auto* raw = std::get_if<uintptr_t>(&callback)) {
        return SetCallback(*raw, data);
    }
    return ClearCallback();
}

EventAction& EventAction::SetCallback(const EventActionCallback& callback) {
    return SetCallback(callback, 0);
}

EventAction& EventAction::ClearCallback() {
    mCallback = std::monostate{};
    mCallbackPointerData = 0;
    return *this;
}

EventAction& EventAction::SetCallbackPointerData(uintptr_t data) {
    mCallbackPointerData = data;
    return *this;
}

bool EventAction::ActionRan() {
    if (const auto* raw = std::get_if<uintptr_t>(&mCallback); raw != nullptr && *raw != 0) {
        // The number must be the address of a live function of exactly this type; the cast cannot
        // check it.
        return reinterpret_cast<EventActionRawFunction>(*raw)(mEventId, mCallbackPointerData);
    }
    if (const auto* function = std::get_if<EventActionCppCallback>(&mCallback)) {
        return (*function)(mEventId, mCallbackPointerData);
    }
    // The local pointer keeps the owner alive during its hook. Without an owner, or with one that
    // is no TickableComponent, the cast gives null and the result is true.
    const auto tickable = GetTickable();
    if (auto* component = dynamic_cast<TickableComponent*>(tickable.get())) {
        return component->ActionRan(mEventId);
    }
    return true;
}

} // namespace Lumo
