#pragma once

// Loose files in a folder, on disk or already in memory, served as an archive.

#include "lumo/resource/archive/Archive.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Lumo {
// A directory tree of loose files served as an archive; entry names are paths relative to the directory. No entry
// name reaches outside the directory: absolute names and ".." components are refused.
class FolderArchive : virtual public Archive {
public:
    // Relative entry name to contents: a folder held in memory.
    using FileSet = std::map<std::string, std::vector<char>>;

    FolderArchive(const std::string& archivePath, std::shared_ptr<ResourceManager> resourceManager,
                  std::shared_ptr<Keystore> keystore);
    // A folder whose files are already in memory (a folder unpacked by the caller, or made by a test or a tool): the
    // same entries, name checks and size bound as on disk, without touching the disk. The names are used as given
    // (no "." steps or doubled separators folded); a name that would be refused on disk is neither listed nor read.
    // Writes go to the set.
    FolderArchive(const std::string& archivePath, FileSet files, std::shared_ptr<ResourceManager> resourceManager,
                  std::shared_ptr<Keystore> keystore);
    ~FolderArchive() override;

    bool Open() override;
    bool Close() override;
    // Written through a temporary file beside the target, flushed, synced and renamed over it.
    bool WriteFile(const std::string& filename, const std::vector<char>& data) override;
    std::shared_ptr<File> LoadFile(const std::string& filePath) override;
    std::shared_ptr<File> LoadFile(uint64_t hash) override;

    std::shared_ptr<File> LoadFileRaw(const std::string& filePath);
    std::shared_ptr<File> LoadFileRaw(uint64_t hash);

    // True for a non-empty relative entry name with no ".." component and no NUL byte.
    static bool IsSafeEntryName(const std::string& filePath);

private:
    // The full path of an entry, or nothing when the name is not safe.
    std::optional<std::string> ResolveEntry(const std::string& filePath) const;
    std::shared_ptr<File> LoadMemoryFile(const std::string& name);

    std::string mArchiveBasePath;
    // Set for a folder held in memory; its files then come only from mMemoryFiles.
    bool mInMemory = false;
    std::mutex mMemoryMutex;
    FileSet mMemoryFiles;
};
} // namespace Lumo
