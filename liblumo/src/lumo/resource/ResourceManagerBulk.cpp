// The resource manager's operations on many resources at once, its writes and the queries of the plain functions.
#include "lumo/resource/ResourceManager.h"

#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/thread/ThreadPool.h"

#include <spdlog/fmt/ranges.h>
#include <spdlog/spdlog.h>

#include <utility>

namespace Lumo {

// The mask becomes the sole include pattern and nothing is excluded. Owner and archive are the
// manager's defaults, so the overloads that take a mask work on what is cached under those
// defaults.
ResourceFilter ResourceManager::DefaultFilter(const std::string& searchMask) const {
    return ResourceFilter({searchMask}, {}, mDefaultCacheOwner, mDefaultCacheArchive);
}

// --- Many resources ---

std::shared_ptr<ResourceManager::ResourceVector> ResourceManager::LoadResourcesProcess(const ResourceFilter& filter) {
    // The vector gets one element per listed path, holding whatever the load returned. Its size
    // therefore tells how many paths matched, not how many loads succeeded. The order is that of
    // the archive manager's name table, which is keyed by hash and so not sorted by name.
    auto result = std::make_shared<ResourceVector>();
    if (mArchiveManager == nullptr) {
        return result;
    }
    const auto paths = mArchiveManager->ListFiles(filter.IncludeMasks, filter.ExcludeMasks);
    result->reserve(paths->size());
    for (const auto& path : *paths) {
        // Loaded right here: this often runs on a pool worker, and a worker that queued per-file loads and waited
        // for them would wait for itself on a single-worker pool.
        result->push_back(
            LoadResourceOnThisThread(ResourceIdentifier(path, filter.Owner, filter.Parent), false, nullptr));
    }
    return result;
}

// The returned future is valid on every path: already filled with an empty vector when loading is
// not possible, already filled with the result when there is no pool, and otherwise filled later
// by a pool task. Callers need no separate handling for these cases.
std::shared_future<std::shared_ptr<ResourceManager::ResourceVector>>
ResourceManager::LoadResourcesAsync(const ResourceFilter& filter, Poolix::priority_t priority) {
    // After a failed initialisation the pool is paused: a queued load would never run.
    if (!IsReadyToLoad(fmt::format("resources {}", fmt::join(filter.IncludeMasks, ", ")))) {
        std::promise<std::shared_ptr<ResourceVector>> promise;
        promise.set_value(std::make_shared<ResourceVector>());
        return promise.get_future().share();
    }
    auto pool = TaskPool();
    if (pool == nullptr) {
        std::promise<std::shared_ptr<ResourceVector>> promise;
        try {
            // Without a pool the whole load happens here, before the call returns. An exception
            // goes into the future, so the caller meets it at get() and not at this call.
            promise.set_value(LoadResourcesProcess(filter));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
        return promise.get_future().share();
    }
    // The task holds a weak pointer so that waiting in the queue does not keep the manager alive.
    // If the manager is gone when the task starts, the result is an empty vector. The filter is
    // captured by value because the caller's object may no longer exist by then.
    std::weak_ptr<ResourceManager> weakSelf = SharedSelf();
    return pool
        ->submit_task(
            [weakSelf, filter]() -> std::shared_ptr<ResourceVector> {
                auto self = weakSelf.lock();
                return self != nullptr ? self->LoadResourcesProcess(filter) : std::make_shared<ResourceVector>();
            },
            priority)
        .share();
}

std::shared_future<std::shared_ptr<ResourceManager::ResourceVector>>
ResourceManager::LoadResourcesAsync(const std::string& searchMask, Poolix::priority_t priority) {
    return LoadResourcesAsync(DefaultFilter(searchMask), priority);
}

std::shared_ptr<ResourceManager::ResourceVector> ResourceManager::LoadResources(const ResourceFilter& filter) {
    // On one of the manager's own workers the load runs inline: queueing it and waiting would
    // block the worker that may be needed to run it. The readiness test has to come before the
    // queueing below, since waiting on a paused pool would never end.
    auto pool = TaskPool();
    if (pool == nullptr || RunsOnOwnPool()) {
        return LoadResourcesProcess(filter);
    }
    if (!IsReadyToLoad(fmt::format("resources {}", fmt::join(filter.IncludeMasks, ", ")))) {
        return std::make_shared<ResourceVector>();
    }
    std::weak_ptr<ResourceManager> weakSelf = SharedSelf();
    // The calling thread is blocked until this task is done, hence the highest priority.
    return RunOnPoolAndWait<std::shared_ptr<ResourceVector>>(
        *pool, Poolix::pr::highest, [weakSelf, filter]() -> std::shared_ptr<ResourceVector> {
            auto self = weakSelf.lock();
            return self != nullptr ? self->LoadResourcesProcess(filter) : std::make_shared<ResourceVector>();
        });
}

std::shared_ptr<ResourceManager::ResourceVector> ResourceManager::LoadResources(const std::string& searchMask) {
    return LoadResources(DefaultFilter(searchMask));
}

void ResourceManager::DirtyResources(const ResourceFilter& filter) {
    // The lambda takes the manager as a parameter and does not capture this, so the copy queued
    // below owns nothing but the weak pointer and the filter. Both the inline and the queued path
    // run the same steps.
    auto work = [](ResourceManager& self, const ResourceFilter& what) {
        if (self.mArchiveManager == nullptr) {
            return;
        }
        const auto paths = self.mArchiveManager->ListFiles(what.IncludeMasks, what.ExcludeMasks);
        for (const auto& path : *paths) {
            // Entries are looked up under the filter's own owner and parent, whereas
            // UnloadResourcesProcess goes by the defaults.
            const ResourceIdentifier identifier(path, what.Owner, what.Parent);
            if (auto resource = self.GetCachedResource(identifier, false)) {
                resource->Dirty();
            } else {
                // Drops a stored failure or a dirty entry.
                self.UnloadResource(identifier);
            }
        }
    };
    auto pool = TaskPool();
    // Without a pool the marking is finished on return. With one, the call returns at once and a
    // resource may still look current for a while.
    if (pool == nullptr) {
        work(*this, filter);
        return;
    }
    std::weak_ptr<ResourceManager> weakSelf = SharedSelf();
    // Nobody waits for the dirty-marking; its future is dropped.
    (void)pool->submit_task(
        [weakSelf, filter, work] {
            if (auto self = weakSelf.lock()) {
                work(*self, filter);
            }
        },
        Poolix::pr::normal);
}

void ResourceManager::DirtyResources(const std::string& searchMask) {
    DirtyResources(DefaultFilter(searchMask));
}

void ResourceManager::UnloadResourcesProcess(const ResourceFilter& filter) {
    // The cache is keyed by identifier and cannot be searched by mask, so the masks are first
    // turned into paths by the archive manager. Without one, nothing is unloaded. UnloadResource
    // takes the lock anew for each path, so other threads can load or look up resources in
    // between.
    if (mArchiveManager == nullptr) {
        return;
    }
    // Only entries under the default owner and archive go, whatever the filter's owner and parent say.
    const auto paths = mArchiveManager->ListFiles(filter.IncludeMasks, filter.ExcludeMasks);
    for (const auto& path : *paths) {
        UnloadResource(DefaultIdentifier(path));
    }
}

void ResourceManager::UnloadResources(const ResourceFilter& filter) {
    UnloadResourcesProcess(filter);
}

void ResourceManager::UnloadResources(const std::string& searchMask) {
    UnloadResourcesProcess(DefaultFilter(searchMask));
}

void ResourceManager::UnloadResourcesAsync(const ResourceFilter& filter, Poolix::priority_t priority) {
    // With a pool this returns before anything has been unloaded; a caller that needs the entries
    // gone on return uses UnloadResources.
    auto pool = TaskPool();
    if (pool == nullptr) {
        UnloadResourcesProcess(filter);
        return;
    }
    std::weak_ptr<ResourceManager> weakSelf = SharedSelf();
    (void)pool->submit_task(
        [weakSelf, filter] {
            if (auto self = weakSelf.lock()) {
                self->UnloadResourcesProcess(filter);
            }
        },
        priority);
}

void ResourceManager::UnloadResourcesAsync(const std::string& searchMask, Poolix::priority_t priority) {
    UnloadResourcesAsync(DefaultFilter(searchMask), priority);
}

size_t ResourceManager::UnloadResource(const ResourceIdentifier& identifier) {
    // Both locals are declared outside the locked block on purpose: they outlive the lock guard,
    // so the destructor of the resource does not run while the mutex is held. For an identifier
    // that is not cached they stay empty.
    CacheLine removed;
    std::shared_future<std::shared_ptr<IResource>> removedFuture;
    {
        std::lock_guard lock(mMutex);
        const auto found = mResourceCache.find(identifier);
        if (found != mResourceCache.end()) {
            // The line must be moved out before the erase, which invalidates the iterator.
            removed = std::move(found->second);
            mResourceCache.erase(found);
            removedFuture = TakeReadyFuture(removed);
        }
    }
    // The removed resource may die here, outside the lock.
    return 0;
}

size_t ResourceManager::UnloadResource(const std::string& filePath) {
    return UnloadResource(DefaultIdentifier(filePath));
}

// --- Writing ---

bool ResourceManager::WriteResource(const ResourceIdentifier& identifier, const std::vector<char>& data,
                                    bool unloadFile) {
    if (mArchiveManager == nullptr) {
        return false;
    }
    const std::optional<std::string> found = PathOf(identifier);
    if (!found) {
        return false;
    }
    const std::string& path = *found;
    // An explicit parent wins over the archive that serves the path now. After a successful write
    // the archive manager maps the path to the archive written to, so later reads come from there.
    auto archive =
        identifier.GetParent() != nullptr ? identifier.GetParent() : mArchiveManager->GetArchiveFromFile(path);
    if (archive == nullptr) {
        return false;
    }
    const bool ok = mArchiveManager->WriteFile(archive, path, data);
    // A failed write leaves the cached resource in place. After a successful one just the entry
    // under this identifier is dropped.
    if (ok && unloadFile) {
        UnloadResource(identifier);
    }
    return ok;
}

bool ResourceManager::WriteResource(uint64_t hash, const std::vector<char>& data, bool unloadFile) {
    if (mArchiveManager == nullptr) {
        return false;
    }
    // A hash can have a name and still no archive, for example when only a side file describes it.
    // That is why name and archive are tested separately before the write is passed on.
    const auto* path = PathOfHash(hash);
    if (path == nullptr) {
        return false;
    }
    auto archive = mArchiveManager->GetArchiveFromFile(*path);
    if (archive == nullptr) {
        return false;
    }
    return WriteResource(ResourceIdentifier(hash, mDefaultCacheOwner, archive), data, unloadFile);
}

// --- Queries ---

size_t ResourceManager::GetResourceSize(std::shared_ptr<IResource> resource) {
    return resource != nullptr ? resource->GetPointerSize() : 0;
}

// The name is tested before a std::string is built from it, since building one from a null pointer
// is undefined. The name and hash forms go through LoadResource, so these queries can trigger a
// load.
size_t ResourceManager::GetResourceSize(const char* name) {
    return name != nullptr ? GetResourceSize(LoadResource(DefaultIdentifier(std::string(name)), false, nullptr)) : 0;
}

size_t ResourceManager::GetResourceSize(uint64_t crc) {
    return GetResourceSize(LoadResource(DefaultIdentifier(crc), false, nullptr));
}

bool ResourceManager::GetResourceIsCustom(std::shared_ptr<IResource> resource) {
    if (resource == nullptr) {
        return false;
    }
    const auto initData = resource->GetInitData();
    // A resource without init data counts as not custom.
    return initData != nullptr && initData->IsCustom;
}

bool ResourceManager::GetResourceIsCustom(const char* name) {
    return name != nullptr && GetResourceIsCustom(LoadResource(DefaultIdentifier(std::string(name)), false, nullptr));
}

bool ResourceManager::GetResourceIsCustom(uint64_t crc) {
    return GetResourceIsCustom(LoadResource(DefaultIdentifier(crc), false, nullptr));
}

void* ResourceManager::GetResourceRawPointer(std::shared_ptr<IResource> resource) {
    return resource != nullptr ? resource->GetRawPointer() : nullptr;
}

void* ResourceManager::GetResourceRawPointer(const char* name) {
    // The shared pointer from LoadResource ends with this expression and the raw pointer owns
    // nothing. It is usable only while the cache or another holder keeps the resource alive.
    return name != nullptr ? GetResourceRawPointer(LoadResource(DefaultIdentifier(std::string(name)), false, nullptr))
                           : nullptr;
}

void* ResourceManager::GetResourceRawPointer(uint64_t crc) {
    return GetResourceRawPointer(LoadResource(DefaultIdentifier(crc), false, nullptr));
}

} // namespace Lumo
