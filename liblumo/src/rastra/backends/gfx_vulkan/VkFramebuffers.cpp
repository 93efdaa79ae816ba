/*
 * Builds the offscreen framebuffers and records the clears drawn into them.
 * UpdateFramebufferParameters replaces a framebuffer's images when its size, sample count, depth
 * use, target use or colour format changes, and either carries the old picture over or enters the
 * id in gVulkan.freshColorFbs. StartDrawToFramebuffer makes a framebuffer current, opens its pass
 * and uses up that mark by clearing the colour to opaque black. The clear methods work on
 * mCurrentFramebuffer and record nothing unless its pass is active, so StartDrawToFramebuffer has
 * to come first.
 */
#include "rastra/backends/BackendEnv.h"
#include "rastra/backends/common/ResizeKeep.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace Rastra {

namespace {

struct ImageSet {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
};

} // namespace

// An id enters the set when a render target gets a new colour image with no kept picture, so its
// contents are undefined until something is drawn or cleared.
bool IsFreshColorVK(int fbId) {
    return gVulkan.freshColorFbs.count(fbId) != 0;
}

void EraseFreshColorVK(int fbId) {
    gVulkan.freshColorFbs.erase(fbId);
}

// Waits for the device, makes the new images, fills them through a one-shot command buffer and
// only then frees the old ones. Id 0 is turned away, so this rebuilds offscreen framebuffers only.
void GfxRenderingAPIVK::UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                                    bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                                    bool can_extract_depth) {
    if (fb_id <= 0 || static_cast<size_t>(fb_id) >= mRes.mFramebuffers.size() || mDev.mDevice == VK_NULL_HANDLE) {
        return;
    }
    // Vulkan does not allow an image with a zero extent, so a request for 0x0 becomes 1x1.
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    // The clamped count is what gets compared and stored. If a request for 8 samples is clamped to
    // 4, a second request for 8 compares 4 with 4 and returns early instead of rebuilding again.
    const uint32_t samples = mDev.ClampMsaa(msaa_level);
    FramebufferVK& fb = mRes.mFramebuffers[fb_id];
    TextureDataVK& texture = mRes.mTextures[fb.mTextureId];
    if (fb.mWidth == width && fb.mHeight == height && fb.mMsaaLevel == samples &&
        fb.mHasDepthBuffer == has_depth_buffer && fb.mRenderTarget == render_target &&
        fb.mColorFormat == mFrame.mSwapchainFormat && texture.image != VK_NULL_HANDLE) {
        return;
    }
    // The old image is destroyed directly further down, not put on a garbage list, so no frame may
    // still be using it.
    VK_CHECK(vkDeviceWaitIdle(mDev.mDevice));

    const uint32_t oldWidth = texture.width;
    const uint32_t oldHeight = texture.height;
    ImageSet old;
    // A picture is kept only across a change of size between two render target states. Going from
    // 640x480 to 1280x720 can keep it; going from 4 samples to 1 at the same size cannot, and
    // neither can starting from a 1-pixel width or height.
    const bool keep = render_target && fb.mRenderTarget && PortResizeKeepEnabled() && texture.image != VK_NULL_HANDLE &&
                      !texture.isSwapchainAlias && oldWidth > 1 && oldHeight > 1 &&
                      (oldWidth != width || oldHeight != height);
    if (keep) {
        mRes.RemoveGuiSets(texture, mFrame.Current());
        // The old handles move aside so that CreateImage can fill the texture's fields while the
        // old image is still there to blit from.
        old = {texture.image, texture.memory, texture.view};
        texture.image = VK_NULL_HANDLE;
        texture.memory = VK_NULL_HANDLE;
        texture.view = VK_NULL_HANDLE;
    } else if (!texture.isSwapchainAlias) {
        mRes.DestroyTextureData(texture, mFrame.Current(), false);
    }

    mRes.CreateImage(width, height, VK_SAMPLE_COUNT_1_BIT, mFrame.mSwapchainFormat,
                     VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                         VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                     texture.image, texture.memory);
    texture.view = mRes.CreateImageView(texture.image, mFrame.mSwapchainFormat, VK_IMAGE_ASPECT_COLOR_BIT);
    texture.width = width;
    texture.height = height;
    // Without a kept picture the new image holds undefined contents, so its first use as a target
    // must clear it. With one, a leftover mark would make StartDrawToFramebuffer wipe the picture.
    if (render_target && !keep) {
        gVulkan.freshColorFbs.insert(fb_id);
    } else if (keep) {
        gVulkan.freshColorFbs.erase(fb_id);
    }

    VkCommandBuffer cmd = mFrame.BeginOneShot();
    mRes.TransitionToGeneral(cmd, texture.image, VK_IMAGE_ASPECT_COLOR_BIT);
    if (keep && cmd != VK_NULL_HANDLE) {
        mRes.FullBarrier(cmd);
        // The blit may cover only part of the new image, and is skipped when PortResizeKeepClipped
        // returns false. Clearing first leaves opaque black wherever no old pixels land.
        const VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, &black, 1, &range);
        mRes.FullBarrier(cmd);
        int src[4];
        int dst[4];
        if (PortResizeKeepClipped(static_cast<int>(oldWidth), static_cast<int>(oldHeight), static_cast<int>(width),
                                  static_cast<int>(height), src, dst)) {
            VkImageBlit blit{};
            blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            // src and dst each hold two corners as x0, y0, x1, y1. The depth range 0 to 1 is what
            // Vulkan requires for 2D images.
            blit.srcOffsets[0] = {src[0], src[1], 0};
            blit.srcOffsets[1] = {src[2], src[3], 1};
            blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            blit.dstOffsets[0] = {dst[0], dst[1], 0};
            blit.dstOffsets[1] = {dst[2], dst[3], 1};
            vkCmdBlitImage(cmd, old.image, VK_IMAGE_LAYOUT_GENERAL, texture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &blit,
                           VK_FILTER_LINEAR);
        }
        mRes.FullBarrier(cmd);
    }

    mRes.MakeFramebufferImages(cmd, fb, width, height, samples, has_depth_buffer, mFrame.mSwapchainFormat);
    // These fields must be set before SeedMultisampled, which reads the size, sample count and
    // colour format from fb.
    fb.mWidth = width;
    fb.mHeight = height;
    fb.mMsaaLevel = samples;
    fb.mHasDepthBuffer = has_depth_buffer;
    fb.mRenderTarget = render_target;
    fb.mColorFormat = mFrame.mSwapchainFormat;
    VkDescriptorSet seedSet = VK_NULL_HANDLE;
    if (keep && samples > 1 && render_target) {
        // The kept picture is what later drawing into the multisampled colour continues.
        fb.mRenderPass = GetRenderPass(samples, has_depth_buffer);
        seedSet = mPipes.SeedMultisampled(cmd, fb, texture);
    }
    // The recorded commands refer to both the descriptor set and the old image, so neither may be
    // released before the one-shot buffer has been ended.
    mFrame.EndOneShot(cmd);
    mPipes.ReleaseHelperSet(seedSet);
    if (old.view != VK_NULL_HANDLE) {
        vkDestroyImageView(mDev.mDevice, old.view, nullptr);
        vkDestroyImage(mDev.mDevice, old.image, nullptr);
        vkFreeMemory(mDev.mDevice, old.memory, nullptr);
    }

    mRes.MakeFramebufferPass(fb, texture, mFrame.mSwapchainFormat);
}

