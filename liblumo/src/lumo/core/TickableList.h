#pragma once

// A context's tickable components, in the order they are ticked.

#include "lumo/core/PartList.h"

#include <memory>

namespace Lumo {

class TickableComponent;

// A context's tickable components, kept in ascending tick order; equal orders keep their insertion order.
class TickableList : public PartList<TickableComponent> {
public:
    TickableList();
    ~TickableList() override;

    TickableList& Sort();

protected:
    void Added(const std::shared_ptr<TickableComponent>& component, bool forced) override;
};

extern template class PartList<TickableComponent, std::shared_ptr<TickableComponent>>;

} // namespace Lumo
