#pragma once

// The base of every source of resource files, and the bound on what one entry may allocate.

#include "lumo/resource/File.h"
#include "lumo/resource/archive/ArchiveManifest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumo {
class ResourceManager;
class ArchiveManager;
class Keystore;

// The most one entry may allocate when it is read; a larger declared size fails the read.
inline constexpr uint64_t MaxArchiveEntrySize = 512ull * 1024 * 1024;

// One source of files: a zip on disk or in memory, or a folder. Holds the index of the entries it serves (path hash
// to path) and the metadata read from its "version" and "manifest.json" entries.
class Archive : public std::enable_shared_from_this<Archive> {
public:
    using FileIndex = std::unordered_map<uint64_t, std::string>;

    Archive(const std::string& path, std::shared_ptr<ResourceManager> resourceManager,
            std::shared_ptr<Keystore> keystore);
    virtual ~Archive();

    // Loading: Open, then read "version" and "manifest.json"; the archive is initialised when it opened and its game
    // version (if any) is valid. A "version" entry shorter than 5 bytes throws std::out_of_range.
    void Load();
    void Unload();

    // Entry access; each concrete class keeps these safe to call from several threads at once.
    virtual std::shared_ptr<File> LoadFile(const std::string& filePath) = 0;
    virtual std::shared_ptr<File> LoadFile(uint64_t hash) = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool WriteFile(const std::string& filename, const std::vector<char>& data) = 0;

    // Index
    // The index itself, not a copy: entries indexed later show through it.
    std::shared_ptr<FileIndex> ListFiles();
    std::shared_ptr<FileIndex> ListFiles(const std::string& filter);
    bool HasFile(const std::string& filePath);
    bool HasFile(uint64_t hash);
    void IndexFile(const std::string& filePath);

    // Metadata
    bool HasGameVersion();
    uint32_t GetGameVersion();
    void SetGameVersion(uint32_t gameVersion);
    const ArchiveManifest& GetManifest();
    // Always false: signatures and checksums are never verified.
    bool IsSigned();
    bool IsChecksumValid();
    const std::string& GetPath();
    bool operator==(const Archive& rhs) const;

    // State
    bool IsInitialized();
    void SetInitialized(bool isInitialized);
    int32_t GetPriority();
    void SetPriority(int32_t priority);
    void Validate();

protected:
    // The archive manager that names hashed paths and validates game versions, reached through the resource
    // manager; empty without one.
    std::shared_ptr<ArchiveManager> GetArchiveManager() const;
    // The path the archive manager names for a hash, if it has one; a copy, since the manager may go.
    std::optional<std::string> PathOfHash(uint64_t hash) const;

    // Weak: the resource manager owns the archive manager, which owns the archives.
    std::weak_ptr<ResourceManager> mResourceManager;
    // Stored and never used.
    std::shared_ptr<Keystore> mKeystore;

private:
    void ReadVersionEntry(bool& isGameVersionValid);
    void ReadManifest(bool& isGameVersionValid);
    bool CheckGameVersion(bool isGameVersionValid) const;

    bool mIsInitialized = false;
    bool mIsSigned = false;
    bool mIsChecksumValid = false;
    bool mHasGameVersion = false;
    uint32_t mGameVersion = 0xFFFFFFFF;
    int32_t mPriority = -1;
    ArchiveManifest mManifest;
    std::string mPath;
    std::shared_ptr<FileIndex> mHashes;
};
} // namespace Lumo
