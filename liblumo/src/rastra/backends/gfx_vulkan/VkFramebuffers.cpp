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

std::set<int> sVkFreshColorFbs;

struct ImageSet {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
};

} // namespace

bool IsFreshColorVK(int fbId) {
    return sVkFreshColorFbs.count(fbId) != 0;
}

void EraseFreshColorVK(int fbId) {
    sVkFreshColorFbs.erase(fbId);
}

void ClearFreshColorVK() {
    sVkFreshColorFbs.clear();
}

void GfxRenderingAPIVK::DestroyFramebufferImages(FramebufferVK& fb) {
    auto destroy = [&](VkImage& image, VkDeviceMemory& memory, VkImageView& view) {
        if (view != VK_NULL_HANDLE) {
            vkDestroyImageView(mDevice, view, nullptr);
            vkDestroyImage(mDevice, image, nullptr);
            vkFreeMemory(mDevice, memory, nullptr);
        }
        image = VK_NULL_HANDLE;
        memory = VK_NULL_HANDLE;
        view = VK_NULL_HANDLE;
    };
    destroy(fb.mDepthImage, fb.mDepthMemory, fb.mDepthView);
    destroy(fb.mMsaaImage, fb.mMsaaMemory, fb.mMsaaView);
    destroy(fb.mMsaaDepthImage, fb.mMsaaDepthMemory, fb.mMsaaDepthView);
    for (VkFramebuffer* framebuffer : {&fb.mSeedFramebuffer, &fb.mDepthResolveFramebuffer}) {
        if (*framebuffer != VK_NULL_HANDLE) {
            vkDestroyFramebuffer(mDevice, *framebuffer, nullptr);
        }
        *framebuffer = VK_NULL_HANDLE;
    }
}

void GfxRenderingAPIVK::UpdateFramebufferParameters(int fb_id, uint32_t width, uint32_t height, uint32_t msaa_level,
                                                    bool opengl_invertY, bool render_target, bool has_depth_buffer,
                                                    bool can_extract_depth) {
    if (fb_id <= 0 || static_cast<size_t>(fb_id) >= mFramebuffers.size() || mDevice == VK_NULL_HANDLE) {
        return;
    }
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    const uint32_t samples = ClampMsaa(msaa_level);
    FramebufferVK& fb = mFramebuffers[fb_id];
    TextureDataVK& texture = mTextures[fb.mTextureId];
    if (fb.mWidth == width && fb.mHeight == height && fb.mMsaaLevel == samples &&
        fb.mHasDepthBuffer == has_depth_buffer && fb.mRenderTarget == render_target &&
        fb.mColorFormat == mSwapchainFormat && texture.image != VK_NULL_HANDLE) {
        return;
    }
    VK_CHECK(vkDeviceWaitIdle(mDevice));

    const uint32_t oldWidth = texture.width;
    const uint32_t oldHeight = texture.height;
    ImageSet old;
    const bool keep = render_target && fb.mRenderTarget && PortResizeKeepEnabled() && texture.image != VK_NULL_HANDLE &&
                      !texture.isSwapchainAlias && oldWidth > 1 && oldHeight > 1 &&
                      (oldWidth != width || oldHeight != height);
    if (keep) {
        RemoveGuiSets(texture);
        old = {texture.image, texture.memory, texture.view};
        texture.image = VK_NULL_HANDLE;
        texture.memory = VK_NULL_HANDLE;
        texture.view = VK_NULL_HANDLE;
    } else if (!texture.isSwapchainAlias) {
        DestroyTextureData(texture, false);
    }

    CreateImage(width, height, VK_SAMPLE_COUNT_1_BIT, mSwapchainFormat,
                VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                texture.image, texture.memory);
    texture.view = CreateImageView(texture.image, mSwapchainFormat, VK_IMAGE_ASPECT_COLOR_BIT);
    texture.width = width;
    texture.height = height;
    if (render_target && !keep) {
        sVkFreshColorFbs.insert(fb_id);
    } else if (keep) {
        sVkFreshColorFbs.erase(fb_id);
    }

    VkCommandBuffer cmd = BeginOneShot();
    TransitionToGeneral(cmd, texture.image, VK_IMAGE_ASPECT_COLOR_BIT);
    if (keep && cmd != VK_NULL_HANDLE) {
        FullBarrier(cmd);
        const VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, &black, 1, &range);
        FullBarrier(cmd);
        int src[4];
        int dst[4];
        if (PortResizeKeepClipped(static_cast<int>(oldWidth), static_cast<int>(oldHeight), static_cast<int>(width),
                                  static_cast<int>(height), src, dst)) {
            VkImageBlit blit{};
            blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            blit.srcOffsets[0] = {src[0], src[1], 0};
            blit.srcOffsets[1] = {src[2], src[3], 1};
            blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            blit.dstOffsets[0] = {dst[0], dst[1], 0};
            blit.dstOffsets[1] = {dst[2], dst[3], 1};
            vkCmdBlitImage(cmd, old.image, VK_IMAGE_LAYOUT_GENERAL, texture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &blit,
                           VK_FILTER_LINEAR);
        }
        FullBarrier(cmd);
    }

    MakeFramebufferImages(cmd, fb, width, height, samples, has_depth_buffer);
    fb.mWidth = width;
    fb.mHeight = height;
    fb.mMsaaLevel = samples;
    fb.mHasDepthBuffer = has_depth_buffer;
    fb.mRenderTarget = render_target;
    fb.mColorFormat = mSwapchainFormat;
    VkDescriptorSet seedSet = VK_NULL_HANDLE;
    if (keep && samples > 1 && render_target) {
        // The kept picture is what later drawing into the multisampled colour continues.
        fb.mRenderPass = GetRenderPass(samples, has_depth_buffer);
        seedSet = SeedMultisampled(cmd, fb, texture);
    }
    EndOneShot(cmd);
    ReleaseHelperSet(seedSet);
    if (old.view != VK_NULL_HANDLE) {
        vkDestroyImageView(mDevice, old.view, nullptr);
        vkDestroyImage(mDevice, old.image, nullptr);
        vkFreeMemory(mDevice, old.memory, nullptr);
    }

    MakeFramebufferPass(fb, texture);
}

