/*
 * Merges the entries of several archives into one virtual file system, in which the archive
 * registered last for a path serves it. Init expands the given paths into archive files and
 * folders, and AddArchive creates, loads and admits each one and copies its index into two tables
 * keyed by path hash: one gives the path, the other the archive. LoadFile, the queries and the
 * listings work from these tables. Replacing or removing archives rebuilds them through
 * ResetVirtualFileSystem, which reloads the remaining archives in order. No lock is taken here.
 */
#include "lumo/resource/archive/ArchiveManager.h"

#include "lumo/resource/ResourceIdentifier.h"
#include "lumo/resource/archive/Archive.h"
#include "lumo/resource/archive/FolderArchive.h"
#include "lumo/resource/archive/Kz2Archive.h"
#include "lumo/utils/Crc64.h"
#include "lumo/utils/Glob.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/StringHelper.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <system_error>

namespace Lumo {
namespace fs = std::filesystem;

namespace {
// Used when a directory is searched. AddArchive knows just ".kz2" and ".zip" by name; the other
// two reach the same archive class through its fallback, with a warning.
constexpr std::array<const char*, 4> kArchiveExtensions = {".kzr", ".zip", ".mpq", ".kz2"};

bool IsArchiveExtension(const std::string& extension) {
    return std::any_of(kArchiveExtensions.begin(), kArchiveExtensions.end(),
                       [&](const char* known) { return StringHelper::IEquals(extension, known); });
}

// False for an empty list, which is why ListFiles tests for empty includes itself.
bool MatchesAny(const std::list<std::string>& patterns, const std::string& path) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return glob_match(pattern.c_str(), path.c_str()); });
}

// The archive files in a directory, in its own order; the directory itself when it holds none.
void AppendArchivesInDirectory(const fs::path& directory, std::vector<std::string>& list) {
    // The error_code forms report a failure in this variable where the plain ones would throw.
    // Subdirectories are not entered.
    std::error_code error;
    bool found = false;
    for (auto it = fs::directory_iterator(directory, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        // An archive is a regular file: libzip's open of a FIFO would wait for ever.
        std::error_code typeError;
        if (IsArchiveExtension(it->path().extension().string()) && it->is_regular_file(typeError)) {
            // The standard leaves directory order open, and the order of this list becomes the
            // order of priority among the archives.
            list.push_back(fs::absolute(it->path()).string());
            found = true;
        }
    }
    if (error) {
        // An unreadable folder is left out; the other archives still open.
        LUMO_LOG(SPDLOG_ERROR, "Failed to list archives in {}: {}", fs::absolute(directory).string(), error.message());
        return;
    }
    if (!found) {
        // A folder without archives is taken as an archive of loose files.
        list.push_back(fs::absolute(directory).string());
    }
}
} // namespace

ArchiveManager::ArchiveManager(std::shared_ptr<ResourceManager> resourceManager, std::shared_ptr<Keystore> keystore)
    : Component("ArchiveManager"), mResourceManager(resourceManager), mKeystore(std::move(keystore)) {}

ArchiveManager::~ArchiveManager() {
    LUMO_LOG(SPDLOG_TRACE, "destruct archive manager");
    // Empties the list and the tables, which drops the manager's references. With an empty list
    // the reset has nothing to reload.
    SetArchives(nullptr);
}

void ArchiveManager::Init(const std::vector<std::string>& archivePaths) {
    Init(archivePaths, {});
}

void ArchiveManager::Init(const std::vector<std::string>& archivePaths,
                          const std::unordered_set<uint32_t>& validGameVersions) {
    // Must be set before the first archive is added, because AddArchive checks each one against
    // it. An empty set accepts every version.
    mValidGameVersions = validGameVersions;
    for (const auto& path : GetArchiveListInPaths(archivePaths)) {
        AddArchive(path);
    }
    // If no archive could be added, the component stays uninitialised.
    if (!mArchives.empty()) {
        MarkInitialized();
    }
}

std::vector<std::string> ArchiveManager::GetArchiveListInPaths(const std::vector<std::string>& archivePaths) {
    std::vector<std::string> list;
    for (const auto& path : archivePaths) {
        if (path.empty()) {
            LUMO_LOG(SPDLOG_WARN, "No archive path supplied");
            continue;
        }
        std::error_code error;
        // This follows symbolic links, so a link counts as what it points to. Anything that is
        // neither a directory nor a regular file is skipped with a warning, and the remaining
        // paths are still handled.
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            AppendArchivesInDirectory(path, list);
        } else if (fs::is_regular_file(status)) {
            list.push_back(fs::absolute(path).string());
        } else {
            LUMO_LOG(SPDLOG_WARN, "The archive at path {} does not exist", fs::absolute(path).string());
        }
    }
    return list;
}

