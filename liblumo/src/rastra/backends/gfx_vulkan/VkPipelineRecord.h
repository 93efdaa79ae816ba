#pragma once

// Programs and pipelines: shader modules built from the combiner's programs, the draw layout, pipeline creation
// and its cache and list files, the prebuild workers, and the full-screen helper passes of multisampled targets.

#include "rastra/backends/common/ShaderDiskCache.h"
#include "rastra/backends/common/ShaderFeatures.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include "lumo/utils/Clock.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumo {
class ResourceManager;
} // namespace Lumo

namespace Rastra {

class VkDeviceRecord;
class VkFrameRecord;
class VkResourceRecord;
struct FramebufferVK;
struct TextureDataVK;

// The compiled form of one program; its Vulkan objects are released explicitly.
struct BuiltProgramVK {
    VkShaderModule vs = VK_NULL_HANDLE;
    VkShaderModule fs = VK_NULL_HANDLE;
    uint32_t attribCount = 0;
    std::array<VkVertexInputAttributeDescription, 16> attribs{};
    uint8_t numFloats = 0;
    bool useAlphaBlend = false;
    bool threePoint = false;
    bool srgb = false;
    // Pipeline slot -> pipeline; a stored null means its creation failed.
    std::map<uint32_t, VkPipeline> pipelines;
};

// One entry of the program pool, handed out as a ShaderProgram pointer.
struct ShaderProgramVK {
    uint64_t shader_id0 = 0;
    uint64_t shader_id1 = 0;
    uint8_t numInputs = 0;
    bool usedTextures[6] = {};
    bool markedForDeletion = false;
    uint64_t recordedKeys[4] = {};
    BuiltProgramVK built;
};

struct VulkanPushConstants {
    int32_t frameCount;
    float noiseScale;
    float primDepth;
    int32_t textureFiltering[2];
};
static_assert(sizeof(VulkanPushConstants) == 20);

struct vk_hash_pair_shader_ids {
    size_t operator()(const std::pair<uint64_t, uint64_t>& p) const noexcept;
};

// Builds one SPIR-V module from GLSL, reusing the disk cache; empty on failure. Any thread.
std::vector<uint32_t> CompileGlslToSpirv(const ShaderDiskCache& cache, const std::string& source, bool vertex);
// The disk-cache key of a source and stage, and what its entry holds: a digest of the source, then the words.
uint64_t SpirvCacheKey(const std::string& source, bool vertex);
std::vector<char> SpirvCachePayload(const std::string& source, bool vertex, const std::vector<uint32_t>& words);
int SpirvCacheHits();
int SpirvCompiles();
// Modules taken from the disk cache and compiled, over the process (VkShaderSource.cpp). Atomics, counted by the
// pipeline workers: kept beside the Vulkan record, and zeroed by its reset.
extern std::atomic<int> sSpirvCacheHits;
extern std::atomic<int> sSpirvCompiles;

class VkPipelineRecord {
public:
    VkPipelineRecord(VkDeviceRecord& device, VkResourceRecord& resources, VkFrameRecord& frames)
        : mDev(device), mRes(resources), mFrame(frames) {}

    // Set-up and end (VkPipelines.cpp)
    // One set of six combined samplers and 20 bytes of fragment push constants for every draw.
    void CreateDrawLayout();
    // Builds two shader modules to show that the driver takes this compiler's output (PORT_VK_SELFTEST).
    void RunSelfTest();
    // The programs, built and prebuilt; then, after the helper passes, the cache and the layouts.
    void DestroyPrograms();
    void DestroyLayouts();

    // Programs (VkPrograms.cpp, VkShaderSource.cpp); the pool and the current program are the render thread's
    std::string BuildShaderSource(const CCFeatures& features, bool vertex, bool threePoint, bool srgb) const;
    BuiltProgramVK BuildProgram(uint64_t shader_id0, uint64_t shader_id1, bool threePoint, bool srgb);
    void DestroyBuiltProgram(BuiltProgramVK& built);
    void DestroyShaderProgram(ShaderProgramVK& program);
    ShaderProgramVK* LookupProgram(uint64_t shader_id0, uint64_t shader_id1);
    // Takes a prebuilt program of that filter and sRGB choice, or builds it; it becomes the current program.
    ShaderProgramVK& CreateProgram(uint64_t shader_id0, uint64_t shader_id1, bool threePoint, bool srgb);
    void MarkProgramsForDeletion();
    size_t ProgramCount() const;

    // Pipelines (VkPipelines.cpp)
    VkPipeline CreatePipeline(const BuiltProgramVK& built, uint32_t key);
    // The program's pipeline for the render state `key`, made on first use.
    VkPipeline GetPipelineForState(ShaderProgramVK& program, uint32_t key);
    uint32_t PipelineSlot(uint32_t key) const;
    std::vector<uint32_t> WarmPipelineSlots(const std::vector<uint32_t>& recipes) const;
    void RecordPipeline(uint64_t id0, uint64_t id1, uint32_t key);
    void AddPipelineRecipe(uint64_t id0, uint64_t id1, uint32_t state);
    void AddRecordedPipeline(uint64_t id0, uint64_t id1, uint32_t key);
    // The pipelines were made for the old colour format: the pool's go with the current slot's garbage, the
    // prebuilt ones at once.
    void DropPipelines();

