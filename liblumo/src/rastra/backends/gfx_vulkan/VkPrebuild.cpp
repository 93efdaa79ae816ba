/*
 * Builds shader programs and their expected pipelines on worker threads before a draw needs them.
 * PrebuildShadersAsync appends the requested programs, then every other program with known
 * recipes, to one queue and starts workers if none are running. Each worker claims the next index
 * under mPrebuildMutex, builds with the mutex released and publishes the result in mPrebuilt. Only
 * the requested part and what was queued before it count towards the progress figure. The last
 * worker to end saves the pipeline cache.
 */
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/resource/File.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/utils/Clock.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace Rastra {

// Returns false only when there is no device or prebuilding is turned off; true does not mean that
// there was anything to build.
bool VkPipelineRecord::PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids, int msaa,
                                            bool threePoint, bool srgb) {
    if (mDev.mDevice == VK_NULL_HANDLE || VulkanEnv::NoPrebuild()) {
        return false;
    }
    // Old threads are joined after the mutex is released: the last worker takes it once more after
    // its save, so joining under the lock could deadlock.
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mPrebuildMutex);
        if (gVulkan.templateSource && gVulkan.templateSource->GetArchiveManager()) {
            auto file = gVulkan.templateSource->GetArchiveManager()->LoadFile("port/vulkan_pipeline_warmup.txt");
            if (file && file->Buffer) {
                std::istringstream lines(std::string(file->Buffer->begin(), file->Buffer->end()));
                for (std::string line; std::getline(lines, line);) {
                    if (!line.empty() && line[0] == '#') {
                        continue;
                    }
                    unsigned long long id0 = 0;
                    unsigned long long id1 = 0;
                    unsigned state = 0;
                    // Lines without three hex numbers are passed over. Reading the file again on a
                    // later call is harmless, as AddPipelineRecipe drops duplicates.
                    if (std::sscanf(line.c_str(), "%llx %llx %x", &id0, &id1, &state) == 3) {
                        AddPipelineRecipe(id0, id1, VkRules::BuiltinRecipe(state));
                    }
                }
            }
        }
        // Has to precede the queueing below, which works out slots from it. Any value below 2,
        // negatives included, becomes 1; entries already queued keep their old slots.
        mWarmMsaa = mDev.ClampMsaa(msaa < 2 ? 1u : static_cast<uint32_t>(msaa));

        std::set<std::pair<uint64_t, uint64_t>> queued;
        for (const PrebuildEntry& e : mPrebuildQueue) {
            queued.insert(e.ids);
        }
        auto enqueue = [&](const std::pair<uint64_t, uint64_t>& pair) {
            if (!queued.insert(pair).second) {
                return;
            }
            // A program with no recipes still gets its shader modules built, just no pipelines.
            const auto it = mPipelineList.find(pair);
            mPrebuildQueue.push_back(
                {pair, it != mPipelineList.end() ? WarmPipelineSlots(it->second) : std::vector<uint32_t>{}});
        };
        for (const auto& pair : ids) {
            enqueue(pair);
        }
        // Taken before the recipe-only programs are added, so those do not hold up progress. With
        // 10 entries queued earlier, 7 of them done, and 5 new ids, this is 15 and progress
        // restarts at 7/15, about 0.47.
        mPrebuildBlocking = mPrebuildQueue.size();
        mPrebuildBlockingDone = static_cast<size_t>(
            std::count_if(mPrebuildQueue.begin(), mPrebuildQueue.end(), [](const PrebuildEntry& e) { return e.done; }));
        for (const auto& [pair, recipes] : mPipelineList) {
            enqueue(pair);
        }
        mPrebuildThreePoint = threePoint;
        mPrebuildSrgb = srgb;

        // Workers that ran out of work have ended: a later list gets new ones instead of waiting forever.
        if (mPrebuildRunning == 0 && mPrebuildNext < mPrebuildQueue.size()) {
            finished.swap(mPrebuildThreads);
            const unsigned count =
                VkRules::PrebuildWorkerCount(VulkanEnv::ShaderThreads(), std::thread::hardware_concurrency());
            mPrebuildStart = Lumo::MonotonicClock::now();
            // Set before the threads start. A worker leaves its loop and lowers this count under
            // one hold of the mutex, so while it is above zero some worker will still look at the
            // queue again.
            mPrebuildRunning = static_cast<int>(count);
            for (unsigned i = 0; i < count; i++) {
                mPrebuildThreads.emplace_back([this] { PrebuildWorker(); });
            }
        }
    }
    for (std::thread& t : finished) {
        t.join();
    }
    return true;
}

float VkPipelineRecord::ShaderPrebuildProgress() {
    std::lock_guard lock(mPrebuildMutex);
    if (mPrebuildBlocking == 0 || mPrebuildBlockingDone >= mPrebuildBlocking) {
        return 1.0f;
    }
    return static_cast<float>(mPrebuildBlockingDone) / static_cast<float>(mPrebuildBlocking);
}

