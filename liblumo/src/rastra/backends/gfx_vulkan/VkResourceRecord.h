#pragma once

// What the backend draws from and into: memory, buffers and images, samplers, render passes, and the textures and
// framebuffers the interface hands out by id.

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace Rastra {

class VkDeviceRecord;
struct VkFrameSlot;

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

class VkResourceRecord {
public:
    explicit VkResourceRecord(VkDeviceRecord& device) : mDev(device) {}

    // Memory, buffers and images (VkResources.cpp)
    uint32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags props, bool* found = nullptr);
    bool CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags props, VkBuffer& buffer,
                      VkDeviceMemory& memory, uint8_t** mapped);
    void DestroyBuffer(VkBuffer& buffer, VkDeviceMemory& memory);
    bool CreateImage(uint32_t width, uint32_t height, VkSampleCountFlagBits samples, VkFormat format,
                     VkImageUsageFlags usage, VkImage& image, VkDeviceMemory& memory);
    VkImageView CreateImageView(VkImage image, VkFormat format, VkImageAspectFlags aspect);
    // Recorded into `cmd`; a null command buffer or image records nothing.
    void TransitionToGeneral(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect);
    void FullBarrier(VkCommandBuffer cmd);
    void CopyWholeImage(VkCommandBuffer cmd, VkImage src, VkImage dst, uint32_t w, uint32_t h);

    // Caches: render passes by samples, depth and colour format (any thread); samplers by their key
    VkRenderPass GetRenderPass(uint32_t msaaLevel, bool hasDepth, VkFormat format);
    size_t RenderPassCount();
    VkSampler GetSampler(bool linear, uint32_t cms, uint32_t cmt, FilteringMode mode);
    void CreateGuiSamplers();

    // Textures and framebuffers (VkResources.cpp). Released images go with `slot`'s garbage when deferred (a
    // recorded frame may still use them), at once otherwise; GUI sets go with it always.
    void DestroyTextureData(TextureDataVK& texture, VkFrameSlot& slot, bool deferred);
    // A recorded GUI draw may still use the sets: they go with `slot`'s garbage.
    void RemoveGuiSets(TextureDataVK& texture, VkFrameSlot& slot);
    void DestroyFramebufferImages(FramebufferVK& fb);
    // The depth and multisampled images of a framebuffer of that size, made anew; recorded into `cmd`.
    void MakeFramebufferImages(VkCommandBuffer cmd, FramebufferVK& fb, uint32_t width, uint32_t height,
                               uint32_t samples, bool hasDepth, VkFormat colorFormat);
    // The render pass and framebuffer of a render target, for its size, sample count and depth (none otherwise).
    void MakeFramebufferPass(FramebufferVK& fb, const TextureDataVK& texture, VkFormat colorFormat);
    static void ResetBindState(FramebufferVK& fb);
    static void EndPass(FramebufferVK& fb);
    // At the device's end: the textures' and framebuffers' images, then the caches.
    void DestroyImages(VkFrameSlot& slot);
    void DestroyCaches();

    std::deque<TextureDataVK> mTextures;
    std::deque<FramebufferVK> mFramebuffers;
    TextureDataVK mDummyTexture;
    VkSampler mImGuiSampler = VK_NULL_HANDLE;
    VkSampler mImGuiSamplerNearest = VK_NULL_HANDLE;

private:
    VkDeviceRecord& mDev;
    std::mutex mRenderPassMutex; // guards mRenderPassCache
    std::map<std::tuple<uint32_t, bool, VkFormat>, VkRenderPass> mRenderPassCache;
    std::map<uint32_t, VkSampler> mSamplerCache;
};

} // namespace Rastra
