/*
 * Ties an action's running state to its membership; a forced add or removal still lets CanStart or
 * CanStop refuse.
 */
#include "lumo/core/ActionList.h"

namespace Lumo {

ActionList::ActionList() = default;

ActionList::~ActionList() = default;

void ActionList::Added(const std::shared_ptr<Action>& action, bool forced) {
    action->Start(false);
}

void ActionList::Removed(const std::shared_ptr<Action>& action, bool forced) {
    action->Stop(false);
}

template class PartList<Action, std::shared_ptr<Action>>;

} // namespace Lumo