std::shared_ptr<Archive> ArchiveManager::AddArchive(const std::string& archivePath) {
    LUMO_LOG(SPDLOG_INFO, "Reading archive: {}", archivePath);
    const auto resourceManager = mResourceManager.lock();
    const std::string extension = fs::path(archivePath).extension().string();
    std::shared_ptr<Archive> archive;
    // The extension alone picks the class, without regard to case; the file's contents are not
    // looked at here.
    if (StringHelper::IEquals(extension, ".kz2") || StringHelper::IEquals(extension, ".zip")) {
        archive = std::make_shared<Kz2Archive>(archivePath, resourceManager, mKeystore);
    } else if (extension.empty()) {
        archive = std::make_shared<FolderArchive>(archivePath, resourceManager, mKeystore);
    } else {
        LUMO_LOG(SPDLOG_WARN, "File extension \"{}\" not recognized, trying to create an kz2 archive.", extension);
        archive = std::make_shared<Kz2Archive>(archivePath, resourceManager, mKeystore);
    }
    try {
        // Load handles a damaged "version" entry itself and leaves the archive uninitialised,
        // which the other overload then refuses. The catch is for exceptions that escape Load.
        archive->Load();
    } catch (const std::exception& e) {
        // One damaged or unreadable archive is skipped; it must not stop the program from starting.
        LUMO_LOG(SPDLOG_ERROR, "Failed to load archive {}: {}", archivePath, e.what());
        archive->Unload();
        return nullptr;
    }
    return AddArchive(archive);
}

std::shared_ptr<Archive> ArchiveManager::AddArchive(std::shared_ptr<Archive> archive) {
    if (archive == nullptr) {
        return nullptr;
    }
    if (!archive->IsInitialized()) {
        LUMO_LOG(SPDLOG_WARN, "Attempting to add unloaded Archive at {} to Archive Manager", archive->GetPath());
        return nullptr;
    }
    // An archive that found no version still answers 0xFFFFFFFF, so a non-empty set refuses it
    // unless it lists that value.
    if (!mValidGameVersions.empty() && !mValidGameVersions.contains(archive->GetGameVersion())) {
        LUMO_LOG(SPDLOG_WARN, "Attempting to add Archive at {} with invalid Game Version {} to Archive Manager",
                 archive->GetPath(), archive->GetGameVersion());
        return nullptr;
    }
    LUMO_LOG(SPDLOG_INFO, "Adding Archive {} to Archive Manager", archive->GetPath());

    mArchives.push_back(archive);
    // Priority is the position in the list: the first archive gets 0, the third gets 2. A higher
    // number wins, since its entries are registered later and overwrite the earlier ones below.
    archive->SetPriority(static_cast<int32_t>(mArchives.size() - 1));
    if (archive->HasGameVersion()) {
        mGameVersions.push_back(archive->GetGameVersion());
    }
    for (const auto& [hash, path] : *archive->ListFiles()) {
        AddFileToVfs(hash, path, archive);
        // Only the directory directly holding the file is recorded: "textures/ui/a.png" adds
        // "textures/ui" but not "textures". A path without a slash adds nothing.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            mDirectories.insert(path.substr(0, slash));
        }
    }
    return archive;
}

void ArchiveManager::AddFileToVfs(uint64_t hash, const std::string& filePath, std::shared_ptr<Archive> archive) {
    mHashes[hash] = filePath;
    mFileToArchive[hash] = std::move(archive);
    static constexpr std::string_view kMetaSuffix = ".meta";
    if (filePath.size() >= kMetaSuffix.size() && filePath.ends_with(kMetaSuffix)) {
        // The resource a side file describes is known by name even where only the side file exists.
        const std::string described = filePath.substr(0, filePath.size() - kMetaSuffix.size());
        // Only the name table gets this entry. With "ui/logo.png.meta" alone, HasFile and
        // ListFiles know "ui/logo.png", while LoadFile finds no archive for it and returns null.
        mHashes[CRC64(described.c_str())] = described;
    }
}

std::shared_ptr<File> ArchiveManager::LoadFile(const std::string& filePath) {
    if (filePath.empty()) {
        return nullptr;
    }
    return LoadFile(CRC64(filePath.c_str()));
}

std::shared_ptr<File> ArchiveManager::LoadFile(uint64_t hash) {
    const auto archive = mFileToArchive.find(hash);
    if (archive == mFileToArchive.end()) {
        return nullptr;
    }
    // Every hash that has an archive has its path in the name table, the one the archive would look it up in.
    const auto path = mHashes.find(hash);
    if (path == mHashes.end()) {
        return archive->second->LoadFile(hash);
    }
    return archive->second->LoadFile(path->second);
}

bool ArchiveManager::HasFile(const std::string& filePath) {
    return HasFile(CRC64(filePath.c_str()));
}

bool ArchiveManager::HasFile(uint64_t hash) {
    return mHashes.contains(hash);
}

std::shared_ptr<Archive> ArchiveManager::GetArchiveFromFile(const std::string& filePath) {
    const auto it = mFileToArchive.find(CRC64(filePath.c_str()));
    return it != mFileToArchive.end() ? it->second : nullptr;
}

int32_t ArchiveManager::GetFilePriority(const ResourceIdentifier& identifier) {
    // Both forms of identifier lead to the same key, as the tables use the CRC64 of the path. A
    // file no archive serves gives -1, which is distinct from 0, the priority of the first
    // archive.
    const uint64_t hash = identifier.IsPath() ? CRC64(identifier.GetPath().c_str()) : identifier.GetPathHash();
    const auto it = mFileToArchive.find(hash);
    return it != mFileToArchive.end() ? it->second->GetPriority() : -1;
}