// Runs after mFrame.mSwapchainFormat has taken its new value, since that is what each
// framebuffer's stored format is compared with.
void GfxRenderingAPIVK::OnColorFormatChanged() {
    // Pipelines and offscreen images were made for the old format: make them again for the new one.
    mPipes.DropPipelines();
    for (size_t id = 1; id < mRes.mFramebuffers.size(); id++) {
        FramebufferVK& fb = mRes.mFramebuffers[id];
        if (fb.mColorFormat != VK_FORMAT_UNDEFINED && fb.mColorFormat != mFrame.mSwapchainFormat) {
            // The size stays the same, so no picture is kept and render targets come back marked
            // as fresh.
            UpdateFramebufferParameters(static_cast<int>(id), fb.mWidth, fb.mHeight, fb.mMsaaLevel, true,
                                        fb.mRenderTarget, fb.mHasDepthBuffer, true);
        }
        VkResourceRecord::ResetBindState(fb);
    }
    mGui.SetRenderPass(GetRenderPass(1, true));
}

void GfxRenderingAPIVK::StartDrawToFramebuffer(int fb_id, float noise_scale) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mRes.mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[fb_id];
    // ClearDepthRegion later uses this height to place its rectangle.
    mRenderTargetHeight = static_cast<float>(mRes.mTextures[fb.mTextureId].height);
    mCurrentFramebuffer = fb_id;
    if (std::find(mFrame.mDrawnFramebuffers.begin(), mFrame.mDrawnFramebuffers.end(), fb_id) ==
        mFrame.mDrawnFramebuffers.end()) {
        mFrame.mDrawnFramebuffers.push_back(fb_id);
    }
    // A scale of 0 leaves the previous value in place and avoids a division by zero; a scale of 2
    // stores 0.5.
    if (noise_scale != 0.0f) {
        mNoiseScale = 1.0f / noise_scale;
    }
    // Outside a frame the framebuffer still becomes current, but no pass is opened and a fresh
    // mark stays for a later call.
    if (!mFrame.mFrameActive || !fb.mRenderTarget) {
        return;
    }
    mFrame.EnsurePassActive(fb_id);
    // The mark comes off whether or not the clear follows. vkCmdClearAttachments is only valid
    // inside a render pass, hence the check of mPassActive.
    const bool fresh = gVulkan.freshColorFbs.erase(fb_id) != 0;
    if (fresh && !BackendEnv::NoFreshClear() && fb.mPassActive) {
        VkClearAttachment clear{};
        clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        clear.colorAttachment = 0;
        clear.clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
        VkClearRect rect{{{0, 0}, {fb.mWidth, fb.mHeight}}, 0, 1};
        vkCmdClearAttachments(fb.mCommandBuffer, 1, &clear, 1, &rect);
    }
}

