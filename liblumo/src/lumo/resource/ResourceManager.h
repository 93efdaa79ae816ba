#pragma once

// The resource component: loading, caching and releasing resources from the archives, on the thread pool.

#include "lumo/core/Component.h"
#include "lumo/resource/Resource.h"
#include "lumo/resource/ResourceFilter.h"
#include "lumo/resource/ResourceIdentifier.h"
#include "lumo/resource/ResourceInitData.h"
#include "lumo/thread/poolix/thread_pool.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Lumo {

class Archive;
class ArchiveManager;
class Keystore;
class ResourceLoader;
class ThreadPool;
struct File;

// Loads typed resources by path or path hash through the registered factories, caches them and their failures, and
// runs loads as prioritised tasks on the thread pool. Owns the resource loader and the archive manager.
class ResourceManager : public Component {
public:
    enum class ResourceLoadError {
        None = 0,
        // The identifier has no cache entry (look-ups only, never stored).
        NotCached = 1,
        // No file, or the loader returned nothing.
        NotFound = 2,
    };
    using CacheLine = std::variant<ResourceLoadError, std::shared_ptr<IResource>>;
    using ResourceVector = std::vector<std::shared_ptr<IResource>>;

    // Set-up and access
    ResourceManager(std::shared_ptr<ThreadPool> threadPool, std::shared_ptr<Keystore> keystore);
    ~ResourceManager() override;

    void SetBuiltInArchive(std::string name, const void* data, size_t size);
    std::shared_ptr<ArchiveManager> GetArchiveManager();
    std::shared_ptr<ResourceLoader> GetResourceLoader();
    std::shared_ptr<ThreadPool> GetThreadPool();
    bool IsAltAssetsEnabled();
    void SetAltAssetsEnabled(bool isEnabled);
    static bool KzrSignatureCheck(const char* fileName);

