/*
 * Forwards plain C calls to one process-wide resource manager kept in a mutex-guarded slot. Calls
 * that use the manager take a strong copy under the lock and then work without it, so replacing
 * the manager does not pull it away from a running call. Queries that need a loaded resource go
 * through LoadQuietly, directly for a hash and through LoadByName for a path, and reduce the
 * result to a size, a flag, a pointer or a texture dimension. Failures come back as empty answers:
 * null, 0 or all bits set.
 */
#include "liblumo/bridge/resourcebridge.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/type/TextureDescription.h"
#include "lumo/utils/Crc64.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct ManagerSlot {
    // The manager logs when it is destroyed at exit; touching the logging registry first makes it outlive this slot.
    ManagerSlot() { spdlog::default_logger_raw(); }

    std::mutex Mutex;
    std::shared_ptr<Lumo::ResourceManager> Pointer; // guarded by Mutex
};

// The function-local static is built on first use, so the registration below, which runs during
// static initialisation, finds a finished slot whatever the order in which other globals are
// built.
ManagerSlot& TheManagerSlot() {
    static ManagerSlot sResourceManager;
    return sResourceManager;
}

// Installed at composition, taken out by its teardown; the slot holds a lock, so freshness is read under it.
[[maybe_unused]] const bool kManagerSlotRegistered =
    Lumo::StateRecords::Register("console bridges, resource manager", &TheManagerSlot(), [] {
        std::lock_guard lock(TheManagerSlot().Mutex);
        return TheManagerSlot().Pointer == nullptr;
    });

// Game code cannot take an exception through these functions: a resource that raises one while loading (malformed
// text, a truncated file) counts as one that did not load.
template <typename Key> std::shared_ptr<Lumo::IResource> LoadQuietly(const Key& key) {
    auto manager = ResourceGetResourceManager();
    if (manager == nullptr) {
        return nullptr;
    }
    try {
        // Key is a path string or a 64-bit hash; its type selects the LoadResource overload, and
        // the log line below prints whichever was given.
        return manager->LoadResource(key, false, nullptr);
    } catch (const std::exception& e) {
        SPDLOG_ERROR("Failed to load resource {}: {}", key, e.what());
        return nullptr;
    }
}

// The result holds its own share of the archive manager, so it stays usable after the local
// manager reference is dropped on return.
std::shared_ptr<Lumo::ArchiveManager> GetArchiveManager() {
    auto manager = ResourceGetResourceManager();
    return manager != nullptr ? manager->GetArchiveManager() : nullptr;
}

// The loaded resource as a texture, or null after logging why.
std::shared_ptr<Lumo::TextureDescription> LoadTexture(std::shared_ptr<Lumo::IResource> resource) {
    if (resource == nullptr) {
        SPDLOG_ERROR("Given texture path is a non-existent resource");
        return nullptr;
    }
    // The cast shares ownership with the resource and gives null for any other type, so the final
    // return covers both outcomes.
    auto texture = std::dynamic_pointer_cast<Lumo::TextureDescription>(resource);
    if (texture == nullptr) {
        SPDLOG_ERROR("Given texture path is not a texture resource");
    }
    return texture;
}

// The null check has to come first, because building a std::string from a null pointer is
// undefined behaviour.
std::shared_ptr<Lumo::IResource> LoadByName(const char* name) {
    return name != nullptr ? LoadQuietly(std::string(name)) : nullptr;
}

// Failure markers with all bits set, 65535 for a width or height, so that a failed query cannot be
// mistaken for a texture that reports 0.
constexpr uint16_t NO_TEXTURE_DIMENSION = 0xFFFF;
constexpr size_t NO_TEXTURE_SIZE = std::numeric_limits<size_t>::max();

uint16_t TextureWidth(std::shared_ptr<Lumo::IResource> resource) {
    auto texture = LoadTexture(std::move(resource));
    return texture != nullptr ? texture->TexelWidth() : NO_TEXTURE_DIMENSION;
}