void VkPipelineRecord::PrebuildWorker() {
    std::unique_lock lock(mPrebuildMutex);
    while (!mPrebuildStop) {
        const size_t index = mPrebuildNext;
        if (index >= mPrebuildQueue.size()) {
            break;
        }
        mPrebuildNext++;
        // A copy, because a later list may grow the vector and move its entries while the mutex is
        // released. The index stays valid, since entries are only appended.
        const PrebuildEntry entry = mPrebuildQueue[index];
        if (mPrebuildSkip.count(entry.ids) != 0 || mPrebuilt.count(entry.ids) != 0 ||
            mPrebuilding.count(entry.ids) != 0) {
            mPrebuildQueue[index].done = true;
            if (index < mPrebuildBlocking) {
                mPrebuildBlockingDone++;
            }
            continue;
        }
        mPrebuilding.insert(entry.ids);
        // Read under the lock, as a new list may change both settings during the build.
        const bool threePoint = mPrebuildThreePoint;
        const bool srgb = mPrebuildSrgb;
        lock.unlock();

        BuiltProgramVK built = BuildProgram(entry.ids.first, entry.ids.second, threePoint, srgb);
        for (uint32_t slot : entry.slots) {
            // A failed creation is stored as null too, which keeps the first draw from trying it
            // again.
            built.pipelines[slot] = CreatePipeline(built, slot);
            mPipelineCacheDirty = true;
        }

        lock.lock();
        // Leaving mPrebuilding and entering mPrebuilt happen under one lock, so other threads
        // never find the program in neither.
        mPrebuilding.erase(entry.ids);
        mPrebuilt[entry.ids] = std::move(built);
        mPrebuildBuilt++;
        mPrebuildQueue[index].done = true;
        // The increment is part of the condition and has to stay ahead of the trace check, or
        // progress would move only while tracing.
        if (index < mPrebuildBlocking && ++mPrebuildBlockingDone == mPrebuildBlocking && VulkanEnv::TraceWarmup()) {
            std::fprintf(stderr, "[vkcache] warm-up: start-up part (%zu programs) done in %.0f ms\n", mPrebuildBlocking,
                         Lumo::MsSince(mPrebuildStart));
        }
        mPrebuildCond.notify_all();
        // Saving may touch the disk, so the other workers are not kept waiting for it.
        lock.unlock();
        MaybeSavePipelineCache();
        lock.lock();
    }
    if (--mPrebuildRunning == 0) {
        // Copied before unlocking, because a new list may start fresh workers while this thread is
        // still saving.
        const size_t queued = mPrebuildQueue.size();
        const size_t built = mPrebuildBuilt;
        const double ms = Lumo::MsSince(mPrebuildStart);
        lock.unlock();
        SavePipelineCache(true);
        if (VulkanEnv::TraceWarmup()) {
            const std::string hits = mDev.mHasCreationFeedback
                                         ? std::to_string(mPipelineCacheHits.load()) + " from the pipeline cache"
                                         : std::string("cache hits not reported by this driver");
            std::fprintf(stderr,
                         "[vkcache] warm-up done: %zu programs queued, %zu built ahead, in %.0f ms; SPIR-V cache %d "
                         "hits, %d compiled; pipelines %d created, %s; pipeline cache saved %d times\n",
                         queued, built, ms, SpirvCacheHits(), SpirvCompiles(), mPipelinesCreated.load(), hits.c_str(),
                         mPipelineCacheSaves.load());
        }
        SPDLOG_INFO("Vulkan warm-up: {} programs, {} built ahead, {:.0f} ms; pipeline cache hits {}/{}", queued, built,
                    ms, mPipelineCacheHits.load(), mPipelinesCreated.load());
        lock.lock();
        // A worker that ends wakes anyone who waits for the queue to drain.
        mPrebuildCond.notify_all();
    }
}

// Counts ended threads as well, until a later list joins them.
size_t VkPipelineRecord::PrebuildThreadCount() {
    std::lock_guard lock(mPrebuildMutex);
    return mPrebuildThreads.size();
}

// Can be 0 while the last worker is still saving the cache.
int VkPipelineRecord::PrebuildRunning() {
    std::lock_guard lock(mPrebuildMutex);
    return mPrebuildRunning;
}

// Finished entries are included, as the queue is not trimmed.
size_t VkPipelineRecord::PrebuildQueueLength() {
    std::lock_guard lock(mPrebuildMutex);
    return mPrebuildQueue.size();
}

// Workers look at the flag between entries, so a program in hand is finished, pipelines included,
// and the last worker still saves. The device and pipeline cache must therefore outlive this call.
// The mutex is not taken, because the workers need it to end.
void VkPipelineRecord::StopPrebuild() {
    mPrebuildStop = true;
    for (std::thread& t : mPrebuildThreads) {
        if (t.joinable()) {
            t.join();
        }
    }
}

} // namespace Rastra