    // Loading one resource. Each gives an empty pointer on failure; an error raised by a factory or by a malformed
    // .meta file reaches the caller of a synchronous load.
    std::shared_ptr<IResource> LoadResourceProcess(const ResourceIdentifier& identifier, bool loadExact = false,
                                                   std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_ptr<IResource> LoadResourceProcess(const std::string& filePath, bool loadExact = false,
                                                   std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_future<std::shared_ptr<IResource>>
    LoadResourceAsync(const ResourceIdentifier& identifier, bool loadExact = false,
                      Poolix::priority_t priority = Poolix::pr::normal,
                      std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_future<std::shared_ptr<IResource>>
    LoadResourceAsync(const std::string& filePath, bool loadExact = false,
                      Poolix::priority_t priority = Poolix::pr::normal,
                      std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_ptr<IResource> LoadResource(const ResourceIdentifier& identifier, bool loadExact = false,
                                            std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_ptr<IResource> LoadResource(const std::string& filePath, bool loadExact = false,
                                            std::shared_ptr<ResourceInitData> initData = nullptr);
    std::shared_ptr<IResource> LoadResource(uint64_t crc, bool loadExact = false,
                                            std::shared_ptr<ResourceInitData> initData = nullptr);
    // Empty as well when the resource is of another type.
    template <class T>
    std::shared_ptr<T> LoadResource(const ResourceIdentifier& identifier, bool loadExact = false,
                                    std::shared_ptr<ResourceInitData> initData = nullptr);
    template <class T>
    std::shared_ptr<T> LoadResource(const std::string& filePath, bool loadExact = false,
                                    std::shared_ptr<ResourceInitData> initData = nullptr);

    // The cache
    CacheLine CheckCache(const ResourceIdentifier& identifier, bool loadExact = false);
    CacheLine CheckCache(const std::string& filePath, bool loadExact = false);
    std::shared_ptr<IResource> GetCachedResource(const ResourceIdentifier& identifier, bool loadExact = false);
    std::shared_ptr<IResource> GetCachedResource(const std::string& filePath, bool loadExact = false);
    std::shared_ptr<IResource> GetCachedResource(const CacheLine& cacheLine);
    void CacheExternalResource(const std::string& filePath, std::shared_ptr<IResource> resource);

    // Files and aliases
    std::shared_ptr<File> LoadFileProcess(const ResourceIdentifier& identifier);
    std::shared_ptr<File> LoadFileProcess(const std::string& filePath);
    std::shared_ptr<File> LoadFileProcess(uint64_t hash);
    std::shared_ptr<ResourceInitData> ResolveMetaAlias(const ResourceIdentifier& identifier);
    // The path registered under a 64-bit path hash; null when the hash is unknown or no archives are open. Stays
    // valid until the archives change.
    const std::string* PathOfHash(uint64_t hash) const;
    // The identifier's own path, or the one its hash names; nothing when the hash is unknown.
    std::optional<std::string> PathOf(const ResourceIdentifier& identifier) const;

    // Many resources at once. Bulk results hold one element per listed file, empty ones included.
    std::shared_ptr<ResourceVector> LoadResourcesProcess(const ResourceFilter& filter);
    std::shared_future<std::shared_ptr<ResourceVector>> LoadResourcesAsync(const ResourceFilter& filter,
                                                                           Poolix::priority_t priority = 0);
    std::shared_future<std::shared_ptr<ResourceVector>> LoadResourcesAsync(const std::string& searchMask,
                                                                           Poolix::priority_t priority = 0);
    std::shared_ptr<ResourceVector> LoadResources(const ResourceFilter& filter);
    std::shared_ptr<ResourceVector> LoadResources(const std::string& searchMask);
    void DirtyResources(const ResourceFilter& filter);
    void DirtyResources(const std::string& searchMask);
    void UnloadResourcesProcess(const ResourceFilter& filter);
    void UnloadResources(const ResourceFilter& filter);
    void UnloadResources(const std::string& searchMask);
    void UnloadResourcesAsync(const ResourceFilter& filter, Poolix::priority_t priority = 0);
    void UnloadResourcesAsync(const std::string& searchMask, Poolix::priority_t priority = 0);
    size_t UnloadResource(const ResourceIdentifier& identifier);
    size_t UnloadResource(const std::string& filePath);

    // Writing files back into their archives
    bool WriteResource(const ResourceIdentifier& identifier, const std::vector<char>& data, bool unloadFile);
    bool WriteResource(uint64_t hash, const std::vector<char>& data, bool unloadFile);

    // Queries for plain-function callers. A null name gives the empty answer.
    size_t GetResourceSize(std::shared_ptr<IResource> resource);
    size_t GetResourceSize(const char* name);
    size_t GetResourceSize(uint64_t crc);
    bool GetResourceIsCustom(std::shared_ptr<IResource> resource);
    bool GetResourceIsCustom(const char* name);
    bool GetResourceIsCustom(uint64_t crc);
    // Valid only while someone holds the resource.
    void* GetResourceRawPointer(std::shared_ptr<IResource> resource);
    void* GetResourceRawPointer(const char* name);
    void* GetResourceRawPointer(uint64_t crc);

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    ResourceIdentifier DefaultIdentifier(const std::string& filePath) const;
    ResourceIdentifier DefaultIdentifier(uint64_t hash) const;
    ResourceFilter DefaultFilter(const std::string& searchMask) const;
    std::shared_ptr<ResourceManager> SharedSelf();
    // Loads need the loader and the archive manager, which exist once OnInit has run.
    bool IsReadyToLoad(const std::string& what);
    // The synchronous load without the pool round trip, for callers already on a worker of the pool.
    std::shared_ptr<IResource> LoadResourceOnThisThread(const ResourceIdentifier& identifier, bool loadExact,
                                                        std::shared_ptr<ResourceInitData> initData);
    bool RunsOnOwnPool() const;
    std::shared_ptr<Poolix::thread_pool> TaskPool() const;
    // Runs `work` on the pool and waits for it; an error it raises is raised here.
    template <typename R, typename Work>
    static R RunOnPoolAndWait(Poolix::thread_pool& pool, Poolix::priority_t priority, Work work);
    void SetCacheLine(const ResourceIdentifier& identifier, CacheLine value);
    std::shared_future<std::shared_ptr<IResource>> ReadyFutureOf(const ResourceIdentifier& identifier,
                                                                 std::shared_ptr<IResource> resource);
    // With mMutex held: takes the ready future of the resource a replaced or removed line held, for the caller to
    // release after the lock.
    std::shared_future<std::shared_ptr<IResource>> TakeReadyFuture(const CacheLine& line);

    std::mutex mMutex;
    std::unordered_map<ResourceIdentifier, CacheLine, ResourceIdentifierHash> mResourceCache; // guarded by mMutex
    // The ready future handed out for each cached resource, made once: a promise per asynchronous hit costs twenty
    // times the look-up. An entry goes with its resource's cache line. Guarded by mMutex.
    std::unordered_map<const IResource*, std::shared_future<std::shared_ptr<IResource>>> mReadyFutures;
    std::shared_ptr<ResourceLoader> mResourceLoader;

protected:
    // Made by OnInit; archive tests set it themselves.
    std::shared_ptr<ArchiveManager> mArchiveManager;

private:
    // Read without a lock: set before loads run and never changed by this program.
    bool mAltAssetsEnabled = false;
    uintptr_t mDefaultCacheOwner = 0;
    std::shared_ptr<Archive> mDefaultCacheArchive;
    std::shared_ptr<ThreadPool> mThreadPool;
    std::shared_ptr<Keystore> mKeystore;
    std::string mBuiltInArchiveName;
    const void* mBuiltInArchiveData = nullptr;
    size_t mBuiltInArchiveSize = 0;
};

template <typename R, typename Work>
R ResourceManager::RunOnPoolAndWait(Poolix::thread_pool& pool, Poolix::priority_t priority, Work work) {
    // The error travels as part of the value, which the waiting thread moves out of the future: the waiting thread
    // then owns the error outright instead of sharing it with a worker that may still be releasing its task.
    struct Outcome {
        R Value;
        std::exception_ptr Error;
    };
    auto future = pool.submit_task(
        [work = std::move(work)]() -> Outcome {
            try {
                return Outcome{work(), nullptr};
            } catch (...) {
                return Outcome{R{}, std::current_exception()};
            }
        },
        priority);
    Outcome outcome = future.get();
    if (outcome.Error != nullptr) {
        std::rethrow_exception(outcome.Error);
    }
    return std::move(outcome.Value);
}

template <class T>
std::shared_ptr<T> ResourceManager::LoadResource(const ResourceIdentifier& identifier, bool loadExact,
                                                 std::shared_ptr<ResourceInitData> initData) {
    return std::dynamic_pointer_cast<T>(LoadResource(identifier, loadExact, std::move(initData)));
}

template <class T>
std::shared_ptr<T> ResourceManager::LoadResource(const std::string& filePath, bool loadExact,
                                                 std::shared_ptr<ResourceInitData> initData) {
    return std::dynamic_pointer_cast<T>(LoadResource(filePath, loadExact, std::move(initData)));
}

} // namespace Lumo
