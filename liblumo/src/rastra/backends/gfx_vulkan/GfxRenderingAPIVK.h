#pragma once

// The rendering API over Vulkan.

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/common/ShaderDiskCache.h"
#include "rastra/backends/common/ShaderFeatures.h"
#include "rastra/backends/gfx_vulkan/ImGuiRendererVK.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include "lumo/utils/Clock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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

struct SDL_Window;
struct ImDrawData;

namespace Lumo {
class ConsoleVariable;
class ResourceManager;
} // namespace Lumo

namespace Rastra {

constexpr uint32_t VK_FRAMES_IN_FLIGHT = 3;

// Answers whether a Vulkan driver with at least one device is there; never throws.
bool Vulkan_IsSupported();
// Loads the system's Vulkan loader through SDL.
bool Vulkan_LoadLibrary();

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

struct TextureDataVK {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkDescriptorSet imguiSet = VK_NULL_HANDLE;
    VkDescriptorSet imguiSetNearest = VK_NULL_HANDLE;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t filtering = 0;
    bool linear_filtering = false;
    bool isSwapchainAlias = false;
};

struct FramebufferVK {
    uint32_t mTextureId = 0;
    VkImage mDepthImage = VK_NULL_HANDLE;
    VkDeviceMemory mDepthMemory = VK_NULL_HANDLE;
    VkImageView mDepthView = VK_NULL_HANDLE;
    VkImage mMsaaImage = VK_NULL_HANDLE;
    VkDeviceMemory mMsaaMemory = VK_NULL_HANDLE;
    VkImageView mMsaaView = VK_NULL_HANDLE;
    VkImage mMsaaDepthImage = VK_NULL_HANDLE;
    VkDeviceMemory mMsaaDepthMemory = VK_NULL_HANDLE;
    VkImageView mMsaaDepthView = VK_NULL_HANDLE;
    VkFramebuffer mFramebuffer = VK_NULL_HANDLE;
    VkRenderPass mRenderPass = VK_NULL_HANDLE;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mMsaaLevel = 1;
    bool mHasDepthBuffer = false;
    bool mRenderTarget = false;
    VkCommandBuffer mCommandBuffer = VK_NULL_HANDLE;
    bool mPassActive = false;
    VkPipeline mLastPipeline = VK_NULL_HANDLE;
    VkImageView mLastBoundViews[6] = {};
    VkSampler mLastBoundSamplers[6] = {};
    float mLastDepthBias = 0.0f;
    uint32_t mLastDepthState = ~0u;
    VkViewport mViewport{};
    VkRect2D mScissor{};
    // The render format of the images: passes of another format are never used with them.
    VkFormat mColorFormat = VK_FORMAT_UNDEFINED;
    // Made on demand for multisampled targets: the multisampled colour alone (seeding it from the picture) and the
    // single-sample depth alone (resolving depth into it for reads).
    VkFramebuffer mSeedFramebuffer = VK_NULL_HANDLE;
    VkFramebuffer mDepthResolveFramebuffer = VK_NULL_HANDLE;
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

// Statistics printed every 60 frames with PORT_VK_STATS.
struct VkStats {
    int programs = 0;
    int prebuiltPrograms = 0;
    int pipelines = 0;
    int syncSubmits = 0;
    int commandBuffers = 0;
    int commandBuffersAllocated = 0;
    double programMs = 0;
    double pipelineMs = 0;
    double syncMs = 0;
    double fenceMs = 0;
    double acquireMs = 0;
};

// Builds one SPIR-V module from GLSL, reusing the disk cache; empty on failure. Any thread.
std::vector<uint32_t> CompileGlslToSpirv(const ShaderDiskCache& cache, const std::string& source, bool vertex);
// The disk-cache key of a source and stage, and what its entry holds: a digest of the source, then the words.
uint64_t SpirvCacheKey(const std::string& source, bool vertex);
std::vector<char> SpirvCachePayload(const std::string& source, bool vertex, const std::vector<uint32_t>& words);
int SpirvCacheHits();
int SpirvCompiles();
// Modules taken from the disk cache and compiled, over the process (VkShaderSource.cpp).
extern std::atomic<int> sSpirvCacheHits;
extern std::atomic<int> sSpirvCompiles;
// The resource manager the shader templates and the warm-up list are loaded from (VkDevice.cpp).
extern std::shared_ptr<Lumo::ResourceManager> sVKResourceManager;

// The Vulkan rendering API. Every operation runs on the render thread (the one that called Init); the prebuild
// workers build programs and pipelines beside it.
class GfxRenderingAPIVK : public GfxRenderingAPI {
public:
    struct FrameSlot {
        VkFence fence = VK_NULL_HANDLE;
        bool fenceInFlight = false;
        VkCommandPool commandPool = VK_NULL_HANDLE;
        std::vector<VkCommandBuffer> commandBuffers;
        size_t commandBuffersUsed = 0;
        std::vector<VkDescriptorPool> descriptorPools;
        size_t descriptorPoolIndex = 0;
        VkSemaphore imageAvailable = VK_NULL_HANDLE;
        VkSemaphore renderFinished = VK_NULL_HANDLE;
        VkBuffer vertexBuffer = VK_NULL_HANDLE;
        VkDeviceMemory vertexMemory = VK_NULL_HANDLE;
        uint8_t* vertexMapped = nullptr;
        size_t vertexCapacity = 0;
        VkBuffer stagingBuffer = VK_NULL_HANDLE;
        VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
        uint8_t* stagingMapped = nullptr;
        size_t stagingCapacity = 0;
        std::vector<std::pair<VkImage, VkDeviceMemory>> garbageImages;
        std::vector<VkImageView> garbageViews;
        std::vector<VkBuffer> garbageBuffers;
        std::vector<VkDeviceMemory> garbageMemory;
        std::vector<VkPipeline> garbagePipelines;
        std::vector<VkShaderModule> garbageModules;
        std::vector<VkDescriptorSet> garbageGuiSets;
    };

