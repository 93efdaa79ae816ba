#pragma once

// The rendering API over Vulkan.

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/common/ShaderDiskCache.h"
#include "rastra/backends/gfx_vulkan/ImGuiRendererVK.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
struct ImDrawData;

namespace Lumo {
class ConsoleVariable;
class ResourceManager;
} // namespace Lumo

namespace Rastra {

// Answers whether a Vulkan driver with at least one device is there; never throws.
bool Vulkan_IsSupported();
// Loads the system's Vulkan loader through SDL.
bool Vulkan_LoadLibrary();

// The Vulkan rendering API. Every operation runs on the render thread (the one that called Init); the prebuild
// workers build programs and pipelines beside it. The interface's calls go to the records of the device, the
// resources, the frame cycle and the pipelines, which hold the state and the code of their concern.
class GfxRenderingAPIVK : public GfxRenderingAPI {
public:
    using FrameSlot = VkFrameSlot;

    GfxRenderingAPIVK(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                      std::shared_ptr<Lumo::ResourceManager> resourceManager);
    ~GfxRenderingAPIVK() override;

    // Identity (VkDevice.cpp)
    const char* GetName() override;
    int GetMaxTextureSize() override;
    GfxClipParameters GetClipParameters() override;

    // Programs and their prebuild (VkProgramCalls.cpp)
    void UnloadShader(ShaderProgram* oldPrg) override;
    void LoadShader(ShaderProgram* newPrg) override;
    void ClearShaderCache() override;
    ShaderProgram* CreateAndLoadNewShader(uint64_t shader_id0, uint64_t shader_id1) override;
    ShaderProgram* LookupShader(uint64_t shader_id0, uint64_t shader_id1) override;
    void ShaderGetInfo(ShaderProgram* prg, uint8_t* numInputs, bool usedTextures[2]) override;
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

    // Frame cycle (VkDevice.cpp, VkFrame.cpp)
    void Init() override;
    void OnResize() override;
    void StartFrame() override;
    void EndFrame() override;
    void FinishRender() override;

    // Framebuffers (VkDevice.cpp, VkFramebuffers.cpp, VkCopies.cpp, VkFrame.cpp)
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

    // The kept screen (VkFrame.cpp): the copies are recorded when the frame ends.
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

    // GUI hooks and the swapchain (VkFrame.cpp)
    void NewFrame();
    void RenderDrawData(ImDrawData* drawData);
    void ShutdownImGui();
    void CreateSwapchain(uint32_t width, uint32_t height);

    // Read-only views and single steps for tests, benchmarks and statistics (VkDevice.cpp)
    bool HasDevice() const { return mDev.mDevice != VK_NULL_HANDLE; }
    bool FrameActive() const { return mFrame.mFrameActive; }
    bool DynamicDepth() const { return mDev.mDynamicDepth; }
    bool DualSourceBlend() const { return mDev.mHasDualSrcBlend; }
    VkFormat SwapchainFormat() const { return mFrame.mSwapchainFormat; }
    VkExtent2D SwapchainExtent() const { return mFrame.mSwapchainExtent; }
    size_t SwapchainImageCount() const { return mFrame.mSwapchainImages.size(); }
    VkSampleCountFlags ColorSampleCounts() const { return mDev.mDeviceProps.limits.framebufferColorSampleCounts; }
    const FramebufferVK* Framebuffer(int fb_id) const;
    const TextureDataVK* Texture(uint32_t id) const;
    size_t ProgramCount() const { return mPipes.ProgramCount(); }
    size_t StagingOffset() const { return mFrame.mStagingOffset; }
    const FrameSlot& Slot(uint32_t index) const { return mFrame.mFrames[index]; }
    uint32_t CurrentSlot() const { return mFrame.mFrameSlot; }
    int32_t FrameCount() const { return mFrame.mFrameCount; }
    size_t RenderPassCount() { return mRes.RenderPassCount(); }
    int PipelinesCreated() const { return mPipes.mPipelinesCreated.load(); }
    int PipelineCacheHits() const { return mPipes.mPipelineCacheHits.load(); }
    int PipelineCacheSaves() const { return mPipes.mPipelineCacheSaves.load(); }
    size_t PipelineCacheLoadedBytes() const { return mPipes.mPipelineCacheLoadedBytes; }
    bool CreationFeedback() const { return mDev.mHasCreationFeedback; }
    const std::string& PipelineCachePath() const { return mPipes.mPipelineCachePath; }
    const std::string& PipelineListPath() const { return mPipes.mPipelineListPath; }
    size_t PrebuildThreadCount() { return mPipes.PrebuildThreadCount(); }
    int PrebuildRunning() { return mPipes.PrebuildRunning(); }
    size_t PrebuildQueueLength() { return mPipes.PrebuildQueueLength(); }
    ImGuiRendererVK& GuiRenderer() { return mGui; }
    VkRenderPass GetRenderPass(uint32_t msaaLevel, bool hasDepth) {
        return mRes.GetRenderPass(msaaLevel, hasDepth, mFrame.mSwapchainFormat);
    }
    VkRenderPass GetRenderPass(uint32_t msaaLevel, bool hasDepth, VkFormat format) {
        return mRes.GetRenderPass(msaaLevel, hasDepth, format);
    }
    VkPipeline CreatePipeline(const BuiltProgramVK& built, uint32_t key) { return mPipes.CreatePipeline(built, key); }
    void RecordPipeline(uint64_t id0, uint64_t id1, uint32_t key) { mPipes.RecordPipeline(id0, id1, key); }

private:
    // Start-up steps (VkDevice.cpp), in the order VulkanInit takes them
    bool CreateDummyTexture();
    bool StartGuiRenderer();
    void DestroyDevice(); // VkTeardown.cpp

    // GUI handles and a new colour format (VkDraw.cpp, VkFramebuffers.cpp)
    void* GuiHandle(TextureDataVK& texture, bool nearest);
    void OnColorFormatChanged();

    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariable;
    // The templates' source, shared with the shader builders through a file-level pointer while this backend lives.
    std::shared_ptr<Lumo::ResourceManager> mResourceManager;

    // The records, each built on the ones before it
    VkDeviceRecord mDev;
    VkResourceRecord mRes{mDev};
    VkFrameRecord mFrame{mDev, mRes};
    VkPipelineRecord mPipes{mDev, mRes, mFrame};

    // Drawing state
    int mCurrentTile = 0;
    uint32_t mCurrentTextureIds[6] = {};
    float mRenderTargetHeight = 0.0f;
    int mCurrentFramebuffer = 0;
    FilteringMode mCurrentFilterMode = FilteringMode::FILTER_THREE_POINT;
    float mNoiseScale = 1.0f;
    bool mImGuiInitialized = false;
    ImGuiRendererVK mGui;
};

// Ids of framebuffers whose colour image was made anew and has not been cleared yet.
bool IsFreshColorVK(int fbId);
void EraseFreshColorVK(int fbId);

} // namespace Rastra
