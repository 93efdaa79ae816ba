/*
 * Compares and hashes the parts of a cache key: path or hash, owner and parent archive. Whatever
 * feeds the hash must also count in the equality, or equal identifiers would land in different
 * buckets. The setters change those parts in place, so a key must not be altered while a hashed
 * container holds it.
 */
#include "lumo/resource/ResourceIdentifier.h"

#include <functional>

namespace Lumo {
namespace {
// GetPath returns a reference, so its empty answer needs a string that outlives the call.
const std::string& EmptyPath() {
    static const std::string sEmpty;
    return sEmpty;
}
} // namespace

ResourceIdentifier::ResourceIdentifier() : mPath(std::string()) {}

ResourceIdentifier::ResourceIdentifier(const std::string& path, uintptr_t owner, std::shared_ptr<Archive> parent)
    : mPath(path), mOwner(owner), mParent(std::move(parent)) {}

ResourceIdentifier::ResourceIdentifier(uint64_t hash, uintptr_t owner, std::shared_ptr<Archive> parent)
    : mPath(hash), mOwner(owner), mParent(std::move(parent)) {}

bool ResourceIdentifier::IsPath() const {
    return mPath.index() == 0;
}

bool ResourceIdentifier::IsHash() const {
    return mPath.index() == 1;
}

const std::string& ResourceIdentifier::GetPath() const {
    const auto* path = std::get_if<std::string>(&mPath);
    return path != nullptr ? *path : EmptyPath();
}

uint64_t ResourceIdentifier::GetPathHash() const {
    const auto* hash = std::get_if<uint64_t>(&mPath);
    return hash != nullptr ? *hash : 0;
}

const ResourceIdentifier::PathOrHash& ResourceIdentifier::GetPathOrHash() const {
    return mPath;
}

uintptr_t ResourceIdentifier::GetOwner() const {
    return mOwner;
}

std::shared_ptr<Archive> ResourceIdentifier::GetParent() const {
    return mParent;
}

void ResourceIdentifier::SetPath(const std::string& path) {
    mPath = path;
}

void ResourceIdentifier::SetHash(uint64_t hash) {
    mPath = hash;
}

void ResourceIdentifier::SetPathOrHash(const PathOrHash& pathOrHash) {
    mPath = pathOrHash;
}

void ResourceIdentifier::SetOwner(uintptr_t owner) {
    mOwner = owner;
}

void ResourceIdentifier::SetParent(std::shared_ptr<Archive> parent) {
    mParent = std::move(parent);
}

bool ResourceIdentifier::operator==(const ResourceIdentifier& other) const {
    // Variant equality compares the kinds first, then the values.
    return mOwner == other.mOwner && mPath == other.mPath && mParent.get() == other.mParent.get();
}

size_t ResourceIdentifier::GetHash() const {
    return CalculateHash();
}

size_t ResourceIdentifier::CalculateHash() const {
    // The kind starts the seed: 0 for a path, 1 for a hash.
    uint64_t seed = mPath.index();
    if (IsPath()) {
        seed = HashCombine(seed, std::hash<std::string>{}(GetPath()));
    } else {
        seed = HashCombine(seed, GetPathHash());
    }
    seed = HashCombine(seed, mOwner);
    // The archive's address is hashed, matching the pointer comparison in operator==, so the
    // result means nothing outside this run.
    seed = HashCombine(seed, reinterpret_cast<uintptr_t>(mParent.get()));
    return static_cast<size_t>(seed);
}

// The shifted seed makes the order of the parts matter: seed 0 with value 1 gives 0x9e3779ba, seed
// 1 with value 0 gives 0x9e3779f8. Unsigned overflow simply wraps.
uint64_t ResourceIdentifier::HashCombine(uint64_t seed, uint64_t value) {
    return seed ^ (value + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}
} // namespace Lumo
