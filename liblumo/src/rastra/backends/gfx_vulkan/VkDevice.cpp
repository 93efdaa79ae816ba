/*
 * Brings the Vulkan backend up and down and hands out framebuffers and textures by list index.
 * VulkanInit has to run before Init: it creates the device and then what depends on it, from the
 * draw layout and frame slots to the swapchain and the GUI renderer, and returns false on the
 * failures it checks for. Init reads the outcome from the device handle and mImGuiInitialized,
 * throws if either is missing, and otherwise sets up the first texture and framebuffer entries.
 * The destructor stops pipeline prebuilding and saves the pipeline cache while the device still
 * exists.
 */
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/resource/ResourceManager.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <glslang/Include/glslang_c_interface.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Rastra {

namespace {

// glslang is set up once per process and never taken down: a later composition uses it as it is.
void InitializeGlslang() {
    // call_once also holds back a second thread until the first has finished, so no caller goes on
    // with glslang half set up.
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { glslang_initialize_process(); });
}

} // namespace

GfxRenderingAPIVK::GfxRenderingAPIVK(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                                     std::shared_ptr<Lumo::ResourceManager> resourceManager)
    : mConsoleVariable(std::move(consoleVariable)), mResourceManager(std::move(resourceManager)) {
    // Read from the member, because the parameter has already been moved from. The global is
    // shared: a backend constructed later replaces the pointer.
    gVulkan.templateSource = mResourceManager;
    // The callback captures this, so the object must stay at its address for as long as mPipes can
    // call it.
    mPipes.mCustomShaderName = [this](int16_t id) { return CustomShaderName(id); };
}

GfxRenderingAPIVK::~GfxRenderingAPIVK() {
    // Building pipelines and reading out their cache both need a live device, so these two steps
    // come before DestroyDevice.
    mPipes.StopPrebuild();
    mPipes.SavePipelineCache(true);
    DestroyDevice();
    // Cleared only while it is still this backend's manager; a backend constructed in the meantime
    // keeps its own.
    if (gVulkan.templateSource == mResourceManager) {
        gVulkan.templateSource.reset();
    }
}

const char* GfxRenderingAPIVK::GetName() {
    return "Vulkan";
}

int GfxRenderingAPIVK::GetMaxTextureSize() {
    return static_cast<int>(mDev.mDeviceProps.limits.maxImageDimension2D);
}

GfxClipParameters GfxRenderingAPIVK::GetClipParameters() {
    return {true, false};
}

// Each step builds on the earlier ones, so the order is fixed. A false return releases nothing
// here; what was made so far stays in the members.
bool GfxRenderingAPIVK::VulkanInit(SDL_Window* window) {
    mPipes.mShaderCache.Open("vulkan-spirv");
    InitializeGlslang();
    if (!mDev.Create(window)) {
        return false;
    }
    mPipes.CreateDrawLayout();
    mPipes.LoadPipelineCache();
    if (!mFrame.CreateFrameSlots() || !CreateDummyTexture()) {
        return false;
    }
    mRes.CreateGuiSamplers();

    // Vsync counts as on without console variables. It is set before CreateSwapchain so that the
    // choice is in place by then.
    mFrame.mVsync = mConsoleVariable ? mConsoleVariable->Get(kCVarVsyncEnabled) != 0 : true;
    int width = 0;
    int height = 0;
    SDL_Vulkan_GetDrawableSize(window, &width, &height);
    // The drawable size is in pixels and can be 0 for a hidden or minimized window; a swapchain
    // extent of 0 is not allowed, so 0x0 becomes 1x1.
    CreateSwapchain(static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1)));

    if (VulkanEnv::SelfTest()) {
        mPipes.RunSelfTest();
    }
    if (!StartGuiRenderer()) {
        return false;
    }
    mImGuiInitialized = true;
    return true;
}