uint16_t TextureHeight(std::shared_ptr<Lumo::IResource> resource) {
    auto texture = LoadTexture(std::move(resource));
    return texture != nullptr ? texture->TexelHeight() : NO_TEXTURE_DIMENSION;
}

// Counts the image bytes of the texture, whereas ResourceGetSizeByName and ResourceGetSizeByCrc
// report GetPointerSize of any resource type.
size_t TextureSize(std::shared_ptr<Lumo::IResource> resource) {
    auto texture = LoadTexture(std::move(resource));
    return texture != nullptr ? texture->ImageBytes() : NO_TEXTURE_SIZE;
}

} // namespace

void ResourceSetResourceManager(std::shared_ptr<Lumo::ResourceManager> resourceManager) {
    std::shared_ptr<Lumo::ResourceManager> previous;
    {
        std::lock_guard lock(TheManagerSlot().Mutex);
        // An empty argument unregisters the manager; calls already running keep the copy they
        // took.
        previous = std::exchange(TheManagerSlot().Pointer, std::move(resourceManager));
    }
    // The old manager may go here, outside the lock: its destruction logs.
}

std::shared_ptr<Lumo::ResourceManager> ResourceGetResourceManager() {
    std::lock_guard lock(TheManagerSlot().Mutex);
    return TheManagerSlot().Pointer;
}

std::shared_ptr<Lumo::IResource> ResourceLoad(const char* name) {
    return LoadByName(name);
}

std::shared_ptr<Lumo::IResource> ResourceLoad(uint64_t crc) {
    return LoadQuietly(crc);
}

