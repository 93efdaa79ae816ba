/*
 * Serves typed resources from a cache keyed by identifier and fills that cache from the archives.
 * A request first looks in the cache, then runs on a pool worker or on the calling thread, and
 * ends in LoadResourceProcess, which tries the alternative path, follows a .meta alias, reads the
 * file and lets the loader build the object. The result, or the failure, is stored under the
 * requested identifier. mMutex guards the cache and the ready futures and is held only for map
 * work, not while files are read or objects built. A built-in archive must be set before OnInit,
 * and loads need OnInit to have succeeded.
 */
#include "lumo/resource/ResourceManager.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/resource/archive/Kz2Archive.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <unordered_set>
#include <utility>

namespace Lumo {

namespace {

// The length is kept apart from the text and must match it, since both the comparison and the cut
// rely on it: "__KZR__scene/a" loses 7 characters and becomes "scene/a".
constexpr const char* KZR_PREFIX = "__KZR__";
constexpr size_t KZR_PREFIX_LENGTH = 7;
// Synchronous loads queue ahead of everything else.
constexpr Poolix::priority_t SYNC_LOAD_PRIORITY = Poolix::pr::highest;

// Text for log messages only: a hash identifier shows its number in decimal, as it carries no path
// to print.
std::string Describe(const ResourceIdentifier& identifier) {
    return identifier.IsHash() ? std::to_string(identifier.GetPathHash()) : identifier.GetPath();
}

void LogMissingFile(const ResourceIdentifier& identifier) {
    if (identifier.IsHash()) {
        SPDLOG_TRACE("Failed to load resource file at hash {}", identifier.GetPathHash());
    } else {
        SPDLOG_TRACE("Failed to load resource file at path {}", identifier.GetPath());
    }
}

// A hash identifier is never an alternative path, because there is no text to test. The look-ups
// that put the prefix in front rely on this check to stop after one step.
bool IsAltPath(const ResourceIdentifier& identifier) {
    return identifier.IsPath() && identifier.GetPath().starts_with(IResource::gAltAssetPrefix);
}

// The promise ends with this call, but the value lives on in the state that the future shares, so
// the result is ready at once and can be copied freely.
template <typename T> std::shared_future<T> ReadyFuture(T value) {
    std::promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future().share();
}

} // namespace

// Only stores the pool and the keystore. The loader and the archive manager wait for OnInit
// because both are given a shared pointer to this manager.
ResourceManager::ResourceManager(std::shared_ptr<ThreadPool> threadPool, std::shared_ptr<Keystore> keystore)
    : Component("ResourceManager"), mThreadPool(std::move(threadPool)), mKeystore(std::move(keystore)) {}

// Cached resources are released first, while the loader, the archives and the pool still exist;
// plain member destruction would run the other way round. The ready futures hold references too,
// so a resource can only die once both maps have let go of it.
ResourceManager::~ResourceManager() {
    LUMO_LOG(SPDLOG_INFO, "destruct ResourceManager");
    mReadyFutures.clear();
    mResourceCache.clear();
    mResourceLoader.reset();
    mArchiveManager.reset();
    mThreadPool.reset();
    mKeystore.reset();
}

// Keeps the address and not the bytes, so the data must stay valid at least until OnInit has
// handed it to the archive. A null pointer means there is no built-in archive, and a call after
// OnInit opens nothing.
void ResourceManager::SetBuiltInArchive(std::string name, const void* data, size_t size) {
    mBuiltInArchiveName = std::move(name);
    mBuiltInArchiveData = data;
    mBuiltInArchiveSize = size;
}

// Opens the archives. Both arguments are optional and a missing one counts as an empty list, but
// initArgs itself must be a JSON object, or the JSON library throws.
void ResourceManager::OnInit(const nlohmann::json& initArgs) {
    // Everything is read before anything is made, so wrongly typed arguments leave the manager untouched.
    const auto& args = initArgs.get_ref<const nlohmann::json::object_t&>();
    const auto paths = args.find("archivePaths");
    const auto archivePaths =
        paths != args.end() ? paths->second.get<std::vector<std::string>>() : std::vector<std::string>{};
    const auto hashes = args.find("validHashes");
    const auto hashList = hashes != args.end() ? hashes->second.get<std::vector<uint32_t>>() : std::vector<uint32_t>{};
    // The set drops duplicates, so a hash listed twice counts once.
    const std::unordered_set<uint32_t> validHashes(hashList.begin(), hashList.end());

    auto self = SharedSelf();
    mResourceLoader = std::make_shared<ResourceLoader>(self);
    mArchiveManager = std::make_shared<ArchiveManager>(self, mKeystore);

    // The built-in archive is loaded and added before Init opens the listed paths, so it is
    // already in place when the check below asks whether the archive manager is initialized.
    if (mBuiltInArchiveData != nullptr) {
        auto builtIn = std::make_shared<Kz2Archive>(mBuiltInArchiveName, mBuiltInArchiveData, mBuiltInArchiveSize, self,
                                                    mKeystore);
        builtIn->Load();
        mArchiveManager->AddArchive(builtIn);
    }
    mArchiveManager->Init(archivePaths, validHashes);

    // The pool is paused before the throw, so no queued task starts on a manager without archives.
    // The loader and the archive manager stay set, which is why IsReadyToLoad also asks for
    // IsInitialized.
    if (!mArchiveManager->IsInitialized()) {
        if (mThreadPool != nullptr) {
            mThreadPool->Pause();
        }
        throw std::runtime_error("Failed to initialize ArchiveManager");
    }
}

std::shared_ptr<ArchiveManager> ResourceManager::GetArchiveManager() {
    return mArchiveManager;
}

std::shared_ptr<ResourceLoader> ResourceManager::GetResourceLoader() {
    return mResourceLoader;
}

std::shared_ptr<ThreadPool> ResourceManager::GetThreadPool() {
    return mThreadPool;
}

bool ResourceManager::IsAltAssetsEnabled() {
    return mAltAssetsEnabled;
}

// Takes effect at the next look-up or load. Lines already cached stay, so turning the flag off
// hides alternatives from non-exact look-ups without releasing them.
void ResourceManager::SetAltAssetsEnabled(bool isEnabled) {
    mAltAssetsEnabled = isEnabled;
}

// A name shorter than the prefix fails at its terminating zero, so nothing beyond its end is read.
// The bare prefix counts as a match and leaves an empty path once it is cut.
bool ResourceManager::KzrSignatureCheck(const char* fileName) {
    return fileName != nullptr && std::strncmp(fileName, KZR_PREFIX, KZR_PREFIX_LENGTH) == 0;
}

// Every overload that takes a plain path or hash goes through these two helpers, so a resource
// stored by one is found by the others under the same owner and archive.
ResourceIdentifier ResourceManager::DefaultIdentifier(const std::string& filePath) const {
    return ResourceIdentifier(filePath, mDefaultCacheOwner, mDefaultCacheArchive);
}

ResourceIdentifier ResourceManager::DefaultIdentifier(uint64_t hash) const {
    return ResourceIdentifier(hash, mDefaultCacheOwner, mDefaultCacheArchive);
}

// The cast is unchecked and shares ownership with the component pointer. Queued tasks turn the
// result into a weak pointer, so that waiting work does not keep the manager alive.
std::shared_ptr<ResourceManager> ResourceManager::SharedSelf() {
    return std::static_pointer_cast<ResourceManager>(GetSharedComponent());
}

// Tests the pointers before IsInitialized, since before OnInit there is no archive manager to ask.
// The argument only names the request in the log.
bool ResourceManager::IsReadyToLoad(const std::string& what) {
    if (mResourceLoader != nullptr && mArchiveManager != nullptr && mArchiveManager->IsInitialized()) {
        return true;
    }
    SPDLOG_ERROR("ResourceManager is not initialized, cannot load {}", what);
    return false;
}

// Returns an owning pointer, so the pool object stays alive while the caller submits work to it.
// Empty means that loads run on the calling thread.
std::shared_ptr<Poolix::thread_pool> ResourceManager::TaskPool() const {
    return mThreadPool != nullptr ? mThreadPool->Get() : nullptr;
}

// A thread outside any pool has no current pool and gives false. So does a worker of a different
// pool, which may wait for this one without blocking it.
bool ResourceManager::RunsOnOwnPool() const {
    const auto pool = TaskPool();
    const auto current = Poolix::this_thread::get_pool();
    return pool != nullptr && current.has_value() && *current == pool.get();
}

// Stores a value and drops the ready future of whatever the line held before. Both old values are
// declared outside the locked block, so they outlive the lock; mMutex is not recursive, and a
// destructor that came back to the cache under it would deadlock.
void ResourceManager::SetCacheLine(const ResourceIdentifier& identifier, CacheLine value) {
    CacheLine previous;
    std::shared_future<std::shared_ptr<IResource>> previousFuture;
    {
        std::lock_guard lock(mMutex);
        auto& line = mResourceCache[identifier];
        previous = std::exchange(line, std::move(value));
        previousFuture = TakeReadyFuture(previous);
    }
    // The replaced resource may die here, outside the lock, where its destructor can log freely.
}

// Gives an empty future when the line holds an error, a null pointer or a resource that was never
// requested asynchronously. The entry has to leave with the line: its future holds a strong
// reference and would keep the resource alive.
std::shared_future<std::shared_ptr<IResource>> ResourceManager::TakeReadyFuture(const CacheLine& line) {
    const auto* resource = std::get_if<std::shared_ptr<IResource>>(&line);
    if (resource == nullptr || *resource == nullptr) {
        return {};
    }
    const auto found = mReadyFutures.find(resource->get());
    if (found == mReadyFutures.end()) {
        return {};
    }
    auto future = std::move(found->second);
    mReadyFutures.erase(found);
    return future;
}

// Works in two locked steps with the promise made in between, so its allocation does not hold up
// other look-ups. The cache may change in that gap, so the second step checks again that a line
// still holds this very resource.
std::shared_future<std::shared_ptr<IResource>> ResourceManager::ReadyFutureOf(const ResourceIdentifier& identifier,
                                                                              std::shared_ptr<IResource> resource) {
    {
        std::lock_guard lock(mMutex);
        const auto found = mReadyFutures.find(resource.get());
        if (found != mReadyFutures.end()) {
            return found->second;
        }
    }
    // The first asynchronous hit: the resource came from its own line or from its alternative's.
    const ResourceIdentifier alt(IResource::gAltAssetPrefix + identifier.GetPath(), identifier.GetOwner(),
                                 identifier.GetParent());
    auto future = ReadyFuture(resource);
    std::lock_guard lock(mMutex);
    for (const ResourceIdentifier* at : {&identifier, &alt}) {
        const auto line = mResourceCache.find(*at);
        // If another thread stored a future in the meantime, emplace keeps that one and returns
        // it, so all callers share the first. A resource that has been dropped or marked dirty
        // gets a future that is not kept.
        if (line != mResourceCache.end() && GetCachedResource(line->second) == resource) {
            // Kept only while a line holds the resource, so that the future never outlives it in the cache.
            return mReadyFutures.emplace(resource.get(), std::move(future)).first->second;
        }
    }
    return future;
}

// --- The cache ---

ResourceManager::CacheLine ResourceManager::CheckCache(const ResourceIdentifier& identifier, bool loadExact) {
    // The alternative is asked for first and wins if its line holds a resource pointer, even a
    // dirty one, which callers then treat as a miss and reload. An error there falls through to
    // the plain path. The recursion comes before the lock because mMutex cannot be taken twice by
    // one thread.
    if (!loadExact && mAltAssetsEnabled && identifier.IsPath() && !IsAltPath(identifier)) {
        const ResourceIdentifier alt(IResource::gAltAssetPrefix + identifier.GetPath(), identifier.GetOwner(),
                                     identifier.GetParent());
        auto altLine = CheckCache(alt, false);
        if (std::holds_alternative<std::shared_ptr<IResource>>(altLine)) {
            return altLine;
        }
    }
    std::lock_guard lock(mMutex);
    const auto found = mResourceCache.find(identifier);
    if (found == mResourceCache.end()) {
        return ResourceLoadError::NotCached;
    }
    return found->second;
}

ResourceManager::CacheLine ResourceManager::CheckCache(const std::string& filePath, bool loadExact) {
    return CheckCache(DefaultIdentifier(filePath), loadExact);
}

// An error, a null pointer and a dirty resource all count as a miss. Marking a resource dirty is
// therefore enough to have the next load read it again and replace its line.
std::shared_ptr<IResource> ResourceManager::GetCachedResource(const CacheLine& cacheLine) {
    const auto* resource = std::get_if<std::shared_ptr<IResource>>(&cacheLine);
    if (resource == nullptr || *resource == nullptr || (*resource)->IsDirty()) {
        return nullptr;
    }
    return *resource;
}

std::shared_ptr<IResource> ResourceManager::GetCachedResource(const ResourceIdentifier& identifier, bool loadExact) {
    return GetCachedResource(CheckCache(identifier, loadExact));
}

std::shared_ptr<IResource> ResourceManager::GetCachedResource(const std::string& filePath, bool loadExact) {
    return GetCachedResource(DefaultIdentifier(filePath), loadExact);
}

// Replaces whatever the path held, without touching an archive. A null resource is stored but
// reads as a miss. With alternative assets on, a cached alternative still wins a non-exact look-up
// of this path.
void ResourceManager::CacheExternalResource(const std::string& filePath, std::shared_ptr<IResource> resource) {
    SetCacheLine(DefaultIdentifier(filePath), std::move(resource));
}

// --- Files and aliases ---

std::shared_ptr<File> ResourceManager::LoadFileProcess(const ResourceIdentifier& identifier) {
    const auto& parent = identifier.GetParent();
    // Without a parent the archive manager does the search. With one, only that archive is asked,
    // and a miss there is final.
    if (parent == nullptr) {
        return identifier.IsHash() ? LoadFileProcess(identifier.GetPathHash()) : LoadFileProcess(identifier.GetPath());
    }
    auto file =
        identifier.IsHash() ? parent->LoadFile(identifier.GetPathHash()) : parent->LoadFile(identifier.GetPath());
    if (file != nullptr) {
        SPDLOG_TRACE("Loaded File {} on ResourceManager", Describe(identifier));
    } else {
        SPDLOG_TRACE("Could not load File {} in ResourceManager", Describe(identifier));
    }
    return file;
}

std::shared_ptr<File> ResourceManager::LoadFileProcess(const std::string& filePath) {
    auto file = mArchiveManager != nullptr ? mArchiveManager->LoadFile(filePath) : nullptr;
    if (file != nullptr) {
        SPDLOG_TRACE("Loaded File {} on ResourceManager", filePath);
    } else {
        SPDLOG_TRACE("Could not load File {} in ResourceManager", filePath);
    }
    return file;
}

std::shared_ptr<File> ResourceManager::LoadFileProcess(uint64_t hash) {
    auto file = mArchiveManager != nullptr ? mArchiveManager->LoadFile(hash) : nullptr;
    if (file != nullptr) {
        SPDLOG_TRACE("Loaded File {} on ResourceManager", hash);
    } else {
        SPDLOG_TRACE("Could not load File {} in ResourceManager", hash);
    }
    return file;
}

const std::string* ResourceManager::PathOfHash(uint64_t hash) const {
    return mArchiveManager != nullptr ? mArchiveManager->HashToString(hash) : nullptr;
}

// Returns a copy even for a known hash, because the pointer from PathOfHash lasts only until the
// archives change.
std::optional<std::string> ResourceManager::PathOf(const ResourceIdentifier& identifier) const {
    if (!identifier.IsHash()) {
        return identifier.GetPath();
    }
    const std::string* path = PathOfHash(identifier.GetPathHash());
    return path != nullptr ? std::optional<std::string>(*path) : std::nullopt;
}

// Finds out whether a .meta file redirects the requested path, and returns its header with the
// target filled in. Null means the request should be loaded under its own name: no path known for
// the hash, no .meta file, or a target that ranks too low.
std::shared_ptr<ResourceInitData> ResourceManager::ResolveMetaAlias(const ResourceIdentifier& identifier) {
    if (mArchiveManager == nullptr || mResourceLoader == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> found = PathOf(identifier);
    if (!found || found->empty()) {
        return nullptr;
    }
    const std::string& path = *found;

    // The .meta file is sought with the owner and parent of the request, so a request bound to one
    // archive reads only that archive's redirect.
    auto metaFile = LoadFileProcess(ResourceIdentifier(path + ".meta", identifier.GetOwner(), identifier.GetParent()));
    if (metaFile == nullptr) {
        return nullptr;
    }
    auto initData = mResourceLoader->ReadResourceInitData(path, metaFile);

    // The target is looked up across all archives, whatever archive the request named.
    ResourceIdentifier target = initData->Identifier;
    target.SetOwner(identifier.GetOwner());
    target.SetParent(nullptr);
    initData->Identifier = target;

    const int32_t targetRank = mArchiveManager->GetFilePriority(target);
    const int32_t requestedRank = mArchiveManager->GetFilePriority(identifier);
    // Keeps an alias from overriding a file of higher rank at the requested path. A target of rank
    // 2 against 3 is refused, while 3 against 3 is taken, as equal ranks favour the alias.
    if (targetRank < requestedRank) {
        SPDLOG_TRACE("Alias {} -> {} not taken: target ranks {} against {} at the requested path", path,
                     Describe(target), targetRank, requestedRank);
        return nullptr;
    }
    return initData;
}

// --- Loading one resource ---

std::shared_ptr<IResource> ResourceManager::LoadResourceProcess(const ResourceIdentifier& identifier, bool loadExact,
                                                                std::shared_ptr<ResourceInitData> initData) {
    // Writes into the caller's own object, so header data passed in should not be shared between
    // loads that run at the same time.
    if (initData != nullptr) {
        initData->Identifier = identifier;
    }
    // Starts over with the bare name, so the cache line is stored without the prefix. The inner
    // call allows alternatives whatever loadExact said.
    if (identifier.IsPath() && KzrSignatureCheck(identifier.GetPath().c_str())) {
        return LoadResourceProcess(ResourceIdentifier(identifier.GetPath().substr(KZR_PREFIX_LENGTH),
                                                      identifier.GetOwner(), identifier.GetParent()),
                                   false, initData);
    }
    if (!IsReadyToLoad(Describe(identifier))) {
        return nullptr;
    }

    const bool isAlt = IsAltPath(identifier);
    // The alternative is loaded in full before the plain path is looked at. Its own call sees the
    // prefix and does not recurse again, and a null result falls through to the plain path.
    if (!loadExact && mAltAssetsEnabled && !isAlt && identifier.IsPath()) {
        auto result = LoadResourceProcess(ResourceIdentifier(IResource::gAltAssetPrefix + identifier.GetPath(),
                                                             identifier.GetOwner(), identifier.GetParent()),
                                          false, initData);
        if (result != nullptr) {
            return result;
        }
    }

    const CacheLine entry = CheckCache(identifier, loadExact);
    if (auto cached = GetCachedResource(entry)) {
        return cached;
    }
    // A remembered failure ends the search for an alternative here, so assets without one do not
    // search the archives on each load. A plain path gets no such shortcut and is tried again at
    // every request.
    if (isAlt && !loadExact && mAltAssetsEnabled) {
        const auto* error = std::get_if<ResourceLoadError>(&entry);
        if (error != nullptr && *error != ResourceLoadError::NotCached) {
            return nullptr;
        }
    }

    std::shared_ptr<File> file;
    // Header data from the caller rules out aliases. An alias counts only if its target file can
    // be read; otherwise the requested file is loaded and the alias header is dropped.
    if (initData == nullptr) {
        if (auto alias = ResolveMetaAlias(identifier)) {
            file = LoadFileProcess(alias->Identifier);
            if (file != nullptr) {
                initData = alias;
            }
        }
    }
    if (file == nullptr) {
        file = LoadFileProcess(identifier);
    }
    if (file == nullptr) {
        LogMissingFile(identifier);
        // The failure replaces any dirty resource still in the line, so that old object is no
        // longer held by the cache.
        SetCacheLine(identifier, ResourceLoadError::NotFound);
        return nullptr;
    }

    // The requested identifier is passed even when the file came from an alias, so the result is
    // cached under the name that was asked for. An exception leaves from here with the cache line
    // unchanged.
    auto result = mResourceLoader->LoadResource(identifier, file, initData);
    // Looked up before the lock below, because GetCachedResource takes mMutex itself. The exact
    // look-up sees only this identifier's line and not its alternative's.
    auto cached = GetCachedResource(identifier, true);
    // Whatever the new entry replaces is released after the lock.
    CacheLine previous;
    std::shared_future<std::shared_ptr<IResource>> previousFuture;
    {
        std::lock_guard lock(mMutex);
        // Another load of the same identifier that finished first wins, so every caller shares one object.
        if (cached != nullptr) {
            result = cached;
        }
        auto& line = mResourceCache[identifier];
        previous = std::exchange(line, result != nullptr ? CacheLine(result) : CacheLine(ResourceLoadError::NotFound));
        // When the same object goes back into the line, its ready future must stay, as it still
        // belongs to a cached resource. Only a different old value gives its future up.
        const auto* held = std::get_if<std::shared_ptr<IResource>>(&previous);
        if (held == nullptr || *held != result) {
            previousFuture = TakeReadyFuture(previous);
        }
    }

    if (result != nullptr) {
        SPDLOG_TRACE("Loaded Resource {} on ResourceManager", Describe(identifier));
    } else {
        SPDLOG_TRACE("Resource load FAILED {} on ResourceManager", Describe(identifier));
    }
    return result;
}

std::shared_ptr<IResource> ResourceManager::LoadResourceProcess(const std::string& filePath, bool loadExact,
                                                                std::shared_ptr<ResourceInitData> initData) {
    return LoadResourceProcess(DefaultIdentifier(filePath), loadExact, std::move(initData));
}

std::shared_future<std::shared_ptr<IResource>>
ResourceManager::LoadResourceAsync(const ResourceIdentifier& identifier, bool loadExact, Poolix::priority_t priority,
                                   std::shared_ptr<ResourceInitData> initData) {
    // The prefix goes before the cache look-up, so prefixed and bare names share one line. Header
    // data passed with a prefixed name is not carried over.
    if (identifier.IsPath() && KzrSignatureCheck(identifier.GetPath().c_str())) {
        return LoadResourceAsync(ResourceIdentifier(identifier.GetPath().substr(KZR_PREFIX_LENGTH),
                                                    identifier.GetOwner(), identifier.GetParent()),
                                 loadExact, priority, nullptr);
    }
    if (auto cached = GetCachedResource(identifier, loadExact)) {
        return ReadyFutureOf(identifier, std::move(cached));
    }
    // After a failed initialisation the pool is paused: a queued load would never run.
    if (!IsReadyToLoad(Describe(identifier))) {
        return ReadyFuture(std::shared_ptr<IResource>());
    }
    // Held for the rest of the call, so the pool cannot disappear between this test and the
    // submission.
    auto pool = TaskPool();
    if (pool == nullptr) {
        // Without a pool the load runs here; the future carries its result or its error all the same.
        std::promise<std::shared_ptr<IResource>> promise;
        try {
            promise.set_value(LoadResourceProcess(identifier, loadExact, std::move(initData)));
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
        return promise.get_future().share();
    }
    // A task left queued after the manager is gone finds nothing to load into.
    std::weak_ptr<ResourceManager> weakSelf = SharedSelf();
    return pool
        ->submit_task(
            [weakSelf, identifier, loadExact, initData]() -> std::shared_ptr<IResource> {
                // The strong pointer keeps the manager alive until the load is done. The header
                // data is shared with the caller, who should leave it alone until the future is
                // ready, since the worker writes to it.
                auto self = weakSelf.lock();
                return self != nullptr ? self->LoadResourceProcess(identifier, loadExact, initData) : nullptr;
            },
            priority)
        .share();
}

std::shared_future<std::shared_ptr<IResource>>
ResourceManager::LoadResourceAsync(const std::string& filePath, bool loadExact, Poolix::priority_t priority,
                                   std::shared_ptr<ResourceInitData> initData) {
    return LoadResourceAsync(DefaultIdentifier(filePath), loadExact, priority, std::move(initData));
}

std::shared_ptr<IResource> ResourceManager::LoadResourceOnThisThread(const ResourceIdentifier& identifier,
                                                                     bool loadExact,
                                                                     std::shared_ptr<ResourceInitData> initData) {
    // The same steps as a queued load, with the same "__KZR__" rule, minus the pool.
    if (identifier.IsPath() && KzrSignatureCheck(identifier.GetPath().c_str())) {
        return LoadResourceOnThisThread(ResourceIdentifier(identifier.GetPath().substr(KZR_PREFIX_LENGTH),
                                                           identifier.GetOwner(), identifier.GetParent()),
                                        loadExact, nullptr);
    }
    // Looked up again on the worker, because another load may have filled the line while this one
    // waited in the queue.
    if (auto cached = GetCachedResource(identifier, loadExact)) {
        return cached;
    }
    return LoadResourceProcess(identifier, loadExact, std::move(initData));
}

std::shared_ptr<IResource> ResourceManager::LoadResource(const ResourceIdentifier& identifier, bool loadExact,
                                                         std::shared_ptr<ResourceInitData> initData) {
    // A hit needs no future and no worker.
    if (auto cached = GetCachedResource(identifier, loadExact)) {
        return cached;
    }
    std::shared_ptr<IResource> result;
    auto pool = TaskPool();
    if (pool == nullptr || RunsOnOwnPool()) {
        // A worker that queued the load and waited for it would wait for itself when it is the pool's only free one.
        result = LoadResourceOnThisThread(identifier, loadExact, std::move(initData));
    } else if (IsReadyToLoad(Describe(identifier))) {
        // After a failed initialisation the pool is paused, hence the check above: a queued load would never run.
        std::weak_ptr<ResourceManager> weakSelf = SharedSelf();
        // Blocks until the worker is done. The task holds only a weak pointer, so the caller must
        // keep its own reference to the manager during the call.
        result = RunOnPoolAndWait<std::shared_ptr<IResource>>(
            *pool, SYNC_LOAD_PRIORITY, [weakSelf, identifier, loadExact, initData]() -> std::shared_ptr<IResource> {
                auto self = weakSelf.lock();
                return self != nullptr ? self->LoadResourceOnThisThread(identifier, loadExact, initData) : nullptr;
            });
    }
    // Also reached when the manager was not ready, in which case no file was looked for.
    if (result == nullptr) {
        LogMissingFile(identifier);
    }
    return result;
}

std::shared_ptr<IResource> ResourceManager::LoadResource(const std::string& filePath, bool loadExact,
                                                         std::shared_ptr<ResourceInitData> initData) {
    return LoadResource(DefaultIdentifier(filePath), loadExact, std::move(initData));
}

std::shared_ptr<IResource> ResourceManager::LoadResource(uint64_t crc, bool loadExact,
                                                         std::shared_ptr<ResourceInitData> initData) {
    return LoadResource(DefaultIdentifier(crc), loadExact, std::move(initData));
}

} // namespace Lumo
