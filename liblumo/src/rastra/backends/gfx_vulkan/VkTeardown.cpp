#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

namespace Rastra {

// Everything the backend made goes with it: a second backend in the same process (tests, a restarted renderer)
// starts from a clean driver.
void GfxRenderingAPIVK::DestroyDevice() {
    if (mDevice == VK_NULL_HANDLE) {
        if (mInstance != VK_NULL_HANDLE) {
            if (mSurface != VK_NULL_HANDLE) {
                vkDestroySurfaceKHR(mInstance, mSurface, nullptr);
            }
            vkDestroyInstance(mInstance, nullptr);
        }
        mSurface = VK_NULL_HANDLE;
        mInstance = VK_NULL_HANDLE;
        return;
    }
    vkDeviceWaitIdle(mDevice);
    mGui.Shutdown();
    mImGuiInitialized = false;
    for (FrameSlot& slot : mFrames) {
        CollectGarbage(slot);
    }
    for (auto& [ids, program] : mShaderProgramPool) {
        DestroyBuiltProgram(program.built);
    }
    mShaderProgramPool.clear();
    for (auto& [ids, built] : mPrebuilt) {
        DestroyBuiltProgram(built);
    }
    mPrebuilt.clear();
    for (FrameSlot& slot : mFrames) {
        CollectGarbage(slot);
    }
    for (TextureDataVK& texture : mTextures) {
        DestroyTextureData(texture, false);
    }
    for (FramebufferVK& fb : mFramebuffers) {
        DestroyFramebufferImages(fb);
        if (fb.mFramebuffer != VK_NULL_HANDLE && &fb != &mFramebuffers.front()) {
            vkDestroyFramebuffer(mDevice, fb.mFramebuffer, nullptr);
        }
        fb.mFramebuffer = VK_NULL_HANDLE;
    }
    DestroyTextureData(mDummyTexture, false);
    if (mKeptImage != VK_NULL_HANDLE) {
        vkDestroyImage(mDevice, mKeptImage, nullptr);
        vkFreeMemory(mDevice, mKeptMemory, nullptr);
    }
    mKeptImage = VK_NULL_HANDLE;
    mKeptMemory = VK_NULL_HANDLE;
    mKeptValid = false;
    DestroyHelperPasses();
    DestroySwapchainViews();
    if (mSwapchain != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(mDevice, mSwapchain, nullptr);
    }
    for (FrameSlot& slot : mFrames) {
        DestroyBuffer(slot.vertexBuffer, slot.vertexMemory);
        DestroyBuffer(slot.stagingBuffer, slot.stagingMemory);
        for (VkDescriptorPool pool : slot.descriptorPools) {
            vkDestroyDescriptorPool(mDevice, pool, nullptr);
        }
        vkDestroyCommandPool(mDevice, slot.commandPool, nullptr);
        vkDestroyFence(mDevice, slot.fence, nullptr);
        vkDestroySemaphore(mDevice, slot.imageAvailable, nullptr);
        vkDestroySemaphore(mDevice, slot.renderFinished, nullptr);
        slot = FrameSlot{};
    }
    DestroyBuffer(mReadback.buffer, mReadback.memory);
    DestroyBuffer(mScreenReadback.buffer, mScreenReadback.memory);
    for (auto& [key, pass] : mRenderPassCache) {
        vkDestroyRenderPass(mDevice, pass, nullptr);
    }
    mRenderPassCache.clear();
    for (auto& [key, sampler] : mSamplerCache) {
        vkDestroySampler(mDevice, sampler, nullptr);
    }
    mSamplerCache.clear();
    vkDestroySampler(mDevice, mImGuiSampler, nullptr);
    vkDestroySampler(mDevice, mImGuiSamplerNearest, nullptr);
    vkDestroyFence(mDevice, mReadbackFence, nullptr);
    vkDestroyPipelineCache(mDevice, mPipelineCache, nullptr);
    vkDestroyPipelineLayout(mDevice, mPipelineLayout, nullptr);
    vkDestroyDescriptorSetLayout(mDevice, mTextureSetLayout, nullptr);
    vkDestroyDevice(mDevice, nullptr);
    mDevice = VK_NULL_HANDLE;
    mPipelineCache = VK_NULL_HANDLE;
    mSwapchain = VK_NULL_HANDLE;
    vkDestroySurfaceKHR(mInstance, mSurface, nullptr);
    vkDestroyInstance(mInstance, nullptr);
    mSurface = VK_NULL_HANDLE;
    mInstance = VK_NULL_HANDLE;
}

} // namespace Rastra
