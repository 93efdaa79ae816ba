#pragma once

// A service that takes part in ticking, ordered among the others by its context.

#include "lumo/core/Component.h"
#include "lumo/core/EventTypes.h"
#include "lumo/core/TickTypes.h"
#include "lumo/core/Tickable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Action;
class Context;

// A component that is also a tickable; its context keeps it, ordered by tick group and priority, in its tickable list.
class TickableComponent : public Tickable, public Component, public std::enable_shared_from_this<TickableComponent> {
public:
    TickableComponent(std::string name, const std::shared_ptr<Context>& context, TickGroup tickGroup,
                      TickPriority tickPriority, const std::vector<EventID>& eventIds = {});
    TickableComponent(std::string name, const std::shared_ptr<Context>& context, TickGroup tickGroup,
                      TickPriority tickPriority, const std::vector<std::shared_ptr<Action>>& actions);
    ~TickableComponent() override;

    // Subscribes to the pending event ids and actions and joins the context's tickable list.
    bool RegisterWithContext();
    void UnregisterFromContext();

    using Component::GetContext;
    // Moves the component from the old context's tickable list to the new one's.
    TickableComponent& SetContext(const std::shared_ptr<Context>& context);

    TickGroup GetTickGroup() const { return mTickGroup; }
    TickPriority GetTickPriority() const { return mTickPriority; }
    // Neither setter re-sorts the context's list; the next addition does.
    TickableComponent& SetTickGroup(TickGroup tickGroup);
    TickableComponent& SetTickPriority(TickPriority tickPriority);
    // Group in the upper 32 bits, priority in the lower.
    uint64_t GetOrder() const;

    // What an event action without a callback calls.
    virtual bool ActionRan(EventID eventId);

private:
    std::shared_ptr<TickableComponent> GetSharedTickableComponent();

    TickGroup mTickGroup;
    TickPriority mTickPriority;
    std::vector<EventID> mPendingEventIds;
    std::vector<std::shared_ptr<Action>> mPendingActions;
};

} // namespace Lumo