void GfxRenderingAPIVK::MakeFramebufferImages(VkCommandBuffer cmd, FramebufferVK& fb, uint32_t width, uint32_t height,
                                              uint32_t samples, bool hasDepth) {
    DestroyFramebufferImages(fb);
    if (hasDepth) {
        // Depth is read back from here: with multisampling the resolve pass writes it.
        CreateImage(width, height, VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_D32_SFLOAT,
                    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, fb.mDepthImage,
                    fb.mDepthMemory);
        fb.mDepthView = CreateImageView(fb.mDepthImage, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT);
        TransitionToGeneral(cmd, fb.mDepthImage, VK_IMAGE_ASPECT_DEPTH_BIT);
    }
    if (samples > 1) {
        // Transfer usage (not transient): copies between multisampled targets read and write these images.
        CreateImage(width, height, static_cast<VkSampleCountFlagBits>(samples), mSwapchainFormat,
                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                    fb.mMsaaImage, fb.mMsaaMemory);
        fb.mMsaaView = CreateImageView(fb.mMsaaImage, mSwapchainFormat, VK_IMAGE_ASPECT_COLOR_BIT);
        TransitionToGeneral(cmd, fb.mMsaaImage, VK_IMAGE_ASPECT_COLOR_BIT);
        if (hasDepth) {
            CreateImage(width, height, static_cast<VkSampleCountFlagBits>(samples), VK_FORMAT_D32_SFLOAT,
                        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, fb.mMsaaDepthImage,
                        fb.mMsaaDepthMemory);
            fb.mMsaaDepthView = CreateImageView(fb.mMsaaDepthImage, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT);
            TransitionToGeneral(cmd, fb.mMsaaDepthImage, VK_IMAGE_ASPECT_DEPTH_BIT);
        }
    }
}

