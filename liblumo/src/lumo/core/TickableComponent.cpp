/*
 * Ties a tickable to its context's ordered list. The constructors only store event ids or actions;
 * RegisterWithContext, which needs a shared pointer to own the object, turns them into registered
 * actions, tries to start ticking and enters the list. SetContext later moves the component
 * between lists, UnregisterFromContext removes it, and GetOrder supplies the sort key.
 */
#include "lumo/core/TickableComponent.h"

#include "lumo/core/Context.h"
#include "lumo/core/EventAction.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

namespace Lumo {

TickableComponent::TickableComponent(std::string name, const std::shared_ptr<Context>& context, TickGroup tickGroup,
                                     TickPriority tickPriority, const std::vector<EventID>& eventIds)
    : Tickable(false), Component(std::move(name), context), mTickGroup(tickGroup), mTickPriority(tickPriority),
      mPendingEventIds(eventIds) {}

TickableComponent::TickableComponent(std::string name, const std::shared_ptr<Context>& context, TickGroup tickGroup,
                                     TickPriority tickPriority, const std::vector<std::shared_ptr<Action>>& actions)
    : Tickable(false), Component(std::move(name), context), mTickGroup(tickGroup), mTickPriority(tickPriority),
      mPendingActions(actions) {}

TickableComponent::~TickableComponent() = default;

std::shared_ptr<TickableComponent> TickableComponent::GetSharedTickableComponent() {
    return std::dynamic_pointer_cast<TickableComponent>(TryGetSharedComponent());
}

bool TickableComponent::RegisterWithContext() {
    const auto self = GetSharedTickableComponent();
    if (!self) {
        LUMO_LOG(SPDLOG_WARN, "RegisterWithContext failed for {}: shared self unavailable", ToString());
        return false;
    }
    for (const EventID eventId : mPendingEventIds) {
        // The event action is built with the shared self, so this step has to wait until
        // construction is over.
        GetActionList().Add(std::make_shared<EventAction>(eventId, self), false);
    }
    for (const auto& action : mPendingActions) {
        GetActionList().Add(action, false);
    }
    // With nothing pending the component joins the list without being started here. CanStart may
    // also refuse, and registration still returns true.
    if (!mPendingEventIds.empty() || !mPendingActions.empty()) {
        Start(false);
    }
    // A missing context is no failure: the component keeps its actions and can join a list later
    // through SetContext.
    if (const auto context = GetContext()) {
        context->GetTickableComponents().Add(self, false);
    }
    return true;
}

void TickableComponent::UnregisterFromContext() {
    const auto self = GetSharedTickableComponent();
    const auto context = GetContext();
    if (context && self) {
        context->GetTickableComponents().Remove(self, false);
    }
}

TickableComponent& TickableComponent::SetContext(const std::shared_ptr<Context>& context) {
    const auto self = GetSharedTickableComponent();
    // The old context has to be read and left before Part::SetContext replaces it, or the
    // component would stay in the old list.
    if (const auto oldContext = GetContext(); oldContext && self) {
        oldContext->GetTickableComponents().Remove(self, false);
    }
    Part::SetContext(context);
    if (context && self) {
        context->GetTickableComponents().Add(self, false);
    }
    return *this;
}

TickableComponent& TickableComponent::SetTickGroup(TickGroup tickGroup) {
    mTickGroup = tickGroup;
    return *this;
}

TickableComponent& TickableComponent::SetTickPriority(TickPriority tickPriority) {
    mTickPriority = tickPriority;
    return *this;
}

uint64_t TickableComponent::GetOrder() const {
    // Widening to 64 bits comes before the shift, since shifting a 32-bit value by 32 is
    // undefined. Group 1 with priority 2 gives 4294967298, above group 0 with any priority, whose
    // largest key is 4294967295.
    return (static_cast<uint64_t>(static_cast<uint32_t>(mTickGroup)) << 32) |
           static_cast<uint64_t>(static_cast<uint32_t>(mTickPriority));
}

bool TickableComponent::ActionRan(EventID eventId) {
    return true;
}

} // namespace Lumo
