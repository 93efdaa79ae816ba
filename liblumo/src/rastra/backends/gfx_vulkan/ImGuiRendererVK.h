#pragma once

// Draws the GUI with Vulkan, for windows whose rendering API is Vulkan.

#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct ImDrawData;

namespace Rastra {

class ShaderDiskCache;

// Draws Dear ImGui's draw data with Vulkan. Every draw command binds the descriptor set its texture id names (one
// set per texture: the font atlas, the game picture, GUI textures), so windows can show any texture the backend
// registered. Vertex and index buffers are kept per frame slot and grow as needed. Render thread only.
class ImGuiRendererVK {
public:
    struct InitInfo {
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        VkDevice device = VK_NULL_HANDLE;
        VkQueue queue = VK_NULL_HANDLE;
        uint32_t queueFamily = 0;
        VkRenderPass renderPass = VK_NULL_HANDLE;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
        uint32_t framesInFlight = 3;
        // SPIR-V of the two shaders comes through the same compiler and disk cache as the combiner's.
        const ShaderDiskCache* spirvCache = nullptr;
    };

    ImGuiRendererVK() = default;
    ~ImGuiRendererVK();
    ImGuiRendererVK(const ImGuiRendererVK&) = delete;
    ImGuiRendererVK& operator=(const ImGuiRendererVK&) = delete;

    // Layouts, pipeline, sampler and texture pool; false (after logging) when any of them could not be made.
    bool Init(const InitInfo& info);
    void Shutdown();
    bool IsInitialized() const { return mDevice != VK_NULL_HANDLE; }

    // Makes the pipeline for another render pass (a new swapchain format).
    bool SetRenderPass(VkRenderPass renderPass);

    // Uploads the font atlas of the current GUI context when it has no texture of ours yet.
    void NewFrame();
    // Records the draw data into `cmd`, inside a begun render pass compatible with the one given at Init, with the
    // buffers of frame slot `slot` (whose previous use has completed).
    void RenderDrawData(ImDrawData* drawData, VkCommandBuffer cmd, uint32_t slot);

    // A texture for the GUI: the returned set is its ImTextureID. Null when no set could be allocated.
    VkDescriptorSet AddTexture(VkSampler sampler, VkImageView view, VkImageLayout layout);
    // Frees a set at once; the caller makes sure no pending frame still uses it.
    void RemoveTexture(VkDescriptorSet set);

    VkDescriptorSet FontSet() const { return mFontSet; }
    size_t TextureSetCount() const { return mSetPools.size(); }

private:
    struct FrameBuffers {
        VkBuffer vertex = VK_NULL_HANDLE;
        VkDeviceMemory vertexMemory = VK_NULL_HANDLE;
        uint8_t* vertexMapped = nullptr;
        size_t vertexSize = 0;
        VkBuffer index = VK_NULL_HANDLE;
        VkDeviceMemory indexMemory = VK_NULL_HANDLE;
        uint8_t* indexMapped = nullptr;
        size_t indexSize = 0;
    };

    bool CreatePipeline(VkRenderPass renderPass);
    bool CreateFontTexture();
    void DestroyFontTexture();
    bool EnsureBuffer(VkBuffer& buffer, VkDeviceMemory& memory, uint8_t*& mapped, size_t& size, size_t needed,
                      VkBufferUsageFlags usage);
    void FreeBuffer(VkBuffer& buffer, VkDeviceMemory& memory, uint8_t*& mapped, size_t& size);
    void SetupRenderState(ImDrawData* drawData, VkCommandBuffer cmd, const FrameBuffers& buffers, int fbWidth,
                          int fbHeight);

    VkDevice mDevice = VK_NULL_HANDLE;
    VkQueue mQueue = VK_NULL_HANDLE;
    uint32_t mQueueFamily = 0;
    VkPhysicalDeviceMemoryProperties mMemoryProps{};
    VkSampleCountFlagBits mSamples = VK_SAMPLE_COUNT_1_BIT;
    VkRenderPass mRenderPass = VK_NULL_HANDLE;
    VkShaderModule mVertexModule = VK_NULL_HANDLE;
    VkShaderModule mFragmentModule = VK_NULL_HANDLE;
    VkDescriptorSetLayout mSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout mPipelineLayout = VK_NULL_HANDLE;
    VkPipeline mPipeline = VK_NULL_HANDLE;
    VkSampler mFontSampler = VK_NULL_HANDLE;
    std::vector<VkDescriptorPool> mPools;
    std::unordered_map<VkDescriptorSet, VkDescriptorPool> mSetPools;
    std::vector<FrameBuffers> mFrames;
    VkImage mFontImage = VK_NULL_HANDLE;
    VkDeviceMemory mFontMemory = VK_NULL_HANDLE;
    VkImageView mFontView = VK_NULL_HANDLE;
    VkDescriptorSet mFontSet = VK_NULL_HANDLE;
};

} // namespace Rastra