    struct ReadbackBuffer {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        uint8_t* mapped = nullptr;
        size_t capacity = 0;
        bool coherent = true;
    };

    static constexpr size_t kVertexRingBytes = 4915200;
    static constexpr size_t kStagingBytes = size_t{32} << 20;

    GfxRenderingAPIVK(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                      std::shared_ptr<Lumo::ResourceManager> resourceManager);
    ~GfxRenderingAPIVK() override;

    // Identity (VkDevice.cpp)
    const char* GetName() override;
    int GetMaxTextureSize() override;
    GfxClipParameters GetClipParameters() override;

    // Programs (VkPrograms.cpp)
    void UnloadShader(ShaderProgram* oldPrg) override;
    void LoadShader(ShaderProgram* newPrg) override;
    void ClearShaderCache() override;
    ShaderProgram* CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) override;
    ShaderProgram* LookupShader(uint64_t shader_id0, uint64_t shader_id1) override;
    void ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) override;
    // Prebuild (VkPrebuild.cpp)
    bool PrebuildShadersAsync(const std::vector<std::pair<uint64_t, uint64_t>>& ids) override;
    float ShaderPrebuildProgress() override;

    // Textures and draw state (VkDraw.cpp)
    uint32_t NewTexture() override;
    void SelectTexture(int tile, uint32_t texture_id) override;
    void UploadTexture(const uint8_t* rgba32_buf, uint32_t width, uint32_t height) override;
    void SetSamplerParameters(int tile, bool linear_filter, uint32_t cms, uint32_t cmt) override;
    void SetDepthTestAndMask(bool depth_test, bool z_upd) override;
    void SetZmodeDecal(bool zmode_decal) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissor(int x, int y, int width, int height) override;
    void SetUseAlpha(bool use_alpha) override;
    void DrawTriangles(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris) override;

