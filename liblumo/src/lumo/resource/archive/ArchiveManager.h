#pragma once

// The archives seen as one file system, later archives overriding earlier ones.

#include "lumo/core/Component.h"
#include "lumo/resource/File.h"

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Lumo {
class Archive;
class Keystore;
class ResourceIdentifier;
class ResourceManager;

// The ordered archives merged into one virtual file system: path hash to path, path hash to the archive that serves
// it (the archive added later wins), and the directories seen. Tables are changed on the thread that manages
// archives and only read while resources load.
class ArchiveManager : public Component {
public:
    ArchiveManager(std::shared_ptr<ResourceManager> resourceManager, std::shared_ptr<Keystore> keystore);
    ~ArchiveManager() override;

    // Opening archives
    void Init(const std::vector<std::string>& archivePaths);
    void Init(const std::vector<std::string>& archivePaths, const std::unordered_set<uint32_t>& validGameVersions);
    std::vector<std::string> GetArchiveListInPaths(const std::vector<std::string>& archivePaths);
    std::shared_ptr<Archive> AddArchive(const std::string& archivePath);
    std::shared_ptr<Archive> AddArchive(std::shared_ptr<Archive> archive);
    void AddFileToVfs(uint64_t hash, const std::string& filePath, std::shared_ptr<Archive> archive);

    // Files
    std::shared_ptr<File> LoadFile(const std::string& filePath);
    std::shared_ptr<File> LoadFile(uint64_t hash);
    bool HasFile(const std::string& filePath);
    bool HasFile(uint64_t hash);
    std::shared_ptr<Archive> GetArchiveFromFile(const std::string& filePath);
    // The priority of the archive serving the identifier's file; -1 when none does.
    int32_t GetFilePriority(const ResourceIdentifier& identifier);
    std::shared_ptr<std::vector<std::string>> ListFiles(const std::string& searchMask = "");
    std::shared_ptr<std::vector<std::string>> ListFiles(const std::list<std::string>& includes,
                                                        const std::list<std::string>& excludes);
    std::shared_ptr<std::vector<std::string>> ListDirectories(const std::string& searchMask);

    // Game versions
    std::vector<uint32_t> GetGameVersions();
    void AddGameVersion(uint32_t newGameVersion);
    bool IsGameVersionValid(uint32_t gameVersion);

    // The archive list
    std::shared_ptr<std::vector<std::shared_ptr<Archive>>> GetArchives();
    void SetArchives(std::shared_ptr<std::vector<std::shared_ptr<Archive>>> archives);
    size_t RemoveArchive(const std::string& path);
    size_t RemoveArchive(std::shared_ptr<Archive> archive);
    bool WriteFile(std::shared_ptr<Archive> archive, const std::string& filename, const std::vector<char>& data);

    // Names of hashed paths; null when the hash is unknown.
    const std::string* HashToString(uint64_t hash) const;

    // Reloads every archive and rebuilds the tables in the archives' order; refused archives drop out.
    void ResetVirtualFileSystem();

private:
    std::vector<std::shared_ptr<Archive>> mArchives;
    std::vector<uint32_t> mGameVersions;
    std::unordered_set<uint32_t> mValidGameVersions;
    std::unordered_map<uint64_t, std::string> mHashes;
    std::set<std::string> mDirectories;
    std::unordered_map<uint64_t, std::shared_ptr<Archive>> mFileToArchive;
    // Weak: the resource manager owns this manager. Handed to every archive made here.
    std::weak_ptr<ResourceManager> mResourceManager;
    // Stored, handed on and never used.
    std::shared_ptr<Keystore> mKeystore;
};
} // namespace Lumo