extern "C" {

// Hashes the text alone, so it works without a manager and also for paths that no archive
// contains.
uint64_t ResourceGetCrcByName(const char* name) {
    return name != nullptr ? CRC64(name) : 0;
}

// The returned text is not a copy: it belongs to the string that PathOfHash found, so the caller
// must not free it. An unknown hash gives null.
const char* ResourceGetNameByCrc(uint64_t crc) {
    auto manager = ResourceGetResourceManager();
    const std::string* path = manager != nullptr ? manager->PathOfHash(crc) : nullptr;
    return path != nullptr ? path->c_str() : nullptr;
}

// Goes through a load to learn the size, so it can log a load error. A result of 0 may mean a
// failed load as well as an empty resource.
size_t ResourceGetSizeByName(const char* name) {
    auto resource = LoadByName(name);
    return resource != nullptr ? resource->GetPointerSize() : 0;
}

size_t ResourceGetSizeByCrc(uint64_t crc) {
    auto resource = LoadQuietly(crc);
    return resource != nullptr ? resource->GetPointerSize() : 0;
}

// A null name or a failed load reaches GetResourceIsCustom as an empty pointer, which it therefore
// has to accept.
uint8_t ResourceGetIsCustomByName(const char* name) {
    auto manager = ResourceGetResourceManager();
    return manager != nullptr && manager->GetResourceIsCustom(LoadByName(name)) ? 1 : 0;
}

uint8_t ResourceGetIsCustomByCrc(uint64_t crc) {
    auto manager = ResourceGetResourceManager();
    return manager != nullptr && manager->GetResourceIsCustom(LoadQuietly(crc)) ? 1 : 0;
}

void* ResourceGetDataByName(const char* name) {
    // The cache keeps the resource alive after this returns.
    auto resource = LoadByName(name);
    return resource != nullptr ? resource->GetRawPointer() : nullptr;
}

// The local reference ends on return, so the raw pointer is good only while the cache or another
// owner still holds the resource.
void* ResourceGetDataByCrc(uint64_t crc) {
    auto resource = LoadQuietly(crc);
    return resource != nullptr ? resource->GetRawPointer() : nullptr;
}

uint16_t ResourceGetTexWidthByName(const char* name) {
    return TextureWidth(LoadByName(name));
}

uint16_t ResourceGetTexWidthByCrc(uint64_t crc) {
    return TextureWidth(LoadQuietly(crc));
}

uint16_t ResourceGetTexHeightByName(const char* name) {
    return TextureHeight(LoadByName(name));
}

uint16_t ResourceGetTexHeightByCrc(uint64_t crc) {
    return TextureHeight(LoadQuietly(crc));
}

size_t ResourceGetTexSizeByName(const char* name) {
    return TextureSize(LoadByName(name));
}

size_t ResourceGetTexSizeByCrc(uint64_t crc) {
    return TextureSize(LoadQuietly(crc));
}

void ResourceGetGameVersions(uint32_t* versions, size_t versionsSize, size_t* versionsCount) {
    auto archiveManager = GetArchiveManager();
    // The versions buffer stays untouched here, so callers should go by the count and not by the
    // buffer's contents.
    if (archiveManager == nullptr) {
        if (versionsCount != nullptr) {
            *versionsCount = 0;
        }
        return;
    }
    const auto list = archiveManager->GetGameVersions();
    // Both sides are in bytes. With three known versions (12 bytes) and a versionsSize of 8, two
    // entries are copied while versionsCount still receives 3.
    const size_t bytes = std::min(list.size() * sizeof(uint32_t), versionsSize);
    // A null buffer merely skips the copy, so a caller can ask for the count first, allocate, and
    // call again.
    if (versions != nullptr && bytes > 0) {
        std::memcpy(versions, list.data(), bytes);
    }
    if (versionsCount != nullptr) {
        *versionsCount = list.size();
    }
}

uint32_t ResourceHasGameVersion(uint32_t hash) {
    auto archiveManager = GetArchiveManager();
    if (archiveManager == nullptr) {
        return 0;
    }
    const auto list = archiveManager->GetGameVersions();
    return std::find(list.begin(), list.end(), hash) != list.end() ? 1 : 0;
}

// The result of the request is dropped, so the caller gets no handle to wait on and no word of a
// failure.
void ResourceLoadDirectoryAsync(const char* name) {
    auto manager = ResourceGetResourceManager();
    if (manager != nullptr && name != nullptr) {
        (void)manager->LoadResourcesAsync(std::string(name), 0);
    }
}

void ResourceLoadDirectory(const char* name) {
    auto manager = ResourceGetResourceManager();
    if (manager == nullptr || name == nullptr) {
        return;
    }
    // A directory load does not pass through LoadQuietly, so it needs its own catch to keep
    // exceptions from reaching C callers.
    try {
        manager->LoadResources(std::string(name));
    } catch (const std::exception& e) {
        SPDLOG_ERROR("Failed to load resources {}: {}", name, e.what());
    }
}

void ResourceDirtyDirectory(const char* name) {
    auto manager = ResourceGetResourceManager();
    if (manager != nullptr && name != nullptr) {
        manager->DirtyResources(std::string(name));
    }
}

// The mark is set on the resource object itself, so the resource is fetched through a load first;
// if that fails, nothing is marked.
void ResourceDirtyByName(const char* name) {
    if (auto resource = LoadByName(name)) {
        resource->Dirty();
    }
}

void ResourceDirtyByCrc(uint64_t crc) {
    if (auto resource = LoadQuietly(crc)) {
        resource->Dirty();
    }
}

void ResourceUnloadByName(const char* name) {
    auto manager = ResourceGetResourceManager();
    if (manager != nullptr && name != nullptr) {
        manager->UnloadResource(std::string(name));
    }
}

// Unloading works by path, so the hash is translated first and an unknown one does nothing.
// ResourceUnloadByName copies the path into its own string before the unload starts, so the text
// need not survive it.
void ResourceUnloadByCrc(uint64_t crc) {
    if (const char* path = ResourceGetNameByCrc(crc)) {
        ResourceUnloadByName(path);
    }
}

void ResourceUnloadDirectory(const char* name) {
    auto manager = ResourceGetResourceManager();
    if (manager != nullptr && name != nullptr) {
        manager->UnloadResources(std::string(name));
    }
}

// Answers 1 only when a manager is registered and also reports itself initialised; registration
// alone is not enough.
uint32_t IsResourceManagerLoaded(void) {
    auto manager = ResourceGetResourceManager();
    return manager != nullptr && manager->IsInitialized() ? 1 : 0;
}

} // extern "C"