bool GfxRenderingAPIVK::StartGuiRenderer() {
    ImGuiRendererVK::InitInfo gui;
    gui.physicalDevice = mDev.mPhysicalDevice;
    gui.device = mDev.mDevice;
    gui.queue = mDev.mQueue;
    gui.queueFamily = mDev.mQueueFamily;
    // A pipeline works only in render passes compatible with the one it was made for, so this pass
    // and the sample count below have to agree.
    gui.renderPass = GetRenderPass(1, true);
    gui.samples = VK_SAMPLE_COUNT_1_BIT;
    gui.framesInFlight = VK_FRAMES_IN_FLIGHT;
    gui.spirvCache = &mPipes.mShaderCache;
    if (!mGui.Init(gui)) {
        SPDLOG_ERROR("Vulkan: ImGui_ImplVulkan_Init failed");
        return false;
    }
    return true;
}

// One white pixel that DrawTriangles binds wherever a program has no usable texture, since Vulkan
// wants a valid descriptor there.
bool GfxRenderingAPIVK::CreateDummyTexture() {
    if (!mRes.CreateImage(1, 1, VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_R8G8B8A8_UNORM,
                          VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, mRes.mDummyTexture.image,
                          mRes.mDummyTexture.memory)) {
        return false;
    }
    mRes.mDummyTexture.view =
        mRes.CreateImageView(mRes.mDummyTexture.image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT);
    mRes.mDummyTexture.sampler = mRes.GetSampler(false, 0, 0, mCurrentFilterMode);
    mRes.mDummyTexture.width = mRes.mDummyTexture.height = 1;
    VkCommandBuffer cmd = mFrame.BeginOneShot();
    if (cmd == VK_NULL_HANDLE) {
        return false;
    }
    // A new image starts in the undefined layout and the clear names GENERAL, so the transition
    // must be recorded first. The barrier after the clear makes the white pixel visible to later
    // reads.
    mRes.TransitionToGeneral(cmd, mRes.mDummyTexture.image, VK_IMAGE_ASPECT_COLOR_BIT);
    const VkClearColorValue white{{1.0f, 1.0f, 1.0f, 1.0f}};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(cmd, mRes.mDummyTexture.image, VK_IMAGE_LAYOUT_GENERAL, &white, 1, &range);
    mRes.FullBarrier(cmd);
    mFrame.EndOneShot(cmd);
    return mRes.mDummyTexture.view != VK_NULL_HANDLE;
}

void GfxRenderingAPIVK::Init() {
    SetVkRenderThread();
    if (mDev.mDevice == VK_NULL_HANDLE || !mImGuiInitialized) {
        // Nothing can be drawn: end the run through the fatal path, which picks OpenGL for the next launch.
        SPDLOG_CRITICAL("Vulkan: the device could not be created (see the errors above)");
        throw VulkanFatalError(mDev.mDevice == VK_NULL_HANDLE ? "The Vulkan device could not be created."
                                                              : "The Vulkan GUI renderer could not be set up.");
    }
    // Either way one entry is left, index 0, so the texture that CreateFramebuffer appends next
    // gets id 1.
    if (mRes.mTextures.empty()) {
        mRes.mTextures.emplace_back();
    } else {
        mRes.mTextures.resize(1);
    }
    CreateFramebuffer();
    mFrame.RebuildScreenFramebuffer();
}

// Only adds list entries; no image is created here. The result is the index in mFramebuffers: with
// one texture and no framebuffers yet, the texture id is 1 and the call returns 0.
int GfxRenderingAPIVK::CreateFramebuffer() {
    TextureDataVK texture;
    if (mDev.mDevice != VK_NULL_HANDLE) {
        texture.sampler = mRes.GetSampler(true, 0, 0, mCurrentFilterMode);
    }
    mRes.mTextures.push_back(texture);
    FramebufferVK fb;
    fb.mTextureId = static_cast<uint32_t>(mRes.mTextures.size() - 1);
    fb.mMsaaLevel = 1;
    mRes.mFramebuffers.push_back(fb);
    return static_cast<int>(mRes.mFramebuffers.size() - 1);
}

// Points at the entry inside the list, not at a copy, so fetch it again after anything that adds
// or removes entries.
const FramebufferVK* GfxRenderingAPIVK::Framebuffer(int fb_id) const {
    return fb_id >= 0 && static_cast<size_t>(fb_id) < mRes.mFramebuffers.size() ? &mRes.mFramebuffers[fb_id] : nullptr;
}

const TextureDataVK* GfxRenderingAPIVK::Texture(uint32_t id) const {
    return id < mRes.mTextures.size() ? &mRes.mTextures[id] : nullptr;
}

} // namespace Rastra
