#pragma once

// The list that holds a tickable's actions and starts and stops them as they come and go.

#include "lumo/core/Action.h"
#include "lumo/core/PartList.h"

namespace Lumo {

// Starts an action when it joins the list and stops it when it leaves.
class ActionList : public PartList<Action> {
public:
    ActionList();
    ~ActionList() override;

protected:
    void Added(const std::shared_ptr<Action>& action, bool forced) override;
    void Removed(const std::shared_ptr<Action>& action, bool forced) override;
};

extern template class PartList<Action, std::shared_ptr<Action>>;

} // namespace Lumo