    // Frame cycle (VkSwapchain.cpp)
    void Init() override;
    void OnResize() override;
    void StartFrame() override;
    void EndFrame() override;
    void FinishRender() override;

    // Framebuffers (VkFramebuffers.cpp, VkReadback.cpp)
    int CreateFramebuffer() override;
    void UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                     bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                     bool can_extract_depth) override;
    void StartDrawToFramebuffer(int fb_id, float noise_scale) override;
    void CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1, int dstX0, int dstY0,
                         int dstX1, int dstY1) override;
    void CopyFramebufferInStream(int streamFb, int dstFb, int srcFb, int w, int h) override;
    void ClearFramebuffer(bool color, bool depth) override;
    void ClearDepthRegion(int x, int y, int w, int h) override;
    bool ClearFramebufferColor(float r, float g, float b, float a) override;
    void InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) override;
    void ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) override;
    void ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) override;
    PixelDepthMap GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) override;
    void* GetFramebufferTextureId(int fb_id) override;
    void* GetFramebufferTextureIdNearest(int fbId) override;
    void SelectTextureFb(int fb_id) override;
    void DeleteTexture(uint32_t texID) override;

    // The kept screen (VkKeptScreen.cpp): the copies are recorded when the frame ends. The screen's size is the
    // swapchain's.
    bool KeepScreen() override;
    bool PresentKeptScreen(uint32_t width, uint32_t height) override;
    void DropKeptScreen() override;

    // User settings and GUI textures (VkDraw.cpp)
    void SetTextureFilter(FilteringMode mode) override;
    FilteringMode GetTextureFilter() override;
    void SetSrgbMode() override;
    void* GetTextureById(int id) override;
    void SetCurrentPrimDepth(float depth) override;

    // Start-up (VkDevice.cpp). True only when everything, the GUI renderer included, was made.
    bool VulkanInit(SDL_Window* window);

    // GUI hooks and the swapchain (VkSwapchain.cpp)
    void NewFrame();
    void RenderDrawData(ImDrawData* drawData);
    void ShutdownImGui();
    void CreateSwapchain(uint32_t width, uint32_t height);
    void RebuildScreenFramebuffer();
    void DestroySwapchainViews();
    bool SurfaceHasNoArea() const;
    void CollectGarbage(FrameSlot& slot);

    // Read-only views for tests, benchmarks and statistics
    bool HasDevice() const { return mDevice != VK_NULL_HANDLE; }
    bool FrameActive() const { return mFrameActive; }
    bool DynamicDepth() const { return mDynamicDepth; }
    bool DualSourceBlend() const { return mHasDualSrcBlend; }
    VkFormat SwapchainFormat() const { return mSwapchainFormat; }
    VkExtent2D SwapchainExtent() const { return mSwapchainExtent; }
    size_t SwapchainImageCount() const { return mSwapchainImages.size(); }
    VkSampleCountFlags ColorSampleCounts() const { return mDeviceProps.limits.framebufferColorSampleCounts; }
    const FramebufferVK* Framebuffer(int fb_id) const;
    const TextureDataVK* Texture(uint32_t id) const;
    size_t ProgramCount() const;
    size_t StagingOffset() const { return mStagingOffset; }
    const FrameSlot& Slot(uint32_t index) const { return mFrames[index]; }
    uint32_t CurrentSlot() const { return mFrameSlot; }
    int32_t FrameCount() const { return mFrameCount; }
    size_t RenderPassCount();
    int PipelinesCreated() const { return mPipelinesCreated.load(); }
    int PipelineCacheHits() const { return mPipelineCacheHits.load(); }
    int PipelineCacheSaves() const { return mPipelineCacheSaves.load(); }
    size_t PipelineCacheLoadedBytes() const { return mPipelineCacheLoadedBytes; }
    bool CreationFeedback() const { return mHasCreationFeedback; }
    const std::string& PipelineCachePath() const { return mPipelineCachePath; }
    const std::string& PipelineListPath() const { return mPipelineListPath; }
    size_t PrebuildThreadCount();
    int PrebuildRunning();
    size_t PrebuildQueueLength();
    ImGuiRendererVK& GuiRenderer() { return mGui; }

    // Resource services (VkResources.cpp)
    uint32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags props, bool* found = nullptr);
    bool CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags props, VkBuffer& buffer,
                      VkDeviceMemory& memory, uint8_t** mapped);
    void DestroyBuffer(VkBuffer& buffer, VkDeviceMemory& memory);
    bool CreateImage(uint32_t width, uint32_t height, VkSampleCountFlagBits samples, VkFormat format,
                     VkImageUsageFlags usage, VkImage& image, VkDeviceMemory& memory);
    VkImageView CreateImageView(VkImage image, VkFormat format, VkImageAspectFlags aspect);
    void TransitionToGeneral(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect);
    void FullBarrier(VkCommandBuffer cmd);
    VkCommandBuffer AcquireCommandBuffer();
    VkCommandBuffer BeginOneShot();
    void EndOneShot(VkCommandBuffer cmd);
    VkRenderPass GetRenderPass(uint32_t msaaLevel, bool hasDepth);
    VkRenderPass GetRenderPass(uint32_t msaaLevel, bool hasDepth, VkFormat format);
    VkSampler GetSampler(bool linear, uint32_t cms, uint32_t cmt);
    VkDescriptorPool CreateDescriptorPool();
    VkDescriptorSet AllocateTextureSet();
    void EnsureUploadCmd();
    void GrowStaging(FrameSlot& slot, size_t needed);
    bool EnsureReadbackBuffer(ReadbackBuffer& rb, size_t size);
    uint8_t* ReadbackData(ReadbackBuffer& rb);
    void EnsurePassActive(int fbId);
    void EndPass(FramebufferVK& fb);

    // Programs and pipelines (VkPrograms.cpp, VkPipelines.cpp, VkPipelineFiles.cpp)
    std::string BuildShaderSource(const CCFeatures& features, bool vertex, bool threePoint, bool srgb) const;
    BuiltProgramVK BuildProgram(uint64_t shader_id0, uint64_t shader_id1, bool threePoint, bool srgb);
    void DestroyBuiltProgram(BuiltProgramVK& built);
    void DestroyShaderProgram(ShaderProgramVK& program);
    VkPipeline CreatePipeline(const BuiltProgramVK& built, uint32_t key);
    VkPipeline GetPipelineForState(ShaderProgramVK& program, const FramebufferVK& framebuffer);
    void AddPipelineRecipe(uint64_t id0, uint64_t id1, uint32_t state);
    void AddRecordedPipeline(uint64_t id0, uint64_t id1, uint32_t key);
    void LoadPipelineList();
    std::vector<uint32_t> WarmPipelineSlots(const std::vector<uint32_t>& recipes) const;
    uint32_t ClampMsaa(uint32_t level) const;
    uint32_t PipelineSlot(uint32_t key) const;
    void RecordPipeline(uint64_t id0, uint64_t id1, uint32_t key);
    void SavePipelineCache(bool wait);
    void MaybeSavePipelineCache();
    void LoadPipelineCache();

    // Drawing internals (VkDraw.cpp, VkReadback.cpp)
    void DestroyTextureData(TextureDataVK& texture, bool deferred);
    void SubmitFramebufferAndWait(int fbId);

