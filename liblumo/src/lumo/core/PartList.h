/*
 * Adds, removes and looks up parts in one ordered vector. Additions and removals go through the
 * single-part Add or Remove, which ask the veto hook, prune, check the id, change mList and then
 * call the list's hook followed by the part's own. If either of those last two throws, the change
 * is taken back and the caller gets Failed instead of the exception. The bulk forms loop over
 * these two and merge the codes with Fold. Lookups hand out strong pointers whether the entries
 * are stored strong or weak.
 */
#pragma once

// The list type the whole object model is built from: components, actions and tickables are all held in one.

#include "lumo/core/ListReturnCode.h"
#include "lumo/core/Part.h"
#include "lumo/core/PartListStoredPtrTraits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Lumo {

// An ordered list of parts, unique by id, that either co-owns its entries or only observes them. Concrete lists veto
// changes through CanAdd/CanRemove and react to them through Added/Removed. Not thread-safe: the caller serialises.
template <typename T, typename StoredPtr = std::shared_ptr<T>> class PartList : public Part {
public:
    using Element = T;
    using StrongPtr = std::shared_ptr<T>;
    using Traits = PartListStoredPtrTraits<StoredPtr>;
    using Snapshot = std::vector<StrongPtr>;

    PartList() = default;
    explicit PartList(size_t initialAllocation) { mList.reserve(initialAllocation); }
    ~PartList() override = default;

    // Lookups. Every one of them first drops expired entries.
    bool Has(const StrongPtr& part) const;
    bool Has(uint64_t id) const;
    bool Has() const;
    StrongPtr Get(uint64_t id) const;
    size_t GetCount() const;
    std::shared_ptr<Snapshot> Get() const;
    std::shared_ptr<Snapshot> Get(const std::vector<uint64_t>& ids) const;
    // Reads the counter without pruning, so entries that expired since the last prune are not
    // counted yet. Each addition, each erasure and each prune that drops something raises it by
    // one.
    uint64_t GetMutationVersion() const { return mMutationVersion; }

    // The first entry whose dynamic type is U (or derives from U); shares the entry's reference count.
    template <typename U> std::shared_ptr<U> GetFirst() const;

    // Changes.
    ListReturnCode Add(const StrongPtr& part, bool forced = false);
    ListReturnCode Add(const std::vector<StrongPtr>& parts, bool forced = false);
    ListReturnCode Remove(const StrongPtr& part, bool forced = false);
    // Pass both arguments: a lone number converts to bool and selects the overload below, which
    // goes through the whole list.
    ListReturnCode Remove(uint64_t id, bool forced);
    ListReturnCode Remove(bool forced = false);
    ListReturnCode Remove(const std::vector<StrongPtr>& parts, bool forced = false);
    ListReturnCode Remove(const std::vector<uint64_t>& ids, bool forced);

protected:
    // Veto and notification hooks.
    virtual bool CanAdd(const StrongPtr& part) { return true; }
    virtual bool CanRemove(const StrongPtr& part) { return true; }
    // Runs when the part is already in mList, before the part's OnAdded. The flag is true only if
    // force overrode a veto, not whenever the caller asked for force.
    virtual void Added(const StrongPtr& part, bool forced) {}
    virtual void Removed(const StrongPtr& part, bool forced) {}

    void PruneExpired() const;
    bool ContainsIdUnlocked(uint64_t id) const;
    bool EraseByIdUnlocked(uint64_t id, StrongPtr* removed);

    static StrongPtr LockPtr(const StoredPtr& stored) { return Traits::Lock(stored); }
    static StoredPtr StorePtr(const StrongPtr& part) { return Traits::Store(part); }
    static bool IsExpiredPtr(const StoredPtr& stored) { return Traits::IsExpired(stored); }

    // Pruning expired weak entries does not change what a reader can observe, so readers may prune.
    mutable std::vector<StoredPtr> mList;
    mutable uint64_t mMutationVersion = 0;

private:
    // A later code wins when it is better than the result so far or reports a failure.
    static ListReturnCode Fold(ListReturnCode result, ListReturnCode code) {
        // From Success (1), a Duplicate (0) changes nothing, while NotPermitted (-2) replaces it.
        // From NotPermitted, a later Success is greater and takes over again, so the result is not
        // a record of every failure.
        const auto c = static_cast<int32_t>(code);
        return (c > static_cast<int32_t>(result) || c < 0) ? code : result;
    }
};

template <typename T, typename StoredPtr> void PartList<T, StoredPtr>::PruneExpired() const {
    // remove_if keeps the surviving entries in order. However many expired, the version rises
    // once.
    const auto end = std::remove_if(mList.begin(), mList.end(), [](const StoredPtr& p) { return IsExpiredPtr(p); });
    if (end != mList.end()) {
        mList.erase(end, mList.end());
        ++mMutationVersion;
    }
}

