/*
 * Serves the loose files of a folder, on disk or in a map in memory, as archive entries named
 * relative to that folder. Open passes the names to IndexFile; a load by hash first turns the hash
 * back into a name and then takes the same route as a load by name. ResolveEntry stands between a
 * caller's name and the contents for reads and writes alike, and mInMemory then picks the map or
 * the disk. Open, LoadMemoryFile and WriteFile share the map under mMemoryMutex.
 */
#include "lumo/resource/archive/FolderArchive.h"

#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/Directory.h"
#include "lumo/utils/FileHelper.h"
#include "lumo/utils/GuardedLog.h"

#include <string_view>
#include <system_error>

namespace Lumo {
namespace fs = std::filesystem;

namespace {
// True when path, with its symbolic links resolved as far as it exists, lies inside base (already canonical).
bool StaysInside(const fs::path& base, const fs::path& path) {
    // The weak form also resolves a path whose last parts do not exist yet, as for a file about to
    // be written. A path that cannot be resolved counts as outside.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    auto baseIt = base.begin();
    auto pathIt = resolved.begin();
    // Whole components are compared, not text: for base "/a/pack" the path "/a/packs/x" is refused
    // at "packs". An empty component, as a trailing separator leaves, names no folder and is not
    // compared.
    for (; baseIt != base.end(); ++baseIt, ++pathIt) {
        if (baseIt->empty()) {
            continue;
        }
        if (pathIt == resolved.end() || *pathIt != *baseIt) {
            return false;
        }
    }
    return true;
}
} // namespace

FolderArchive::FolderArchive(const std::string& archivePath, std::shared_ptr<ResourceManager> resourceManager,
                             std::shared_ptr<Keystore> keystore)
    : Archive(archivePath, std::move(resourceManager), std::move(keystore)),
      mArchiveBasePath(fs::path(archivePath).generic_string()) {
    // The generic form folds repeated separators, so the listing never shows "pack//a" for a path "pack/".
    if (mArchiveBasePath.empty() || mArchiveBasePath.back() != '/') {
        // ResolveEntry appends entry names directly to the base, and Open cuts the base's length
        // off each listed path: "pack/a/b" less the 5 characters of "pack/" gives "a/b".
        mArchiveBasePath += '/';
    }
}

FolderArchive::FolderArchive(const std::string& archivePath, FileSet files,
                             std::shared_ptr<ResourceManager> resourceManager, std::shared_ptr<Keystore> keystore)
    : FolderArchive(archivePath, std::move(resourceManager), std::move(keystore)) {
    mInMemory = true;
    mMemoryFiles = std::move(files);
}

FolderArchive::~FolderArchive() {
    LUMO_LOG(SPDLOG_TRACE, "destruct folderarchive: {}", GetPath());
}

bool FolderArchive::Open() {
    if (mInMemory) {
        const std::lock_guard lock(mMemoryMutex);
        for (const auto& [name, contents] : mMemoryFiles) {
            // The name check comes first because it refuses the empty name, on which back() would
            // be undefined.
            if (IsSafeEntryName(name) && name.back() != '/') {
                IndexFile(name);
            }
        }
        return true;
    }
    for (const auto& listed : Directory::ListFiles(mArchiveBasePath)) {
        // Only the leading base path is removed, even when its text occurs again further in.
        if (listed.compare(0, mArchiveBasePath.size(), mArchiveBasePath) == 0) {
            IndexFile(listed.substr(mArchiveBasePath.size()));
        }
    }
    return true;
}

bool FolderArchive::Close() {
    return true;
}

bool FolderArchive::IsSafeEntryName(const std::string& filePath) {
    if (filePath.empty() || filePath.front() == '/' || filePath.find('\0') != std::string::npos) {
        return false;
    }
    // Each component is compared as a whole, so "a/../b" is refused at its second one while "a..b"
    // and "..." pass. Without a further slash, substr takes all that is left, so the last
    // component is checked before the loop returns.
    std::string_view rest = filePath;
    while (true) {
        const size_t slash = rest.find('/');
        if (rest.substr(0, slash) == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(slash + 1);
    }
}

std::optional<std::string> FolderArchive::ResolveEntry(const std::string& filePath) const {
    if (!IsSafeEntryName(filePath)) {
        LUMO_LOG(SPDLOG_WARN, "Refusing entry \"{}\" of folder archive {}: the name leads outside the folder", filePath,
                 mArchiveBasePath);
        return std::nullopt;
    }
    if (mInMemory) {
        // No links in memory: the name check is the whole check. A name ending in a separator is a folder.
        if (filePath.back() == '/') {
            return std::nullopt;
        }
        return filePath;
    }
    std::string fullPath = mArchiveBasePath + filePath;
    // A symbolic link inside the folder must not lead the entry out of it either.
    std::error_code error;
    // The base is resolved like the entry, so a folder that is itself reached through a link still
    // matches its own files.
    const fs::path base = fs::weakly_canonical(fs::path(mArchiveBasePath), error);
    if (error || !StaysInside(base, fs::path(fullPath))) {
        LUMO_LOG(SPDLOG_WARN, "Refusing entry \"{}\" of folder archive {}: it leads outside the folder", filePath,
                 mArchiveBasePath);
        return std::nullopt;
    }
    return fullPath;
}

std::shared_ptr<File> FolderArchive::LoadFile(const std::string& filePath) {
    return LoadFileRaw(filePath);
}

std::shared_ptr<File> FolderArchive::LoadFile(uint64_t hash) {
    return LoadFileRaw(hash);
}

std::shared_ptr<File> FolderArchive::LoadFileRaw(const std::string& filePath) {
    const auto fullPath = ResolveEntry(filePath);
    if (!fullPath) {
        return nullptr;
    }
    if (mInMemory) {
        return LoadMemoryFile(*fullPath);
    }
    std::error_code error;
    // A missing file and a directory both end here as null; the error code overload keeps a failed
    // query from throwing.
    if (!fs::is_regular_file(*fullPath, error)) {
        return nullptr;
    }
    auto file = std::make_shared<File>();
    file->Buffer = std::make_shared<std::vector<char>>();
    if (!FileHelper::TryReadAllBytes(*fullPath, *file->Buffer, MaxArchiveEntrySize)) {
        return nullptr;
    }
    file->IsLoaded = true;
    return file;
}

std::shared_ptr<File> FolderArchive::LoadFileRaw(uint64_t hash) {
    const std::optional<std::string> path = PathOfHash(hash);
    // The name found for a hash passes through ResolveEntry like one given by a caller.
    return path ? LoadFileRaw(*path) : nullptr;
}

bool FolderArchive::WriteFile(const std::string& filename, const std::vector<char>& data) {
    const auto fullPath = ResolveEntry(filename);
    if (!fullPath) {
        return false;
    }
    if (mInMemory) {
        const std::lock_guard lock(mMemoryMutex);
        mMemoryFiles[*fullPath] = data;
        return true;
    }
    return FileHelper::WriteAllBytes(*fullPath, data);
}

std::shared_ptr<File> FolderArchive::LoadMemoryFile(const std::string& name) {
    // Held until the copy is made, since WriteFile may replace the same vector from another
    // thread.
    const std::lock_guard lock(mMemoryMutex);
    const auto found = mMemoryFiles.find(name);
    if (found == mMemoryFiles.end() || found->second.size() > MaxArchiveEntrySize) {
        return nullptr;
    }
    auto file = std::make_shared<File>();
    // A copy: a later write to the set must not change a file already handed out.
    file->Buffer = std::make_shared<std::vector<char>>(found->second);
    file->IsLoaded = true;
    return file;
}
} // namespace Lumo
