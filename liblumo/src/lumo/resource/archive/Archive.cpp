/*
 * Reads an archive's metadata, decides whether the archive may be used, and keeps the index of its
 * entries. Load drives the concrete class through the virtual Open, LoadFile and Close: it opens
 * the source, reads the "version" entry, then the manifest, and closes the source again if the
 * archive is refused. The index maps the CRC64 of a path to the path; IndexFile fills it, and
 * HasFile and ListFiles answer from it. Game versions are checked by the archive manager, reached
 * through a weak pointer to the resource manager. Nothing here takes a lock.
 */
#include "lumo/resource/archive/Archive.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/BoundedJson.h"
#include "lumo/utils/Crc64.h"
#include "lumo/utils/Glob.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/binarytools/BinaryReader.h"
#include "lumo/utils/binarytools/MemoryStream.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

namespace Lumo {
namespace {
// Marks a manifest that names no game version. It equals the initial value of mGameVersion, so a
// manifest that states 4294967295 outright is treated as stating none.
constexpr uint32_t kNoGameVersion = 0xFFFFFFFF;

// Each present key must have the kind the manifest gives it; a value of another kind throws the JSON library's
// type error, which ends the reading there.
template <typename T> T ReadOptional(const nlohmann::json& manifest, const char* key, T absent) {
    const auto it = manifest.find(key);
    if (it == manifest.end()) {
        return absent;
    }
    return it->template get<T>();
}
} // namespace

// Nothing is opened here. Load needs the virtual functions of the concrete class, and these are
// not reachable while the base is being constructed.
Archive::Archive(const std::string& path, std::shared_ptr<ResourceManager> resourceManager,
                 std::shared_ptr<Keystore> keystore)
    : mResourceManager(resourceManager), mKeystore(std::move(keystore)), mPath(path),
      mHashes(std::make_shared<FileIndex>()) {}

// Close cannot be called from here: it is pure virtual and the derived part is already destroyed.
// A concrete class has to release its own handles.
Archive::~Archive() {
    LUMO_LOG(SPDLOG_TRACE, "destruct archive: {}", mPath);
}

void Archive::Load() {
    const bool opened = Open();
    bool isGameVersionValid = false;
    bool versionReadable = true;
    try {
        ReadVersionEntry(isGameVersionValid);
    } catch (const std::exception& e) {
        // A damaged archive is refused on its own; it must not stop the others from loading.
        LUMO_LOG(SPDLOG_ERROR, "Failed to read the version entry of archive {}: {}", mPath, e.what());
        versionReadable = false;
    }
    if (versionReadable) {
        ReadManifest(isGameVersionValid);
    }

    // An archive that states no game version passes without a check; one that states a version
    // needs it to be valid. A manifest that fails to parse does not count against the archive,
    // because ReadManifest catches that error itself.
    mIsInitialized = opened && versionReadable && (!mHasGameVersion || isGameVersionValid);
    if (!mIsInitialized) {
        Close();
        mIsInitialized = false;
    }
}

void Archive::ReadVersionEntry(bool& isGameVersionValid) {
    // A missing entry is no error: the version members simply keep their values.
    const auto versionFile = LoadFile("version");
    if (versionFile == nullptr || !versionFile->IsLoaded) {
        return;
    }
    mHasGameVersion = true;
    // The reader throws std::out_of_range on an entry shorter than its five bytes and never reads past it.
    BinaryReader reader(std::make_shared<MemoryStream>(versionFile->Buffer));
    // The first byte gives the byte order of the four that follow, and any value other than Little
    // is read as Big. The bytes 12 34 56 78 give 0x12345678 in big order and 0x78563412 in little
    // order.
    const auto byteOrder = static_cast<Endianness>(reader.ReadUByte());
    reader.SetEndianness(byteOrder == Endianness::Little ? Endianness::Little : Endianness::Big);
    mGameVersion = reader.ReadUInt32();

    const auto archiveManager = GetArchiveManager();
    // Without an archive manager there is nothing to check against, and the version counts as
    // invalid.
    isGameVersionValid = archiveManager != nullptr && archiveManager->IsGameVersionValid(mGameVersion);
    if (!isGameVersionValid) {
        LUMO_LOG(SPDLOG_WARN, "Attempting to load Archive \"{}\" with invalid version {}", mPath, mGameVersion);
    }
}

void Archive::ReadManifest(bool& isGameVersionValid) {
    const auto manifestFile = LoadFile("manifest.json");
    if (manifestFile == nullptr || !manifestFile->IsLoaded) {
        return;
    }
    try {
        const auto& bytes = *manifestFile->Buffer;
        // The text starts at BufferOffset and runs to the end of the buffer; bytes before it are
        // not part of the JSON.
        const auto manifest =
            BoundedJson::Parse(bytes.begin() + static_cast<ptrdiff_t>(manifestFile->BufferOffset), bytes.end());
        // Each value replaces its member at once: a failure leaves the earlier members filled.
        mManifest.Name = manifest.at("name").get<std::string>();
        // Only the name is mandatory: at() throws without it, before any member has been set. From
        // here on an absent key yields its default, while a value of the wrong kind ends the
        // reading, so the game version further down is then not taken over.
        mManifest.Icon = ReadOptional<std::string>(manifest, "icon", "");
        mManifest.Author = ReadOptional<std::string>(manifest, "author", "Unknown");
        mManifest.Version = ReadOptional<std::string>(manifest, "version", "1.0");
        mManifest.Website = ReadOptional<std::string>(manifest, "website", "https://example.com/quenlow.git");
        mManifest.Description = ReadOptional<std::string>(manifest, "description", "No description provided.");
        mManifest.License = ReadOptional<std::string>(manifest, "license", "All rights reserved");
        // Read as signed and stored as unsigned, so -1 in the manifest becomes 4294967295.
        mManifest.CodeVersion = static_cast<uint32_t>(ReadOptional<int32_t>(manifest, "code_version", 1));
        mManifest.GameVersion = ReadOptional<uint32_t>(manifest, "game_version", kNoGameVersion);
        mManifest.Main = ReadOptional<std::string>(manifest, "main", "");
        mManifest.Binaries = ReadOptional<std::map<std::string, std::string>>(manifest, "binaries", {});
        mManifest.Dependencies = ReadOptional<std::vector<std::string>>(manifest, "dependencies", {});
        // Stored only: nothing verifies them, so they never make an archive trusted.
        mManifest.Checksum = ReadOptional<std::string>(manifest, "checksum", "");
        mManifest.Signature = ReadOptional<std::string>(manifest, "signature", "");
        mManifest.PublicKey = ReadOptional<std::string>(manifest, "public_key", "");

        // A version in the manifest overrides the one from the "version" entry: with 5 there and 7
        // here, 7 is stored, and 7 decides whether the archive is valid.
        if (mManifest.GameVersion != kNoGameVersion) {
            mHasGameVersion = true;
            mGameVersion = mManifest.GameVersion;
            // If the resource manager is gone, the verdict reached for the "version" entry stands.
            if (!mResourceManager.expired()) {
                const auto archiveManager = GetArchiveManager();
                isGameVersionValid = archiveManager != nullptr && archiveManager->IsGameVersionValid(mGameVersion);
            }
            if (!isGameVersionValid) {
                LUMO_LOG(SPDLOG_WARN, "Attempting to load Archive \"{}\" with invalid version {}", mPath, mGameVersion);
            }
        }
    } catch (const std::exception& e) {
        LUMO_LOG(SPDLOG_ERROR, "Failed to parse manifest.json for archive {}: {}", mPath, e.what());
    }
}

void Archive::Unload() {
    Close();
    mIsInitialized = false;
}

std::shared_ptr<ArchiveManager> Archive::GetArchiveManager() const {
    const auto resourceManager = mResourceManager.lock();
    return resourceManager != nullptr ? resourceManager->GetArchiveManager() : nullptr;
}

std::optional<std::string> Archive::PathOfHash(uint64_t hash) const {
    const auto archiveManager = GetArchiveManager();
    const std::string* path = archiveManager != nullptr ? archiveManager->HashToString(hash) : nullptr;
    return path != nullptr ? std::optional<std::string>(*path) : std::nullopt;
}

std::shared_ptr<Archive::FileIndex> Archive::ListFiles() {
    return mHashes;
}

std::shared_ptr<Archive::FileIndex> Archive::ListFiles(const std::string& filter) {
    // This map is separate from the index: changing it does not affect the archive, and entries
    // indexed later do not appear in it.
    auto matching = std::make_shared<FileIndex>();
    for (const auto& [hash, path] : *mHashes) {
        if (glob_match(filter.c_str(), path.c_str())) {
            matching->emplace(hash, path);
        }
    }
    return matching;
}

bool Archive::HasFile(const std::string& filePath) {
    return HasFile(CRC64(filePath.c_str()));
}

bool Archive::HasFile(uint64_t hash) {
    return mHashes->contains(hash);
}

// Indexing the same path twice is harmless. If two paths had the same hash, the later one would
// replace the earlier.
void Archive::IndexFile(const std::string& filePath) {
    (*mHashes)[CRC64(filePath.c_str())] = filePath;
}

bool Archive::HasGameVersion() {
    return mHasGameVersion;
}

uint32_t Archive::GetGameVersion() {
    return mGameVersion;
}

void Archive::SetGameVersion(uint32_t gameVersion) {
    mGameVersion = gameVersion;
}

const ArchiveManifest& Archive::GetManifest() {
    return mManifest;
}

bool Archive::IsSigned() {
    return mIsSigned;
}

bool Archive::IsChecksumValid() {
    return mIsChecksumValid;
}

const std::string& Archive::GetPath() {
    return mPath;
}

// Archives compare by path alone, whatever their contents or load state.
bool Archive::operator==(const Archive& rhs) const {
    return mPath == rhs.mPath;
}

bool Archive::IsInitialized() {
    return mIsInitialized;
}

void Archive::SetInitialized(bool isInitialized) {
    mIsInitialized = isInitialized;
}

int32_t Archive::GetPriority() {
    return mPriority;
}

// The archive manager sets this to the archive's position in its list.
void Archive::SetPriority(int32_t priority) {
    mPriority = priority;
}

void Archive::Validate() {}
} // namespace Lumo