    // Pipeline files (VkPipelineFiles.cpp)
    void LoadPipelineCache();
    void LoadPipelineList();
    void SavePipelineCache(bool wait);
    void MaybeSavePipelineCache();

    // Prebuild (VkPrebuild.cpp)
    bool PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids, int msaa, bool threePoint,
                              bool srgb);
    float ShaderPrebuildProgress();
    // Stops the workers and waits for them.
    void StopPrebuild();
    size_t PrebuildThreadCount();
    int PrebuildRunning();
    size_t PrebuildQueueLength();

    // Full-screen helper passes for multisampled targets (VkMultisample.cpp); each returns a descriptor set to free
    // with ReleaseHelperSet once the recorded work has completed.
    VkDescriptorSet SeedMultisampled(VkCommandBuffer cmd, FramebufferVK& fb, TextureDataVK& texture);
    VkDescriptorSet ResolveDepth(VkCommandBuffer cmd, FramebufferVK& fb);
    void ReleaseHelperSet(VkDescriptorSet set);
    bool EnsureHelperPasses();
    void DestroyHelperPasses();

    // The backend's name for a custom shader id, null when there is none; any thread.
    std::function<const char*(int16_t)> mCustomShaderName;

    VkDescriptorSetLayout mTextureSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout mPipelineLayout = VK_NULL_HANDLE;
    ShaderDiskCache mShaderCache;
    ShaderProgramVK* mShaderProgram = nullptr;

    // Pipelines and their files
    std::string mPipelineListPath;
    std::string mPipelineCachePath;
    std::atomic<bool> mPipelineCacheDirty{false};
    bool mPipelineCacheRefused = false; // guarded by mPipelineCacheSaveMutex: its place holds no file of ours
    std::atomic<double> mPipelineCacheSavedMs{0.0};
    std::atomic<int> mPipelineCacheSaves{0};
    std::atomic<int> mPipelinesCreated{0};
    std::atomic<int> mPipelineCacheHits{0};
    size_t mPipelineCacheLoadedBytes = 0;

private:
    void PrebuildWorker();

    VkDeviceRecord& mDev;
    VkResourceRecord& mRes;
    VkFrameRecord& mFrame;

    VkPipelineCache mPipelineCache = VK_NULL_HANDLE;
    std::unordered_map<std::pair<uint64_t, uint64_t>, ShaderProgramVK, vk_hash_pair_shader_ids> mShaderProgramPool;
    std::map<std::pair<uint64_t, uint64_t>, std::vector<uint32_t>> mPipelineList;
    uint32_t mWarmMsaa = 1;
    std::set<std::tuple<uint64_t, uint64_t, uint32_t>> mKnownPipelines;
    std::mutex mPipelineCacheSaveMutex; // one save at a time

    // Prebuild, all guarded by mPrebuildMutex but mPrebuildStop
    struct PrebuildEntry {
        std::pair<uint64_t, uint64_t> ids;
        std::vector<uint32_t> slots;
        // Built or skipped: a later list's progress counts the entries before it that are finished.
        bool done = false;
    };
    std::mutex mPrebuildMutex;
    std::condition_variable mPrebuildCond;
    std::vector<PrebuildEntry> mPrebuildQueue;
    size_t mPrebuildNext = 0;
    size_t mPrebuildBlocking = 0;
    size_t mPrebuildBlockingDone = 0;
    bool mPrebuildThreePoint = false;
    bool mPrebuildSrgb = false;
    std::map<std::pair<uint64_t, uint64_t>, BuiltProgramVK> mPrebuilt;
    std::set<std::pair<uint64_t, uint64_t>> mPrebuilding;
    std::set<std::pair<uint64_t, uint64_t>> mPrebuildSkip;
    std::vector<std::thread> mPrebuildThreads;
    std::atomic<bool> mPrebuildStop{false};
    int mPrebuildRunning = 0;
    size_t mPrebuildBuilt = 0;
    Lumo::MonotonicClock::time_point mPrebuildStart;

    // Full-screen helper passes for multisampled targets
    struct HelperPipeline {
        VkRenderPass pass = VK_NULL_HANDLE;
        VkPipeline pipeline = VK_NULL_HANDLE;
    };
    VkShaderModule mHelperVertex = VK_NULL_HANDLE;
    VkShaderModule mSeedFragment = VK_NULL_HANDLE;
    VkShaderModule mDepthResolveFragment = VK_NULL_HANDLE;
    VkDescriptorSetLayout mHelperSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout mHelperPipelineLayout = VK_NULL_HANDLE;
    VkDescriptorPool mHelperPool = VK_NULL_HANDLE;
    std::map<std::pair<uint32_t, VkFormat>, HelperPipeline> mSeedPipelines;
    std::map<uint32_t, HelperPipeline> mDepthResolvePipelines;
};

} // namespace Rastra
