#pragma once

// Lets one part-list template serve both lists that own their entries and lists that only observe them.

#include <memory>

namespace Lumo {

// How a part list turns its stored pointers into strong ones: a strong list co-owns its entries, a weak list only
// observes them.
template <typename StoredPtr> struct PartListStoredPtrTraits;

template <typename T> struct PartListStoredPtrTraits<std::shared_ptr<T>> {
    static constexpr bool IsStrong = true;

    static std::shared_ptr<T> Lock(const std::shared_ptr<T>& stored) { return stored; }
    static bool IsExpired(const std::shared_ptr<T>& stored) { return stored == nullptr; }
    static std::shared_ptr<T> Store(const std::shared_ptr<T>& part) { return part; }
};

template <typename T> struct PartListStoredPtrTraits<std::weak_ptr<T>> {
    static constexpr bool IsStrong = false;

    static std::shared_ptr<T> Lock(const std::weak_ptr<T>& stored) { return stored.lock(); }
    static bool IsExpired(const std::weak_ptr<T>& stored) { return stored.expired(); }
    static std::weak_ptr<T> Store(const std::shared_ptr<T>& part) { return part; }
};

} // namespace Lumo
