/*
 * Serves the entries of a zip, opened from a path or from an image in memory, through libzip. Open
 * lists the names on the main handle, mZipArchive, which WriteFile also uses and therefore needs
 * open. Loads do not touch that handle: LoadFile borrows one from a pool guarded by mPoolMutex,
 * lets ReadEntry check and read the entry, and gives the handle back. A write is saved by closing
 * the main handle, after which the pooled handles are dropped and the main one is opened again.
 */
#include "lumo/resource/archive/Kz2Archive.h"

#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/GuardedLog.h"

#include <zip.h>

#include <new>
#include <string>
#include <sys/stat.h>

namespace Lumo {
namespace {
// Deflate cannot expand a byte to more than about 1,032.
constexpr uint64_t kDeflateMaxExpansion = 1032;
} // namespace

Kz2Archive::Kz2Archive(const std::string& archivePath, std::shared_ptr<ResourceManager> resourceManager,
                       std::shared_ptr<Keystore> keystore)
    : Archive(archivePath, std::move(resourceManager), std::move(keystore)) {}

// The image is used in place, so it must stay alive and unchanged for as long as this archive has
// handles open on it. A null data pointer makes OpenZip use the path instead.
Kz2Archive::Kz2Archive(const std::string& archivePath, const void* data, size_t size,
                       std::shared_ptr<ResourceManager> resourceManager, std::shared_ptr<Keystore> keystore)
    : Archive(archivePath, std::move(resourceManager), std::move(keystore)), mMemoryData(data), mMemorySize(size) {}

Kz2Archive::~Kz2Archive() {
    LUMO_LOG(SPDLOG_TRACE, "destruct kz2archive: {}", GetPath());
    Close();
}

// The flags matter only for a path; an image in memory is opened read-only whatever the caller
// asks. Null means failure in both cases.
zip* Kz2Archive::OpenZip(int flags) {
    if (mMemoryData == nullptr) {
        return zip_open(GetPath().c_str(), flags, nullptr);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip* handle = nullptr;
    // The image stays the caller's: libzip neither copies nor frees it.
    zip_source_t* source = zip_source_buffer_create(mMemoryData, mMemorySize, 0, &error);
    if (source != nullptr) {
        handle = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (handle == nullptr) {
            // Once opened, the archive handle owns the source and frees it when closed; only after
            // a failed open is it still ours to free.
            zip_source_free(source);
        }
    }
    zip_error_fini(&error);
    return handle;
}

bool Kz2Archive::Open() {
    // With ZIP_CREATE a path where no file exists yet opens as an empty archive, so a first
    // WriteFile can create it.
    mZipArchive = OpenZip(ZIP_CREATE);
    if (mZipArchive == nullptr) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to load zip file \"{}\"", GetPath());
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(mZipArchive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char* name = zip_get_name(mZipArchive, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) {
            continue;
        }
        const std::string entry = name;
        // A name ending in a separator is a folder entry and has no contents to serve.
        if (!entry.empty() && entry.back() == '/') {
            continue;
        }
        IndexFile(entry);
    }
    return true;
}

bool Kz2Archive::Close() {
    bool result = true;
    if (mZipArchive != nullptr) {
        if (zip_close(mZipArchive) == -1) {
            LUMO_LOG(SPDLOG_ERROR, "Failed to close zip file \"{}\"", GetPath());
            result = false;
            // A handle whose close failed is still open.
            zip_discard(mZipArchive);
        }
        // Cleared so that a second Close, such as the destructor's after an explicit one, does not
        // touch a freed handle.
        mZipArchive = nullptr;
    }
    std::lock_guard lock(mPoolMutex);
    for (zip* handle : mZipArchivePool) {
        if (zip_close(handle) == -1) {
            LUMO_LOG(SPDLOG_ERROR, "Failed to close pooled zip file \"{}\"", GetPath());
            result = false;
            zip_discard(handle);
        }
    }
    mZipArchivePool.clear();
    return result;
}

// A libzip handle must not be used by two threads at once, so each load gets its own. The pool
// grows with the loads that overlap: three at once leave three handles behind, and a later single
// load reuses one of them.
zip* Kz2Archive::GetZipHandle() {
    std::lock_guard lock(mPoolMutex);
    if (mZipArchivePool.empty()) {
        return OpenZip(ZIP_RDONLY);
    }
    zip* handle = mZipArchivePool.back();
    mZipArchivePool.pop_back();
    return handle;
}

void Kz2Archive::ReleaseZipHandle(zip* handle) {
    // Keeps null out of the pool, where GetZipHandle would hand it out as if it were an open
    // archive.
    if (handle == nullptr) {
        return;
    }
    std::lock_guard lock(mPoolMutex);
    mZipArchivePool.push_back(handle);
}

// Counts the idle handles; those lent to a running load are not included.
size_t Kz2Archive::GetPooledHandleCount() {
    std::lock_guard lock(mPoolMutex);
    return mZipArchivePool.size();
}

std::shared_ptr<File> Kz2Archive::LoadFile(const std::string& filePath) {
    zip* handle = GetZipHandle();
    if (handle == nullptr) {
        LUMO_LOG(SPDLOG_TRACE, "Failed to open file {} from zip archive {}. Archive not open.", filePath, GetPath());
        return nullptr;
    }
    auto file = ReadEntry(handle, filePath);
    // The handle goes back even when the read failed, because ReadEntry closes the entry it opened
    // on every way out.
    ReleaseZipHandle(handle);
    return file;
}

uint64_t Kz2Archive::ArchiveLength() {
    if (mMemoryData != nullptr) {
        return mMemorySize;
    }
    struct stat info {};
    // A file that cannot be queried has length 0, which makes CheckDeclaredSize refuse an entry
    // with a known compressed size above 0.
    return ::stat(GetPath().c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Returns the end of the sentence that ReadEntry logs, or an empty text when the sizes give no
// reason to refuse the entry.
std::string Kz2Archive::CheckDeclaredSize(const struct zip_stat& stat) {
    // Without the compressed size there is nothing to hold the declared one against; the read still stops at it.
    if ((stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
        return {};
    }
    if (stat.comp_size > ArchiveLength()) {
        return "is stored in more bytes than the archive has";
    }
    // Encryption adds bytes of its own to the stored data, so the exact comparisons below hold
    // only for plain entries.
    const bool plain = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method == ZIP_EM_NONE;
    if ((stat.valid & ZIP_STAT_COMP_METHOD) == 0 || !plain) {
        return {};
    }
    if (stat.comp_method == ZIP_CM_STORE && stat.size != stat.comp_size) {
        return "differs from the " + std::to_string(stat.comp_size) + " bytes it is stored in";
    }
    // Dividing avoids the overflow that multiplying comp_size could cause, and rounds in the
    // entry's favour: 10 compressed bytes allow up to 11,351 declared ones, since 11,351 / 1032 is
    // 10, while 11,352 gives 11 and is refused.
    if (stat.comp_method == ZIP_CM_DEFLATE && stat.size / kDeflateMaxExpansion > stat.comp_size) {
        return "is more than deflate can expand its " + std::to_string(stat.comp_size) + " bytes to";
    }
    return {};
}

std::shared_ptr<File> Kz2Archive::ReadEntry(zip* handle, const std::string& filePath) {
    // The name is looked up once; the index then ties the size query and the open to the same
    // entry, even if the name occurs twice.
    const zip_int64_t index = zip_name_locate(handle, filePath.c_str(), 0);
    if (index < 0) {
        LUMO_LOG(SPDLOG_TRACE, "Failed to find file {} in zip archive  {}.", filePath, GetPath());
        return nullptr;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(handle, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        LUMO_LOG(SPDLOG_TRACE, "Failed to get entry information for file {} in zip archive  {}.", filePath, GetPath());
        return nullptr;
    }
    // An entry without contents gives null, just like a missing one.
    if (stat.size == 0) {
        LUMO_LOG(SPDLOG_TRACE, "Failed to load file {}; filesize 0", filePath);
        return nullptr;
    }
    // The declared size comes from the archive: never allocate more than one entry may take.
    if (stat.size > MaxArchiveEntrySize) {
        LUMO_LOG(SPDLOG_WARN, "File {} in zip archive {} declares {} bytes, more than the {} bytes an entry may have",
                 filePath, GetPath(), stat.size, MaxArchiveEntrySize);
        return nullptr;
    }
    if (const std::string problem = CheckDeclaredSize(stat); !problem.empty()) {
        LUMO_LOG(SPDLOG_WARN, "File {} in zip archive {} declares {} bytes, which {}", filePath, GetPath(), stat.size,
                 problem);
        return nullptr;
    }
    // Opened only after the size checks, so the returns above have no entry to close.
    zip_file_t* entry = zip_fopen_index(handle, static_cast<zip_uint64_t>(index), 0);
    if (entry == nullptr) {
        LUMO_LOG(SPDLOG_TRACE, "Failed to open file {} in zip archive  {}.", filePath, GetPath());
        return nullptr;
    }

    auto file = std::make_shared<File>();
    try {
        file->Buffer = std::make_shared<std::vector<char>>(static_cast<size_t>(stat.size));
    } catch (const std::bad_alloc&) {
        LUMO_LOG(SPDLOG_WARN, "Not enough memory to load file {} from zip archive {}", filePath, GetPath());
        zip_fclose(entry);
        return nullptr;
    }
    auto& buffer = *file->Buffer;
    zip_uint64_t total = 0;
    bool readFailed = false;
    // One zip_fread may deliver less than asked: with 100 bytes declared and 60 read, the next
    // call asks for 40 at offset 60. Getting 0 before the declared size is reached means the entry
    // is too short.
    while (total < stat.size) {
        const zip_int64_t got = zip_fread(entry, buffer.data() + total, stat.size - total);
        if (got <= 0) {
            readFailed = true;
            break;
        }
        total += static_cast<zip_uint64_t>(got);
    }
    if (!readFailed) {
        // Reading on to the end makes libzip compare the checksum, and shows an entry longer than it declared.
        char extra = 0;
        // The result is 0 at a proper end, 1 when there is more data than declared, and negative
        // on an error such as a wrong checksum.
        readFailed = zip_fread(entry, &extra, 1) != 0;
    }
    if (readFailed) {
        LUMO_LOG(SPDLOG_TRACE, "Error reading file {} in zip archive  {}.", filePath, GetPath());
    }
    if (zip_fclose(entry) != 0) {
        LUMO_LOG(SPDLOG_TRACE, "Error closing file {} in zip archive  {}.", filePath, GetPath());
        readFailed = true;
    }
    // A failed or short read is never handed out as content.
    if (readFailed) {
        return nullptr;
    }
    file->IsLoaded = true;
    return file;
}

std::shared_ptr<File> Kz2Archive::LoadFile(uint64_t hash) {
    const std::optional<std::string> path = PathOfHash(hash);
    return path ? LoadFile(*path) : nullptr;
}

bool Kz2Archive::WriteFile(const std::string& filename, const std::vector<char>& data) {
    if (mZipArchive == nullptr) {
        LUMO_LOG(SPDLOG_ERROR, "Cannot write to zip: Archive is not open.");
        return false;
    }
    // The bytes stay the caller's; libzip reads them before this call returns.
    zip_source_t* source = zip_source_buffer(mZipArchive, data.data(), data.size(), 0);
    if (source == nullptr) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to create zip source for file \"{}\"", filename);
        return false;
    }
    // Success hands the source over to the archive; on failure it must be freed here. An image in
    // memory ends on this branch, since its handle is read-only.
    if (zip_file_add(mZipArchive, filename.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to add file \"{}\" to ZIP", filename);
        zip_source_free(source);
        return false;
    }
    // Adding only records the change; closing is what reads the data and writes the zip.
    if (zip_close(mZipArchive) != 0) {
        // The error belongs to the handle, so it is read before the discard. With mZipArchive null
        // afterwards, further writes are refused until Open succeeds again.
        zip_error_t* error = zip_get_error(mZipArchive);
        LUMO_LOG(SPDLOG_ERROR, "Failed to save changes to zip archive: {} ({})", zip_error_strerror(error),
                 zip_error_code_zip(error));
        zip_discard(mZipArchive);
        mZipArchive = nullptr;
        return false;
    }
    mZipArchive = nullptr;
    {
        // Later reads must see the new file.
        std::lock_guard lock(mPoolMutex);
        for (zip* handle : mZipArchivePool) {
            zip_close(handle);
        }
        mZipArchivePool.clear();
    }
    LUMO_LOG(SPDLOG_INFO, "Successfully wrote file: {}", filename);
    // The close used up the main handle, and the next write needs one. If this fails the result is
    // false although the entry has already been saved.
    mZipArchive = zip_open(GetPath().c_str(), ZIP_CREATE, nullptr);
    if (mZipArchive == nullptr) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to reopen zip file after writing.");
        return false;
    }
    // Indexed last, so a name whose save failed is not recorded.
    IndexFile(filename);
    return true;
}
} // namespace Lumo