template <typename T, typename StoredPtr> bool PartList<T, StoredPtr>::ContainsIdUnlocked(uint64_t id) const {
    for (const auto& stored : mList) {
        if constexpr (Traits::IsStrong) {
            if (stored && stored->GetId() == id) {
                return true;
            }
        } else {
            // The lock keeps the part alive while its id is read; an entry that expired after the
            // last prune gives null and is passed over.
            const auto part = stored.lock();
            if (part && part->GetId() == id) {
                return true;
            }
        }
    }
    return false;
}

template <typename T, typename StoredPtr>
bool PartList<T, StoredPtr>::EraseByIdUnlocked(uint64_t id, StrongPtr* removed) {
    for (auto it = mList.begin(); it != mList.end(); ++it) {
        // The strong pointer is taken before the erase, so the part outlives its entry and can be
        // handed to the caller. The erase invalidates the iterator, hence the immediate return.
        auto part = LockPtr(*it);
        if (part && part->GetId() == id) {
            mList.erase(it);
            ++mMutationVersion;
            if (removed != nullptr) {
                *removed = std::move(part);
            }
            return true;
        }
    }
    return false;
}

template <typename T, typename StoredPtr> bool PartList<T, StoredPtr>::Has(const StrongPtr& part) const {
    if (!part) {
        return false;
    }
    PruneExpired();
    // Compares ids, not addresses.
    return ContainsIdUnlocked(part->GetId());
}

template <typename T, typename StoredPtr> bool PartList<T, StoredPtr>::Has(uint64_t id) const {
    PruneExpired();
    return ContainsIdUnlocked(id);
}

template <typename T, typename StoredPtr> bool PartList<T, StoredPtr>::Has() const {
    PruneExpired();
    return !mList.empty();
}

template <typename T, typename StoredPtr>
typename PartList<T, StoredPtr>::StrongPtr PartList<T, StoredPtr>::Get(uint64_t id) const {
    PruneExpired();
    for (const auto& stored : mList) {
        auto part = LockPtr(stored);
        if (part && part->GetId() == id) {
            return part;
        }
    }
    return nullptr;
}

template <typename T, typename StoredPtr> size_t PartList<T, StoredPtr>::GetCount() const {
    PruneExpired();
    return mList.size();
}

template <typename T, typename StoredPtr>
std::shared_ptr<typename PartList<T, StoredPtr>::Snapshot> PartList<T, StoredPtr>::Get() const {
    PruneExpired();
    // The snapshot co-owns its parts, so they stay alive while the caller holds it, even if they
    // leave the list or the list only observes them. Changing the vector does not touch the list.
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->reserve(mList.size());
    for (const auto& stored : mList) {
        if (auto part = LockPtr(stored)) {
            snapshot->push_back(std::move(part));
        }
    }
    return snapshot;
}

template <typename T, typename StoredPtr>
std::shared_ptr<typename PartList<T, StoredPtr>::Snapshot>
PartList<T, StoredPtr>::Get(const std::vector<uint64_t>& ids) const {
    PruneExpired();
    auto snapshot = std::make_shared<Snapshot>();
    // Walks the list rather than the ids, so the result is in list order: asking for {7, 3} of a
    // list holding 3 then 7 returns 3, 7. Unknown ids are left out and repeated ids add nothing.
    for (const auto& stored : mList) {
        auto part = LockPtr(stored);
        if (part && std::find(ids.begin(), ids.end(), part->GetId()) != ids.end()) {
            snapshot->push_back(std::move(part));
        }
    }
    return snapshot;
}

template <typename T, typename StoredPtr>
template <typename U>
std::shared_ptr<U> PartList<T, StoredPtr>::GetFirst() const {
    PruneExpired();
    for (const auto& stored : mList) {
        if constexpr (Traits::IsStrong) {
            // Test the raw pointer first so that a miss costs no reference-count traffic.
            if (auto* match = dynamic_cast<U*>(stored.get())) {
                // Uses the original's control block with the cast pointer, so the result keeps the
                // whole part alive even when U is only one of its bases.
                return std::shared_ptr<U>(stored, match);
            }
        } else {
            auto part = stored.lock();
            if (auto* match = dynamic_cast<U*>(part.get())) {
                return std::shared_ptr<U>(std::move(part), match);
            }
        }
    }
    return nullptr;
}

