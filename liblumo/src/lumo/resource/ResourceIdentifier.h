#pragma once

// The key under which the resource manager caches a resource and its failures.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace Lumo {
class Archive;

// Cache key of a resource: a path or the CRC-64 of a path, an owner tag and, optionally, the one archive that must
// serve the file. A path identifier never equals a hash identifier, even for the same file.
class ResourceIdentifier {
public:
    // Index 0 holds a path, index 1 a path hash.
    using PathOrHash = std::variant<std::string, uint64_t>;

    ResourceIdentifier();
    ResourceIdentifier(const std::string& path, uintptr_t owner, std::shared_ptr<Archive> parent);
    ResourceIdentifier(uint64_t hash, uintptr_t owner, std::shared_ptr<Archive> parent);
    ResourceIdentifier(const ResourceIdentifier& other) = default;
    ResourceIdentifier(ResourceIdentifier&& other) noexcept = default;
    ResourceIdentifier& operator=(const ResourceIdentifier& other) = default;
    ResourceIdentifier& operator=(ResourceIdentifier&& other) noexcept = default;

    // Kind
    bool IsPath() const;
    bool IsHash() const;

    // Access
    // A shared empty string when the identifier holds a hash.
    const std::string& GetPath() const;
    // 0 when the identifier holds a path.
    uint64_t GetPathHash() const;
    const PathOrHash& GetPathOrHash() const;
    uintptr_t GetOwner() const;
    std::shared_ptr<Archive> GetParent() const;

    void SetPath(const std::string& path);
    void SetHash(uint64_t hash);
    void SetPathOrHash(const PathOrHash& pathOrHash);
    void SetOwner(uintptr_t owner);
    void SetParent(std::shared_ptr<Archive> parent);

    // Comparison and hashing; the parent archive compares by object identity.
    bool operator==(const ResourceIdentifier& other) const;
    // Computed afresh on every call.
    size_t GetHash() const;

private:
    size_t CalculateHash() const;
    static uint64_t HashCombine(uint64_t seed, uint64_t value);

    PathOrHash mPath;
    uintptr_t mOwner = 0;
    std::shared_ptr<Archive> mParent;
};

struct ResourceIdentifierHash {
    size_t operator()(const ResourceIdentifier& identifier) const { return identifier.GetHash(); }
};
} // namespace Lumo
