/*
 * Sorts the components by GetOrder whenever Added is called, comparing the keys as they are then.
 */
#include "lumo/core/TickableList.h"

#include "lumo/core/TickableComponent.h"

#include <algorithm>

namespace Lumo {

TickableList::TickableList() = default;

TickableList::~TickableList() = default;

TickableList& TickableList::Sort() {
    std::stable_sort(
        mList.begin(), mList.end(),
        [](const std::shared_ptr<TickableComponent>& left, const std::shared_ptr<TickableComponent>& right) {
            return left->GetOrder() < right->GetOrder();
        });
    return *this;
}

void TickableList::Added(const std::shared_ptr<TickableComponent>& component, bool forced) {
    Sort();
}

// Supplies the instantiation that the header's extern template declaration promises, at a point
// where TickableComponent is a complete type.
template class PartList<TickableComponent, std::shared_ptr<TickableComponent>>;

} // namespace Lumo