void GfxRenderingAPIVK::ClearFramebuffer(bool color, bool depth) {
    if ((!color && !depth) || static_cast<size_t>(mCurrentFramebuffer) >= mRes.mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[mCurrentFramebuffer];
    if (!fb.mPassActive) {
        return;
    }
    // Requests are packed from index 0, so a depth-only clear sits in clears[0]. Asking for depth
    // alone on a framebuffer without a depth buffer leaves count at 0, which Vulkan does not
    // accept.
    VkClearAttachment clears[2] = {};
    uint32_t count = 0;
    if (color) {
        clears[count].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
        clears[count].colorAttachment = 0;
        clears[count].clearValue.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
        count++;
    }
    if (depth && fb.mHasDepthBuffer) {
        clears[count].aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
        clears[count].clearValue.depthStencil = {1.0f, 0};
        count++;
    }
    if (count == 0) {
        return;
    }
    VkClearRect rect{{{0, 0}, {fb.mWidth, fb.mHeight}}, 0, 1};
    vkCmdClearAttachments(fb.mCommandBuffer, count, clears, 1, &rect);
}

// Returns true only when the clear was recorded. Framebuffer 0 is refused here, although
// ClearFramebuffer accepts it.
bool GfxRenderingAPIVK::ClearFramebufferColor(float r, float g, float b, float a) {
    if (mCurrentFramebuffer == 0 || static_cast<size_t>(mCurrentFramebuffer) >= mRes.mFramebuffers.size()) {
        return false;
    }
    FramebufferVK& fb = mRes.mFramebuffers[mCurrentFramebuffer];
    if (!fb.mPassActive) {
        return false;
    }
    VkClearAttachment clear{};
    clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    clear.colorAttachment = 0;
    clear.clearValue.color = {{r, g, b, a}};
    VkClearRect rect{{{0, 0}, {fb.mWidth, fb.mHeight}}, 0, 1};
    vkCmdClearAttachments(fb.mCommandBuffer, 1, &clear, 1, &rect);
    return true;
}

void GfxRenderingAPIVK::ClearDepthRegion(int x, int y, int w, int h) {
    if (static_cast<size_t>(mCurrentFramebuffer) >= mRes.mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[mCurrentFramebuffer];
    if (!fb.mHasDepthBuffer || !fb.mPassActive) {
        return;
    }
    const VkRect2D area = VkRules::DepthClearRect(x, y, w, h, fb.mWidth, fb.mHeight, mRenderTargetHeight);
    // A clear rectangle must have a non-zero width and height, so an empty result is dropped.
    if (area.extent.width == 0 || area.extent.height == 0) {
        return;
    }
    VkClearAttachment clear{};
    clear.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    clear.clearValue.depthStencil = {1.0f, 0};
    VkClearRect rect{area, 0, 1};
    vkCmdClearAttachments(fb.mCommandBuffer, 1, &clear, 1, &rect);
}

} // namespace Rastra