template <typename T, typename StoredPtr>
ListReturnCode PartList<T, StoredPtr>::Add(const StrongPtr& partArg, bool forced) {
    // A copy: the argument may refer to storage that the hooks change.
    const StrongPtr part = partArg;
    if (!part) {
        return ListReturnCode::Failed;
    }
    // Asked even when forced, because the answer decides whether this counts as a forced change.
    // Force overrides the veto only: a null part or a duplicate id is still refused.
    const bool permitted = CanAdd(part);
    if (!permitted && !forced) {
        return ListReturnCode::NotPermitted;
    }
    PruneExpired();
    const uint64_t id = part->GetId();
    if (ContainsIdUnlocked(id)) {
        return ListReturnCode::Duplicate;
    }
    mList.push_back(StorePtr(part));
    ++mMutationVersion;

    // With force and no veto this is false, and the result is Success (1) rather than
    // ForcedSuccess (2).
    const bool hookForced = forced && !permitted;
    try {
        Added(part, hookForced);
        part->OnAdded(hookForced);
    } catch (...) {
        // Looks the entry up by id again, since the hooks may have moved or removed it before the
        // throw.
        PruneExpired();
        EraseByIdUnlocked(id, nullptr);
        return ListReturnCode::Failed;
    }
    return hookForced ? ListReturnCode::ForcedSuccess : ListReturnCode::Success;
}

template <typename T, typename StoredPtr>
ListReturnCode PartList<T, StoredPtr>::Add(const std::vector<StrongPtr>& parts, bool forced) {
    if (parts.empty()) {
        return ListReturnCode::NoItemsProvided;
    }
    // Only a starting value: any code from the first Add replaces it, being either negative or
    // above -3. Parts are added one by one, so a later failure leaves the earlier ones in the
    // list.
    auto result = ListReturnCode::NotFound;
    for (const auto& part : parts) {
        result = Fold(result, Add(part, forced));
    }
    return result;
}

template <typename T, typename StoredPtr>
ListReturnCode PartList<T, StoredPtr>::Remove(const StrongPtr& partArg, bool forced) {
    const StrongPtr part = partArg;
    if (!part) {
        return ListReturnCode::Failed;
    }
    // The veto comes before the membership check, so a vetoed part that is not in the list gives
    // NotPermitted, not NotFound.
    const bool permitted = CanRemove(part);
    if (!permitted && !forced) {
        return ListReturnCode::NotPermitted;
    }
    PruneExpired();
    const uint64_t id = part->GetId();
    StrongPtr removed;
    if (!EraseByIdUnlocked(id, &removed)) {
        return ListReturnCode::NotFound;
    }

    const bool hookForced = forced && !permitted;
    try {
        // The hooks see the list without the part, while the local pointers keep it alive even if
        // the list held the last other reference.
        Removed(removed, hookForced);
        removed->OnRemoved(hookForced);
    } catch (...) {
        PruneExpired();
        // A hook may have added the part again before the throw; the check keeps ids unique.
        // Otherwise it returns at the end of the list, not at its old position.
        if (!ContainsIdUnlocked(id)) {
            mList.push_back(StorePtr(removed));
            ++mMutationVersion;
        }
        return ListReturnCode::Failed;
    }
    return hookForced ? ListReturnCode::ForcedSuccess : ListReturnCode::Success;
}

template <typename T, typename StoredPtr> ListReturnCode PartList<T, StoredPtr>::Remove(uint64_t id, bool forced) {
    // Resolves the id to a strong pointer first, so an unknown id is reported without asking
    // CanRemove.
    const StrongPtr part = Get(id);
    if (!part) {
        return ListReturnCode::NotFound;
    }
    return Remove(part, forced);
}

template <typename T, typename StoredPtr> ListReturnCode PartList<T, StoredPtr>::Remove(bool forced) {
    PruneExpired();
    // An empty list gives NotFound here, whereas the overloads taking a vector answer an empty
    // argument with NoItemsProvided.
    if (mList.empty()) {
        return ListReturnCode::NotFound;
    }
    // The hooks may change the list while we walk it.
    const auto snapshot = Get();
    auto result = ListReturnCode::NotFound;
    for (const auto& part : *snapshot) {
        result = Fold(result, Remove(part, forced));
    }
    return result;
}

template <typename T, typename StoredPtr>
ListReturnCode PartList<T, StoredPtr>::Remove(const std::vector<StrongPtr>& parts, bool forced) {
    if (parts.empty()) {
        return ListReturnCode::NoItemsProvided;
    }
    auto result = ListReturnCode::NotFound;
    for (const auto& part : parts) {
        result = Fold(result, Remove(part, forced));
    }
    return result;
}

template <typename T, typename StoredPtr>
ListReturnCode PartList<T, StoredPtr>::Remove(const std::vector<uint64_t>& ids, bool forced) {
    if (ids.empty()) {
        return ListReturnCode::NoItemsProvided;
    }
    auto result = ListReturnCode::NotFound;
    for (const uint64_t id : ids) {
        // A repeated id is NotFound the second time, and being negative that code replaces an
        // earlier Success.
        result = Fold(result, Remove(id, forced));
    }
    return result;
}

} // namespace Lumo
