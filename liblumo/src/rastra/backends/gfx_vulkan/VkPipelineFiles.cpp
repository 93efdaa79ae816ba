/*
 * Carries the Vulkan pipeline cache and a list of recorded pipelines from one run to the next.
 * LoadPipelineCache creates the cache object, from the saved file if its header matches, and then
 * reads the list. While running, MaybeSavePipelineCache writes the cache back once it is dirty and
 * enough time has passed. The mutex in SavePipelineCache admits one save at a time, and the dirty
 * flag tells whether there is anything new to write.
 */
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/core/Context.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Rastra {

namespace {

std::vector<char> ReadWhole(const std::string& path) {
    std::vector<char> bytes;
    Lumo::RegularFile::ReadInto(path, bytes, Lumo::RegularFile::kNoLimit);
    return bytes;
}

Lumo::AtomicFile::Outcome WriteReplacing(const std::string& path, const std::vector<char>& data) {
    return Lumo::AtomicFile::WriteOwn(path, std::string_view(data.data(), data.size()));
}

} // namespace

void VkPipelineRecord::LoadPipelineCache() {
    mPipelineCachePath = Lumo::Context::GetPathRelativeToAppDirectory("vulkan_pipeline_cache.bin");
    mPipelineListPath = Lumo::Context::GetPathRelativeToAppDirectory("vulkan_pipelines.txt");
    std::vector<char> data = ReadWhole(mPipelineCachePath);
    // The file comes from outside: only data whose header names this very driver and device reaches the driver.
    const VkRules::CacheFileState state = VkRules::CheckPipelineCacheHeader(
        data, mDev.mDeviceProps.vendorID, mDev.mDeviceProps.deviceID, mDev.mDeviceProps.pipelineCacheUUID);
    if (state != VkRules::CacheFileState::Matches) {
        // With the data cleared, the cache starts empty, and the next successful save replaces the
        // file.
        data.clear();
    }
    mPipelineCacheLoadedBytes = data.size();
    if (VulkanEnv::TraceWarmup()) {
        std::fprintf(stderr, "[vkcache] pipeline cache %s: %zu KB %s; SPIR-V cache %s\n", mPipelineCachePath.c_str(),
                     data.size() >> 10, VkRules::CacheFileStateText(state),
                     BackendEnv::NoShaderDiskCache() ? "off" : "on");
    }
    VkPipelineCacheCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    info.initialDataSize = data.size();
    info.pInitialData = data.empty() ? nullptr : data.data();
    // A driver may still fail to create a cache from data whose header matched. The second attempt
    // passes no data, so a bad file costs only the stored pipelines.
    if (vkCreatePipelineCache(mDev.mDevice, &info, nullptr, &mPipelineCache) != VK_SUCCESS) {
        mPipelineCache = VK_NULL_HANDLE;
        mPipelineCacheLoadedBytes = 0;
        info.initialDataSize = 0;
        info.pInitialData = nullptr;
        VK_CHECK(vkCreatePipelineCache(mDev.mDevice, &info, nullptr, &mPipelineCache));
    }
    mPipelineCacheSavedMs = Lumo::NowMs();
    LoadPipelineList();
}

void VkPipelineRecord::LoadPipelineList() {
    const int fd = Lumo::RegularFile::Open(mPipelineListPath);
    // After fdopen succeeds the stream owns the descriptor and fclose closes both. Only when
    // fdopen fails must it be closed separately.
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "r");
    if (file == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        unsigned long long id0 = 0;
        unsigned long long id1 = 0;
        unsigned key = 0;
        // Each line holds three hex numbers: "1a 2b 3f" records ids 0x1a and 0x2b with key 0x3f.
        // Reading stops at the first line that does not fit, and entries already added stay.
        if (std::sscanf(line, "%llx %llx %x", &id0, &id1, &key) != 3) {
            break;
        }
        // Keys are eight bits; anything wider is not a line this program wrote.
        if (key > 0xff) {
            break;
        }
        AddRecordedPipeline(id0, id1, key);
    }
    std::fclose(file);
}

// With wait set, blocks until a save on another thread is done; otherwise gives up at once if one
// is running.
void VkPipelineRecord::SavePipelineCache(bool wait) {
    std::unique_lock lock(mPipelineCacheSaveMutex, std::defer_lock);
    if (wait) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return;
    }
    // The dirty flag is cleared before the data is fetched, so a change made during the save sets
    // it again and is not lost. A failed save sets it back below.
    if (mPipelineCache == VK_NULL_HANDLE || mPipelineCacheRefused || !mPipelineCacheDirty.exchange(false)) {
        return;
    }
    // Taken before writing, so a failed save also has to wait out the interval in
    // MaybeSavePipelineCache.
    mPipelineCacheSavedMs = Lumo::NowMs();
    std::vector<char> data;
    bool ok = false;
    // The cache can grow between the size query and the fetch, which then returns VK_INCOMPLETE.
    // The size is asked for again, up to four times in all.
    for (int fetches = 0; fetches < 4; fetches++) {
        size_t size = 0;
        if (vkGetPipelineCacheData(mDev.mDevice, mPipelineCache, &size, nullptr) != VK_SUCCESS || size == 0) {
            break;
        }
        data.resize(size);
        const VkResult result = vkGetPipelineCacheData(mDev.mDevice, mPipelineCache, &size, data.data());
        data.resize(size);
        if (result == VK_INCOMPLETE) {
            continue;
        }
        ok = result == VK_SUCCESS && !data.empty();
        break;
    }
    if (ok) {
        const Lumo::AtomicFile::Outcome written = WriteReplacing(mPipelineCachePath, data);
        ok = written.Written();
        if (written.Result == Lumo::AtomicFile::WriteResult::NotRegular) {
            // A link or a FIFO in its place stays there: told once, not at every later save.
            mPipelineCacheRefused = true;
            SPDLOG_WARN("Vulkan: the pipeline cache {} {}; it is not saved in this run", mPipelineCachePath,
                        written.Why);
        } else if (ok) {
            const int saves = ++mPipelineCacheSaves;
            if (VulkanEnv::TraceWarmup()) {
                std::fprintf(stderr, "[vkcache] pipeline cache saved (%d): %zu KB\n", saves, data.size() >> 10);
            }
        } else {
            SPDLOG_WARN("Vulkan: could not save the pipeline cache to {}; the previous file was kept",
                        mPipelineCachePath);
        }
    }
    if (!ok) {
        mPipelineCacheDirty = true;
    }
}

void VkPipelineRecord::MaybeSavePipelineCache() {
    // Times are in milliseconds: after a save at 12000, the next may start only past 17000.
    // Passing false keeps the caller from waiting on another save.
    if (mPipelineCacheDirty && Lumo::NowMs() - mPipelineCacheSavedMs.load() > 5000.0) {
        SavePipelineCache(false);
    }
}

} // namespace Rastra