std::shared_ptr<std::vector<std::string>> ArchiveManager::ListFiles(const std::string& searchMask) {
    std::list<std::string> includes;
    // An empty mask becomes an empty include list, which lists everything.
    if (!searchMask.empty()) {
        includes.push_back(searchMask);
    }
    return ListFiles(includes, {});
}

std::shared_ptr<std::vector<std::string>> ArchiveManager::ListFiles(const std::list<std::string>& includes,
                                                                    const std::list<std::string>& excludes) {
    auto list = std::make_shared<std::vector<std::string>>();
    for (const auto& [hash, path] : mHashes) {
        // An exclude beats an include when a path matches both. A path held by several archives is
        // listed once, because the table has one entry per hash.
        if ((includes.empty() || MatchesAny(includes, path)) && !MatchesAny(excludes, path)) {
            list->push_back(path);
        }
    }
    return list;
}

std::shared_ptr<std::vector<std::string>> ArchiveManager::ListDirectories(const std::string& searchMask) {
    auto list = std::make_shared<std::vector<std::string>>();
    for (const auto& directory : mDirectories) {
        // The mask goes to glob_match as it is; an empty one gets no special treatment as it does
        // in ListFiles.
        if (glob_match(searchMask.c_str(), directory.c_str())) {
            list->push_back(directory);
        }
    }
    return list;
}

std::vector<uint32_t> ArchiveManager::GetGameVersions() {
    return mGameVersions;
}

void ArchiveManager::AddGameVersion(uint32_t newGameVersion) {
    // Versions added by hand last until the next ResetVirtualFileSystem, which clears the list and
    // refills it from the archives.
    mGameVersions.push_back(newGameVersion);
}

bool ArchiveManager::IsGameVersionValid(uint32_t gameVersion) {
    return mValidGameVersions.empty() || mValidGameVersions.contains(gameVersion);
}

std::shared_ptr<std::vector<std::shared_ptr<Archive>>> ArchiveManager::GetArchives() {
    // The list is a copy, so changing it has no effect until it is passed to SetArchives. The
    // archives in it are shared.
    return std::make_shared<std::vector<std::shared_ptr<Archive>>>(mArchives);
}

void ArchiveManager::SetArchives(std::shared_ptr<std::vector<std::shared_ptr<Archive>>> archives) {
    mArchives.clear();
    if (archives != nullptr) {
        mArchives.insert(mArchives.end(), archives->begin(), archives->end());
    }
    // The reset reopens even archives that are already loaded, and drops those that fail to load
    // or are refused.
    ResetVirtualFileSystem();
}

size_t ArchiveManager::RemoveArchive(const std::string& path) {
    // The path must match the archive's stored path exactly, and just the first match is removed.
    const auto it = std::find_if(mArchives.begin(), mArchives.end(),
                                 [&](const std::shared_ptr<Archive>& archive) { return archive->GetPath() == path; });
    if (it == mArchives.end()) {
        return 0;
    }
    (*it)->Unload();
    mArchives.erase(it);
    // The rebuild gives files that the removed archive had overridden back to the archives that
    // also hold them.
    ResetVirtualFileSystem();
    return 1;
}

size_t ArchiveManager::RemoveArchive(std::shared_ptr<Archive> archive) {
    if (archive == nullptr) {
        return 0;
    }
    // Removal goes by path, so an archive object that is not in the list still removes a listed
    // one with the same path.
    return RemoveArchive(std::string(archive->GetPath()));
}

bool ArchiveManager::WriteFile(std::shared_ptr<Archive> archive, const std::string& filename,
                               const std::vector<char>& data) {
    if (archive == nullptr) {
        return false;
    }
    if (!archive->WriteFile(filename, data)) {
        return false;
    }
    // Registered only after the write succeeded. From now on this archive serves the file, even if
    // one of higher priority holds it too, until a reset registers everything in list order again.
    AddFileToVfs(CRC64(filename.c_str()), filename, archive);
    return true;
}

const std::string* ArchiveManager::HashToString(uint64_t hash) const {
    const auto it = mHashes.find(hash);
    // The pointer leads into the name table, which a reset clears. A caller that keeps the name
    // must copy it, as Archive::PathOfHash does.
    return it != mHashes.end() ? &it->second : nullptr;
}

void ArchiveManager::ResetVirtualFileSystem() {
    // The loop needs a copy because AddArchive appends to mArchives. Priorities are given out
    // afresh: if the second of three archives fails to load, the third moves from 2 to 1.
    const auto archives = mArchives;
    mArchives.clear();
    mGameVersions.clear();
    mHashes.clear();
    mFileToArchive.clear();
    for (const auto& archive : archives) {
        archive->Unload();
        try {
            archive->Load();
        } catch (const std::exception& e) {
            LUMO_LOG(SPDLOG_ERROR, "Failed to load archive {}: {}", archive->GetPath(), e.what());
            archive->Unload();
            continue;
        }
        AddArchive(archive);
    }
}
} // namespace Lumo
