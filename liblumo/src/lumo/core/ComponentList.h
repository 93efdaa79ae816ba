#pragma once

// The lists that link components to their children and parents, keeping both sides in step.

#include "lumo/core/PartList.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Component;

enum class ComponentListRole { None = 0, Children = 1, Parents = 2 };

// A component's list of children (strong) or of parents (weak). Adding or removing on one side updates the other
// side, and a new child takes its parent's context.
template <typename StoredPtr> class BasicComponentList : public PartList<Component, StoredPtr> {
    using Base = PartList<Component, StoredPtr>;

public:
    using Base::Get;
    using Base::Has;
    using typename Base::Snapshot;
    using typename Base::StrongPtr;

    // An ownerless list keeps nothing in step.
    BasicComponentList();
    explicit BasicComponentList(size_t initialAllocation);
    BasicComponentList(Component* owner, ComponentListRole role);
    ~BasicComponentList() override;

    // Name lookups: exact, case-sensitive matches, in list order.
    bool Has(const std::string& name) const;
    std::shared_ptr<Snapshot> Get(const std::string& name) const;
    std::shared_ptr<Snapshot> Get(const std::vector<std::string>& names) const;

protected:
    void Added(const StrongPtr& component, bool forced) override;
    void Removed(const StrongPtr& component, bool forced) override;

private:
    StrongPtr LockOwner(const StrongPtr& other) const;

    Component* mOwner = nullptr;
    ComponentListRole mRole = ComponentListRole::None;
};

using ComponentList = BasicComponentList<std::shared_ptr<Component>>;
using ParentComponentList = BasicComponentList<std::weak_ptr<Component>>;

extern template class PartList<Component, std::shared_ptr<Component>>;
extern template class PartList<Component, std::weak_ptr<Component>>;
extern template class BasicComponentList<std::shared_ptr<Component>>;
extern template class BasicComponentList<std::weak_ptr<Component>>;

} // namespace Lumo