private:
    // Start-up steps (VkDevice.cpp), in the order VulkanInit takes them
    bool CreateInstance(SDL_Window* window);
    bool PickPhysicalDevice();
    bool CreateLogicalDevice();
    void CreateDrawLayout();
    bool CreateFrameSlots();
    bool CreateDummyTexture();
    void CreateGuiSamplers();
    void RunSelfTest();
    bool StartGuiRenderer();
    void DestroyDevice(); // VkTeardown.cpp

    // Prebuild (VkPrebuild.cpp)
    void PrebuildWorker();

    // Frames and the swapchain (VkSwapchain.cpp, VkFrameEnd.cpp)
    VkResult AcquireImage(FrameSlot& slot);
    // Ends the run for a lost surface (swapchain error) or device (fatal error); returns for any other result.
    void EndIfLost(VkResult result, const char* operation, int line);
    void ResetBindState(FramebufferVK& fb);
    void FlushPrintStats();

    // Textures, framebuffers and copies (VkDraw.cpp, VkFramebuffers.cpp, VkCopies.cpp)
    void* GuiHandle(TextureDataVK& texture, bool nearest);
    void RemoveGuiSets(TextureDataVK& texture);
    void OnColorFormatChanged();
    void DestroyFramebufferImages(FramebufferVK& fb);
    // The depth and multisampled images of a framebuffer of that size, made anew; recorded into `cmd`.
    void MakeFramebufferImages(VkCommandBuffer cmd, FramebufferVK& fb, uint32_t width, uint32_t height,
                               uint32_t samples, bool hasDepth);
    // The render pass and framebuffer of a render target, for its size, sample count and depth (none otherwise).
    void MakeFramebufferPass(FramebufferVK& fb, const TextureDataVK& texture);
    void CopyWholeImage(VkCommandBuffer cmd, VkImage src, VkImage dst, uint32_t w, uint32_t h);
    // The kept screen's copy asked for this frame, into the screen's command buffer before it is presented.
    void RecordKeptScreenCopy(VkCommandBuffer cmd, VkImage screen);

    // Full-screen helper passes for multisampled targets (VkMultisample.cpp); each returns a descriptor set to free
    // with ReleaseHelperSet once the recorded work has completed.
    VkDescriptorSet SeedMultisampled(VkCommandBuffer cmd, FramebufferVK& fb, TextureDataVK& texture);
    VkDescriptorSet ResolveDepth(VkCommandBuffer cmd, FramebufferVK& fb);
    void ReleaseHelperSet(VkDescriptorSet set);
    bool EnsureHelperPasses();
    void DestroyHelperPasses();

    SDL_Window* mWindow = nullptr;
    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariable;
    // The templates' source, shared with the shader builders through a file-level pointer while this backend lives.
    std::shared_ptr<Lumo::ResourceManager> mResourceManager;
    VkInstance mInstance = VK_NULL_HANDLE;
    VkSurfaceKHR mSurface = VK_NULL_HANDLE;
    VkPhysicalDevice mPhysicalDevice = VK_NULL_HANDLE;
    VkDevice mDevice = VK_NULL_HANDLE;
    uint32_t mQueueFamily = 0;
    VkQueue mQueue = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties mDeviceProps{};
    VkPhysicalDeviceMemoryProperties mMemoryProps{};
    bool mHasMirrorClampToEdge = false;
    bool mHasDepthClamp = false;
    bool mHasDualSrcBlend = false;
    bool mDynamicDepth = false;

    // Swapchain
    VkSwapchainKHR mSwapchain = VK_NULL_HANDLE;
    VkFormat mSwapchainFormat = VK_FORMAT_B8G8R8A8_UNORM;
    VkExtent2D mSwapchainExtent{0, 0};
    std::vector<VkImage> mSwapchainImages;
    std::vector<VkImageView> mSwapchainViews;
    std::vector<VkFramebuffer> mSwapchainFramebuffers;
    std::vector<bool> mSwapchainImageUsed;
    uint32_t mSwapchainImageIndex = 0;
    bool mSwapchainNeedsRecreate = false;
    bool mVsync = true;
    bool mFrameActive = false;
    FrameSlot mFrames[VK_FRAMES_IN_FLIGHT];
    uint32_t mFrameSlot = 0;
    size_t mVertexRingOffset = 0;
    size_t mVertexRingCapacity = 0;
    size_t mStagingOffset = 0;
    VkCommandBuffer mUploadCmd = VK_NULL_HANDLE;
    VkFence mReadbackFence = VK_NULL_HANDLE;
    VkDescriptorSetLayout mTextureSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout mPipelineLayout = VK_NULL_HANDLE;
    ShaderDiskCache mShaderCache;
    VkPipelineCache mPipelineCache = VK_NULL_HANDLE;
    std::mutex mRenderPassMutex; // guards mRenderPassCache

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

    // Pipelines and their files
    std::map<std::pair<uint64_t, uint64_t>, std::vector<uint32_t>> mPipelineList;
    uint32_t mWarmMsaa = 1;
    std::set<std::tuple<uint64_t, uint64_t, uint32_t>> mKnownPipelines;
    std::string mPipelineListPath;
    std::string mPipelineCachePath;
    std::atomic<bool> mPipelineCacheDirty{false};
    std::atomic<double> mPipelineCacheSavedMs{0.0};
    std::mutex mPipelineCacheSaveMutex; // one save at a time
    std::atomic<int> mPipelineCacheSaves{0};
    std::atomic<int> mPipelinesCreated{0};
    std::atomic<int> mPipelineCacheHits{0};
    size_t mPipelineCacheLoadedBytes = 0;
    bool mHasCreationFeedback = false;

    // Caches: render passes by samples, depth and colour format; samplers by their key
    std::map<std::tuple<uint32_t, bool, VkFormat>, VkRenderPass> mRenderPassCache;
    std::map<uint32_t, VkSampler> mSamplerCache;
    std::unordered_map<std::pair<uint64_t, uint64_t>, ShaderProgramVK, vk_hash_pair_shader_ids> mShaderProgramPool;
    std::deque<TextureDataVK> mTextures;
    std::deque<FramebufferVK> mFramebuffers;
    std::vector<int> mDrawnFramebuffers;
    TextureDataVK mDummyTexture;
    VkSampler mImGuiSampler = VK_NULL_HANDLE;
    VkSampler mImGuiSamplerNearest = VK_NULL_HANDLE;

    // Drawing state
    ShaderProgramVK* mShaderProgram = nullptr;
    int mCurrentTile = 0;
    uint32_t mCurrentTextureIds[6] = {};
    float mRenderTargetHeight = 0.0f;
    int mCurrentFramebuffer = 0;
    FilteringMode mCurrentFilterMode = FilteringMode::FILTER_THREE_POINT;
    float mNoiseScale = 1.0f;
    int32_t mFrameCount = 0;
    ReadbackBuffer mReadback;
    ReadbackBuffer mScreenReadback;
    uint32_t mScreenReadbackWidth = 0;
    uint32_t mScreenReadbackHeight = 0;
    bool mScreenReadbackRequested = false;
    bool mScreenReadbackDataReady = false;
    uint32_t mScreenReadbackSlot = 0;
    bool mImGuiInitialized = false;
    ImGuiRendererVK mGui;
    // The kept screen: an image of the swapchain's size and format, in the general layout once made.
    VkImage mKeptImage = VK_NULL_HANDLE;
    VkDeviceMemory mKeptMemory = VK_NULL_HANDLE;
    VkExtent2D mKeptExtent{0, 0};
    VkFormat mKeptFormat = VK_FORMAT_UNDEFINED;
    bool mKeptValid = false;
    bool mKeepRequested = false;
    bool mPresentKeptRequested = false;
    int mStatFrames = 0;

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

// Statistics of the backend (VkSwapchain.cpp)
VkStats& VkStat();
// Ids of framebuffers whose colour image was made anew and has not been cleared yet.
bool IsFreshColorVK(int fbId);
void EraseFreshColorVK(int fbId);
void ClearFreshColorVK();

} // namespace Rastra
