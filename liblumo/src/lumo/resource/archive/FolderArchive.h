#pragma once

#include "lumo/resource/archive/Archive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Lumo {
// A directory tree of loose files served as an archive; entry names are paths relative to the directory. No entry
// name reaches outside the directory: absolute names and ".." components are refused.
class FolderArchive : virtual public Archive {
public:
    FolderArchive(const std::string& archivePath, std::shared_ptr<ResourceManager> resourceManager,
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

    std::string mArchiveBasePath;
};
} // namespace Lumo
