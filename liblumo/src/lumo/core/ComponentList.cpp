/*
 * Keeps both ends of a parent and child link in agreement. A change to one list runs its Added or
 * Removed hook, which makes the matching change in the other component's list; the Has checks stop
 * the two sides from calling each other endlessly. The hooks also pass the context down to a new
 * child's subtree, and tie a tickable component's place in the context's tick list to its first
 * and last parent. Without a strong pointer to the owner, a hook leaves the other side alone.
 */
#include "lumo/core/ComponentList.h"

#include "lumo/core/Component.h"
#include "lumo/core/Context.h"
#include "lumo/core/TickableComponent.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_set>

namespace Lumo {

namespace {

// Hands the context to a component and everything below it; a shared descendant or a cycle is visited once.
void PropagateContextDown(const std::shared_ptr<Component>& root, const std::shared_ptr<Context>& context) {
    std::unordered_set<uint64_t> visited;
    std::vector<std::shared_ptr<Component>> pending{root};
    while (!pending.empty()) {
        auto component = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(component->GetId()).second) {
            continue;
        }
        component->SetContext(context);
        const auto children = component->GetChildren().Get();
        // Reversed so that the children are visited in list order.
        pending.insert(pending.end(), children->rbegin(), children->rend());
    }
}

} // namespace

template <typename StoredPtr> BasicComponentList<StoredPtr>::BasicComponentList() = default;

template <typename StoredPtr>
BasicComponentList<StoredPtr>::BasicComponentList(size_t initialAllocation) : Base(initialAllocation) {}

template <typename StoredPtr>
BasicComponentList<StoredPtr>::BasicComponentList(Component* owner, ComponentListRole role)
    : mOwner(owner), mRole(role) {}

template <typename StoredPtr> BasicComponentList<StoredPtr>::~BasicComponentList() = default;

template <typename StoredPtr> bool BasicComponentList<StoredPtr>::Has(const std::string& name) const {
    this->PruneExpired();
    for (const auto& stored : this->mList) {
        auto component = this->LockPtr(stored);
        if (component && component->GetName() == name) {
            return true;
        }
    }
    return false;
}

// Names need not be unique, so this collects each match; with none the result is an empty list,
// not a null pointer.
template <typename StoredPtr>
std::shared_ptr<typename BasicComponentList<StoredPtr>::Snapshot>
BasicComponentList<StoredPtr>::Get(const std::string& name) const {
    this->PruneExpired();
    auto result = std::make_shared<Snapshot>();
    for (const auto& stored : this->mList) {
        auto component = this->LockPtr(stored);
        if (component && component->GetName() == name) {
            result->push_back(std::move(component));
        }
    }
    return result;
}

// The order follows the list, not `names`: asking for {"b", "a"} of a list holding a, b gives a,
// b. A name given twice does not repeat its component.
template <typename StoredPtr>
std::shared_ptr<typename BasicComponentList<StoredPtr>::Snapshot>
BasicComponentList<StoredPtr>::Get(const std::vector<std::string>& names) const {
    this->PruneExpired();
    auto result = std::make_shared<Snapshot>();
    for (const auto& stored : this->mList) {
        auto component = this->LockPtr(stored);
        if (component && std::find(names.begin(), names.end(), component->GetName()) != names.end()) {
            result->push_back(std::move(component));
        }
    }
    return result;
}

// Finds a strong pointer to the owner, which the list knows only by raw pointer. In a parents list
// `other` is the parent, whose children are tried first, then the owner's own lookup and last the
// context's tick list. A children list has the owner's own lookup alone.
template <typename StoredPtr>
typename BasicComponentList<StoredPtr>::StrongPtr
BasicComponentList<StoredPtr>::LockOwner(const StrongPtr& other) const {
    if (mRole == ComponentListRole::Parents) {
        // The new parent's children list may already hold the owner.
        if (auto owner = other->GetChildren().Get(mOwner->GetId())) {
            return owner;
        }
        if (auto owner = mOwner->TryGetSharedComponent()) {
            return owner;
        }
        if (auto* tickable = dynamic_cast<TickableComponent*>(mOwner)) {
            if (auto context = tickable->GetContext()) {
                return context->GetTickableComponents().Get(mOwner->GetId());
            }
        }
        return nullptr;
    }
    return mOwner->TryGetSharedComponent();
}

template <typename StoredPtr> void BasicComponentList<StoredPtr>::Added(const StrongPtr& component, bool forced) {
    if (!component || mOwner == nullptr) {
        return;
    }
    const auto owner = LockOwner(component);
    if (!owner) {
        LUMO_LOG(SPDLOG_TRACE, "Skipping Added() reciprocal sync for owner id {} during teardown", mOwner->GetId());
        return;
    }
    if (mRole == ComponentListRole::Parents) {
        if (!component->GetChildren().Has(owner)) {
            component->GetChildren().Add(owner, forced);
        }
        if (auto tickable = std::dynamic_pointer_cast<TickableComponent>(owner)) {
            // A count of one means this is the first parent; further parents leave the tick list
            // as it is.
            if (this->GetCount() == 1) {
                auto context = tickable->GetContext();
                if (context && !context->GetTickableComponents().Has(tickable)) {
                    context->GetTickableComponents().Add(tickable, false);
                }
            }
        }
    } else if (mRole == ComponentListRole::Children) {
        if (!component->GetParents().Has(owner)) {
            component->GetParents().Add(owner, forced);
        }
        // Covers the whole subtree, since the child may have been given children before it had a
        // context. An owner without a context leaves the subtree's as it is.
        if (auto context = owner->GetContext()) {
            PropagateContextDown(component, context);
        }
    }
}

template <typename StoredPtr> void BasicComponentList<StoredPtr>::Removed(const StrongPtr& component, bool forced) {
    if (!component || mOwner == nullptr) {
        return;
    }
    // This strong pointer keeps the owner alive to the end of the function, although the removal
    // below can drop the one its parent held.
    const auto owner = LockOwner(component);
    if (!owner) {
        LUMO_LOG(SPDLOG_TRACE, "Skipping Removed() reciprocal sync for owner id {} during teardown", mOwner->GetId());
        return;
    }
    if (mRole == ComponentListRole::Parents) {
        if (component->GetChildren().Has(owner)) {
            component->GetChildren().Remove(owner, forced);
        }
        if (auto tickable = std::dynamic_pointer_cast<TickableComponent>(owner)) {
            // The tick list entry goes with the last parent: of two parents, removing one leaves a
            // count of one and the entry stays.
            if (this->GetCount() == 0) {
                auto context = tickable->GetContext();
                if (context && context->GetTickableComponents().Has(tickable)) {
                    context->GetTickableComponents().Remove(tickable, false);
                }
            }
        }
    } else if (mRole == ComponentListRole::Children) {
        if (component->GetParents().Has(owner)) {
            component->GetParents().Remove(owner, forced);
        }
    }
}

// The BasicComponentList members are defined in this file and the header declares these
// instantiations extern, so a list over another pointer type needs its own lines here.
template class PartList<Component, std::shared_ptr<Component>>;
template class PartList<Component, std::weak_ptr<Component>>;
template class BasicComponentList<std::shared_ptr<Component>>;
template class BasicComponentList<std::weak_ptr<Component>>;

} // namespace Lumo
