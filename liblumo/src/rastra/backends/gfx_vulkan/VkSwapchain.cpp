/*
 * Builds and replaces the swapchain together with what hangs on it: image views, the window's
 * depth image and one framebuffer per image. CreateSwapchain waits for the device, drops the old
 * views, asks the surface what it offers, lets VkRules choose, and hands over to
 * RebuildScreenFramebuffer, which fits framebuffer 0 to the new size and format. That order
 * matters, as each step uses members set by the one before. AcquireImage then selects the image to
 * draw, and EndIfLost sorts out results that no retry can mend.
 */
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/Clock.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <spdlog/spdlog.h>

#include <cstdio>

namespace Rastra {

// The GPU must be done with these objects before the call. Framebuffers go first because they
// refer to the views, and clearing both lists makes a second call do nothing.
void VkFrameRecord::DestroySwapchainViews() {
    for (VkFramebuffer fb : mSwapchainFramebuffers) {
        vkDestroyFramebuffer(mDev.mDevice, fb, nullptr);
    }
    mSwapchainFramebuffers.clear();
    for (VkImageView view : mSwapchainViews) {
        vkDestroyImageView(mDev.mDevice, view, nullptr);
    }
    mSwapchainViews.clear();
}

// Tells whether the window currently has zero width or height, as a minimised one can; Vulkan
// allows no swapchain of that size. A failed query counts as having an area.
bool VkFrameRecord::SurfaceHasNoArea() const {
    VkSurfaceCapabilitiesKHR caps{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(mDev.mPhysicalDevice, mDev.mSurface, &caps) != VK_SUCCESS) {
        return false;
    }
    return caps.currentExtent.width != 0xFFFFFFFFu && (caps.currentExtent.width == 0 || caps.currentExtent.height == 0);
}

// Returns true only if a previous swapchain existed and its format differs from the new one, so
// the first creation returns false. Render passes and pipelines made for the old format do not fit
// the new one.
bool VkFrameRecord::CreateSwapchain(uint32_t width, uint32_t height) {
    // Submitted frames may still use the old views, framebuffers and images, all of which are
    // destroyed below.
    CheckSwapchainResult(vkDeviceWaitIdle(mDev.mDevice), "vkDeviceWaitIdle");
    DestroySwapchainViews();

    VkSurfaceCapabilitiesKHR caps{};
    CheckSwapchainResult(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(mDev.mPhysicalDevice, mDev.mSurface, &caps),
                         "vkGetPhysicalDeviceSurfaceCapabilitiesKHR");
    uint32_t formatCount = 0;
    CheckSwapchainResult(
        vkGetPhysicalDeviceSurfaceFormatsKHR(mDev.mPhysicalDevice, mDev.mSurface, &formatCount, nullptr),
        "vkGetPhysicalDeviceSurfaceFormatsKHR");
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    if (formatCount > 0) {
        CheckSwapchainResult(
            vkGetPhysicalDeviceSurfaceFormatsKHR(mDev.mPhysicalDevice, mDev.mSurface, &formatCount, formats.data()),
            "vkGetPhysicalDeviceSurfaceFormatsKHR");
        // The second call may report fewer entries than the first; without the resize, zeroed
        // formats would remain at the end.
        formats.resize(formatCount);
    }
    if (formats.empty()) {
        throw VulkanSwapchainError("The Vulkan driver reported no surface formats.");
    }
    const VkSurfaceFormatKHR format = VkRules::ChooseSurfaceFormat(formats);
    // Has to be worked out before mSwapchainFormat is overwritten below.
    const bool formatChanged = mSwapchain != VK_NULL_HANDLE && format.format != mSwapchainFormat;
    if (formatChanged) {
        SPDLOG_WARN("Vulkan: swapchain format changed ({} -> {})", static_cast<int>(mSwapchainFormat),
                    static_cast<int>(format.format));
    }
    mSwapchainFormat = format.format;
    // The requested size matters only when the surface leaves its size open.
    mSwapchainExtent = VkRules::ChooseExtent(caps, width, height);
    const uint32_t imageCount = VkRules::ChooseImageCount(caps);

    std::vector<VkPresentModeKHR> modes;
    // With vsync the choice is FIFO whatever the list says, so the query is skipped.
    if (!mVsync) {
        uint32_t modeCount = 0;
        CheckSwapchainResult(
            vkGetPhysicalDeviceSurfacePresentModesKHR(mDev.mPhysicalDevice, mDev.mSurface, &modeCount, nullptr),
            "vkGetPhysicalDeviceSurfacePresentModesKHR");
        modes.resize(modeCount);
        CheckSwapchainResult(
            vkGetPhysicalDeviceSurfacePresentModesKHR(mDev.mPhysicalDevice, mDev.mSurface, &modeCount, modes.data()),
            "vkGetPhysicalDeviceSurfacePresentModesKHR");
        modes.resize(modeCount);
    }
    const VkPresentModeKHR presentMode = VkRules::ChoosePresentMode(mVsync, modes);

    constexpr VkImageUsageFlags kRequired =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Vulkan guarantees only colour-attachment usage for surfaces, so the two transfer usages have
    // to be checked.
    if ((caps.supportedUsageFlags & kRequired) != kRequired) {
        throw VulkanSwapchainError("The Vulkan surface does not support the required render/copy image usage.");
    }
    // Sampling is optional: it is requested where offered, and its absence is no error.
    const VkImageUsageFlags usage = kRequired | (caps.supportedUsageFlags & VK_IMAGE_USAGE_SAMPLED_BIT);
    const VkCompositeAlphaFlagBitsKHR alpha = VkRules::LowestCompositeAlpha(caps.supportedCompositeAlpha);
    // The creation call needs exactly one alpha bit, and 0 is none.
    if (alpha == 0) {
        throw VulkanSwapchainError("The Vulkan surface reported no supported composite alpha mode.");
    }
    if (VulkanEnv::Stats()) {
        std::fprintf(stderr, "[vkstats] swapchain %ux%u, present mode %d (vsync %s)\n", mSwapchainExtent.width,
                     mSwapchainExtent.height, static_cast<int>(presentMode), mVsync ? "on" : "off");
    }

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = mDev.mSurface;
    info.minImageCount = imageCount;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = mSwapchainExtent;
    info.imageArrayLayers = 1;
    info.imageUsage = usage;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Keeping the current transform means no extra rotation is asked of the presentation engine.
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = alpha;
    info.presentMode = presentMode;
    info.clipped = VK_TRUE;
    // Naming the old swapchain lets the driver reuse its resources. It is null the first time,
    // which Vulkan accepts.
    info.oldSwapchain = mSwapchain;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkResult result = VK_SUCCESS;
    const long failAt = VulkanEnv::FailSwapchainAt();
    // The counter advances only while the switch is on. With a value of 2, the first creation goes
    // through and the second reports out of memory without calling the driver.
    if (failAt != 0 && ++VulkanRecord().swapchainCreations == failAt) {
        result = VK_ERROR_OUT_OF_HOST_MEMORY;
    } else {
        result = vkCreateSwapchainKHR(mDev.mDevice, &info, nullptr, &swapchain);
    }
    CheckSwapchainResult(result, "vkCreateSwapchainKHR");
    // Passing the old swapchain on only retires it; it still has to be destroyed, and not before
    // the creation call that names it.
    if (mSwapchain != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(mDev.mDevice, mSwapchain, nullptr);
    }
    mSwapchain = swapchain;

    // The driver may create more images than the minimum asked for, so the lists below follow the
    // reported count. The images belong to the swapchain and are never destroyed on their own.
    uint32_t count = 0;
    CheckSwapchainResult(vkGetSwapchainImagesKHR(mDev.mDevice, mSwapchain, &count, nullptr), "vkGetSwapchainImagesKHR");
    mSwapchainImages.assign(count, VK_NULL_HANDLE);
    if (count > 0) {
        CheckSwapchainResult(vkGetSwapchainImagesKHR(mDev.mDevice, mSwapchain, &count, mSwapchainImages.data()),
                             "vkGetSwapchainImagesKHR");
        mSwapchainImages.resize(count);
    }
    if (mSwapchainImages.empty()) {
        throw VulkanSwapchainError("The Vulkan driver returned an empty swapchain.");
    }
    for (VkImage image : mSwapchainImages) {
        VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = mSwapchainFormat;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        CheckSwapchainResult(vkCreateImageView(mDev.mDevice, &viewInfo, nullptr, &view), "vkCreateImageView");
        // Views are added in image order, so an acquired image index also fits this list.
        mSwapchainViews.push_back(view);
    }
    // The new images have not been drawn to, whatever the flags of the old ones said.
    mSwapchainImageUsed.assign(mSwapchainImages.size(), false);
    // Cleared only after the steps above, so an exception on the way leaves the request standing.
    mSwapchainNeedsRecreate = false;
    RebuildScreenFramebuffer();
    return formatChanged;
}

// Entry 0 of the framebuffer list stands for the window. While the list is empty there is nothing
// to fit, so a swapchain can be created before that entry exists.
void VkFrameRecord::RebuildScreenFramebuffer() {
    if (mRes.mFramebuffers.empty()) {
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[0];
    // The depth image is kept while the size is unchanged. The stored width and height still
    // describe the old one here, which is why they are updated only after this block.
    if (fb.mDepthImage == VK_NULL_HANDLE || fb.mWidth != mSwapchainExtent.width ||
        fb.mHeight != mSwapchainExtent.height) {
        // The view goes before its image and the image before its memory. Handles are reset so
        // that none outlives its object if the creation below fails.
        if (fb.mDepthView != VK_NULL_HANDLE) {
            vkDestroyImageView(mDev.mDevice, fb.mDepthView, nullptr);
            vkDestroyImage(mDev.mDevice, fb.mDepthImage, nullptr);
            vkFreeMemory(mDev.mDevice, fb.mDepthMemory, nullptr);
            fb.mDepthView = VK_NULL_HANDLE;
            fb.mDepthImage = VK_NULL_HANDLE;
            fb.mDepthMemory = VK_NULL_HANDLE;
        }
        // Transfer-source usage allows the depth to be copied out.
        mRes.CreateImage(mSwapchainExtent.width, mSwapchainExtent.height, VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_D32_SFLOAT,
                         VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, fb.mDepthImage,
                         fb.mDepthMemory);
        fb.mDepthView = mRes.CreateImageView(fb.mDepthImage, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT);
        // A new image starts in an undefined layout, so it is moved to the general one once,
        // before its first use.
        VkCommandBuffer cmd = BeginOneShot();
        mRes.TransitionToGeneral(cmd, fb.mDepthImage, VK_IMAGE_ASPECT_DEPTH_BIT);
        EndOneShot(cmd);
    }
    fb.mWidth = mSwapchainExtent.width;
    fb.mHeight = mSwapchainExtent.height;
    // The window is drawn with one sample, matching the depth image and the render pass chosen
    // below.
    fb.mMsaaLevel = 1;
    fb.mHasDepthBuffer = true;
    fb.mRenderTarget = true;
    fb.mColorFormat = mSwapchainFormat;
    fb.mRenderPass = mRes.GetRenderPass(1, true, mSwapchainFormat);
    TextureDataVK& texture = mRes.mTextures[fb.mTextureId];
    texture.width = mSwapchainExtent.width;
    texture.height = mSwapchainExtent.height;
    texture.isSwapchainAlias = true;

    // Already empty when coming from CreateSwapchain; the loop matters when the function is called
    // on its own.
    for (VkFramebuffer old : mSwapchainFramebuffers) {
        vkDestroyFramebuffer(mDev.mDevice, old, nullptr);
    }
    mSwapchainFramebuffers.clear();
    for (VkImageView view : mSwapchainViews) {
        // Each swapchain image gets its own framebuffer, but all share the one depth view. Colour
        // before depth has to match the attachment order of the render pass.
        const VkImageView attachments[2] = {view, fb.mDepthView};
        VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        info.renderPass = fb.mRenderPass;
        info.attachmentCount = 2;
        info.pAttachments = attachments;
        info.width = mSwapchainExtent.width;
        info.height = mSwapchainExtent.height;
        info.layers = 1;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        VK_CHECK(vkCreateFramebuffer(mDev.mDevice, &info, nullptr, &framebuffer));
        mSwapchainFramebuffers.push_back(framebuffer);
    }
    // The window has no single framebuffer: the one to use depends on the acquired image and is
    // found in mSwapchainFramebuffers.
    fb.mFramebuffer = VK_NULL_HANDLE;
}

// Waits without a time limit. The image may be drawn to only once the slot's semaphore is
// signalled, and mSwapchainImageIndex is meaningful only if the call succeeded or reported a
// suboptimal swapchain. The result goes back unchecked, leaving an outdated swapchain to the
// caller.
VkResult VkFrameRecord::AcquireImage(VkFrameSlot& slot) {
    return vkAcquireNextImageKHR(mDev.mDevice, mSwapchain, UINT64_MAX, slot.imageAvailable, VK_NULL_HANDLE,
                                 &mSwapchainImageIndex);
}

// Does nothing for results other than a lost surface or device, so it can be handed any result.
// The two cases take different error paths, and only the device one uses the line number.
void VkFrameRecord::EndIfLost(VkResult result, const char* operation, int line) {
    // Neither comes back by itself: logging it every frame would leave the window frozen for good.
    switch (VkRules::LostKindOf(result)) {
    case VkRules::LostKind::Surface:
        CheckSwapchainResult(result, operation);
        break;
    case VkRules::LostKind::Device:
        VkCheckFailed(result, operation, line);
        break;
    case VkRules::LostKind::None:
        break;
    }
}

} // namespace Rastra