void GfxRenderingAPIVK::MakeFramebufferPass(FramebufferVK& fb, const TextureDataVK& texture) {
    if (fb.mFramebuffer != VK_NULL_HANDLE) {
        vkDestroyFramebuffer(mDevice, fb.mFramebuffer, nullptr);
        fb.mFramebuffer = VK_NULL_HANDLE;
    }
    fb.mRenderPass = VK_NULL_HANDLE;
    if (!fb.mRenderTarget) {
        return;
    }
    fb.mRenderPass = GetRenderPass(fb.mMsaaLevel, fb.mHasDepthBuffer);
    std::vector<VkImageView> attachments;
    if (fb.mMsaaLevel == 1) {
        attachments.push_back(texture.view);
        if (fb.mHasDepthBuffer) {
            attachments.push_back(fb.mDepthView);
        }
    } else {
        attachments.push_back(fb.mMsaaView);
        attachments.push_back(texture.view);
        if (fb.mHasDepthBuffer) {
            attachments.push_back(fb.mMsaaDepthView);
        }
    }
    if (std::find(attachments.begin(), attachments.end(), VK_NULL_HANDLE) != attachments.end()) {
        // An image could not be made (already logged): no pass, so its draws are dropped.
        fb.mRenderPass = VK_NULL_HANDLE;
        return;
    }
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = fb.mRenderPass;
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.width = fb.mWidth;
    info.height = fb.mHeight;
    info.layers = 1;
    VK_CHECK(vkCreateFramebuffer(mDevice, &info, nullptr, &fb.mFramebuffer));
}

void GfxRenderingAPIVK::OnColorFormatChanged() {
    // Pipelines and offscreen images were made for the old format: make them again for the new one.
    for (auto& [ids, program] : mShaderProgramPool) {
        FrameSlot& slot = mFrames[mFrameSlot];
        for (auto& [key, pipeline] : program.built.pipelines) {
            if (pipeline != VK_NULL_HANDLE) {
                slot.garbagePipelines.push_back(pipeline);
            }
        }
        program.built.pipelines.clear();
    }
    {
        std::lock_guard lock(mPrebuildMutex);
        for (auto& [ids, built] : mPrebuilt) {
            for (auto& [key, pipeline] : built.pipelines) {
                if (pipeline != VK_NULL_HANDLE) {
                    vkDestroyPipeline(mDevice, pipeline, nullptr);
                }
            }
            built.pipelines.clear();
        }
    }
    for (size_t id = 1; id < mFramebuffers.size(); id++) {
        FramebufferVK& fb = mFramebuffers[id];
        if (fb.mColorFormat != VK_FORMAT_UNDEFINED && fb.mColorFormat != mSwapchainFormat) {
            UpdateFramebufferParameters(static_cast<int>(id), fb.mWidth, fb.mHeight, fb.mMsaaLevel, true,
                                        fb.mRenderTarget, fb.mHasDepthBuffer, true);
        }
        ResetBindState(fb);
    }
    mGui.SetRenderPass(GetRenderPass(1, true));
}

void GfxRenderingAPIVK::StartDrawToFramebuffer(int fb_id, float noise_scale) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mFramebuffers[fb_id];
    mRenderTargetHeight = static_cast<float>(mTextures[fb.mTextureId].height);
    mCurrentFramebuffer = fb_id;
    if (std::find(mDrawnFramebuffers.begin(), mDrawnFramebuffers.end(), fb_id) == mDrawnFramebuffers.end()) {
        mDrawnFramebuffers.push_back(fb_id);
    }
    if (noise_scale != 0.0f) {
        mNoiseScale = 1.0f / noise_scale;
    }
    if (!mFrameActive || !fb.mRenderTarget) {
        return;
    }
    EnsurePassActive(fb_id);
    const bool fresh = sVkFreshColorFbs.erase(fb_id) != 0;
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
    if ((!color && !depth) || static_cast<size_t>(mCurrentFramebuffer) >= mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mFramebuffers[mCurrentFramebuffer];
    if (!fb.mPassActive) {
        return;
    }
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

bool GfxRenderingAPIVK::ClearFramebufferColor(float r, float g, float b, float a) {
    if (mCurrentFramebuffer == 0 || static_cast<size_t>(mCurrentFramebuffer) >= mFramebuffers.size()) {
        return false;
    }
    FramebufferVK& fb = mFramebuffers[mCurrentFramebuffer];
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
    if (static_cast<size_t>(mCurrentFramebuffer) >= mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mFramebuffers[mCurrentFramebuffer];
    if (!fb.mHasDepthBuffer || !fb.mPassActive) {
        return;
    }
    const VkRect2D area = VkRules::DepthClearRect(x, y, w, h, fb.mWidth, fb.mHeight, mRenderTargetHeight);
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
