#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include "lumo/utils/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Rastra {

void GfxRenderingAPIVK::SubmitFramebufferAndWait(int fbId) {
    const auto start = Lumo::MonotonicClock::now();
    FramebufferVK& fb = mFramebuffers[fbId];
    EndPass(fb);
    VK_CHECK(vkEndCommandBuffer(fb.mCommandBuffer));
    VkCommandBuffer buffers[2];
    uint32_t count = 0;
    if (mUploadCmd != VK_NULL_HANDLE) {
        VK_CHECK(vkEndCommandBuffer(mUploadCmd));
        buffers[count++] = mUploadCmd;
        mStagingOffset = 0;
        mUploadCmd = VK_NULL_HANDLE;
    }
    buffers[count++] = fb.mCommandBuffer;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = count;
    submit.pCommandBuffers = buffers;
    VK_CHECK(vkQueueSubmit(mQueue, 1, &submit, mReadbackFence));
    VK_CHECK(vkWaitForFences(mDevice, 1, &mReadbackFence, VK_TRUE, UINT64_MAX));
    VK_CHECK(vkResetFences(mDevice, 1, &mReadbackFence));
    VkStat().syncSubmits++;
    VkStat().syncMs += std::chrono::duration<double, std::milli>(Lumo::MonotonicClock::now() - start).count();
    fb.mCommandBuffer = VK_NULL_HANDLE;
    fb.mPassActive = false;
    mDrawnFramebuffers.erase(std::remove(mDrawnFramebuffers.begin(), mDrawnFramebuffers.end(), fbId),
                             mDrawnFramebuffers.end());
}

void GfxRenderingAPIVK::ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mFramebuffers.size() || mDevice == VK_NULL_HANDLE) {
        return;
    }
    const bool bgr = mSwapchainFormat == VK_FORMAT_B8G8R8A8_UNORM;
    if (fb_id == 0) {
        if (mScreenReadbackDataReady) {
            FrameSlot& slot = mFrames[mScreenReadbackSlot];
            if (slot.fenceInFlight) {
                VK_CHECK(vkWaitForFences(mDevice, 1, &slot.fence, VK_TRUE, UINT64_MAX));
            }
            const uint8_t* px = ReadbackData(mScreenReadback);
            const size_t pixels = size_t{mScreenReadbackWidth} * mScreenReadbackHeight;
            gPortScreenBgra.resize(pixels * 4);
            if (bgr) {
                std::memcpy(gPortScreenBgra.data(), px, pixels * 4);
            } else {
                for (size_t i = 0; i < pixels; i++) {
                    gPortScreenBgra[i * 4] = px[i * 4 + 2];
                    gPortScreenBgra[i * 4 + 1] = px[i * 4 + 1];
                    gPortScreenBgra[i * 4 + 2] = px[i * 4];
                    gPortScreenBgra[i * 4 + 3] = px[i * 4 + 3];
                }
            }
            gPortScreenW = static_cast<int>(mScreenReadbackWidth);
            gPortScreenH = static_cast<int>(mScreenReadbackHeight);
            VkRules::ConvertToRgba16(px, std::min(size_t{width} * height, pixels), bgr, rgba16_buf);
            mScreenReadbackDataReady = false;
        }
        mScreenReadbackRequested = true;
        mScreenReadbackWidth = std::min(mSwapchainExtent.width, width);
        mScreenReadbackHeight = std::min(mSwapchainExtent.height, height);
        return;
    }
    FramebufferVK& fb = mFramebuffers[fb_id];
    const TextureDataVK& texture = mTextures[fb.mTextureId];
    if (!mFrameActive || fb.mCommandBuffer == VK_NULL_HANDLE || texture.image == VK_NULL_HANDLE ||
        !EnsureReadbackBuffer(mReadback, size_t{width} * height * 4)) {
        return;
    }
    EndPass(fb);
    VkCommandBuffer cmd = fb.mCommandBuffer;
    FullBarrier(cmd);
    VkBufferImageCopy copy{};
    copy.bufferRowLength = width;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {std::min(texture.width, width), std::min(texture.height, height), 1};
    vkCmdCopyImageToBuffer(cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, mReadback.buffer, 1, &copy);
    FullBarrier(cmd);
    SubmitFramebufferAndWait(fb_id);
    VkRules::ConvertToRgba16(ReadbackData(mReadback), size_t{width} * height, bgr, rgba16_buf);
}

PixelDepthMap GfxRenderingAPIVK::GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) {
    PixelDepthMap result;
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mFramebuffers.size() || coordinates.empty() || !mFrameActive) {
        return result;
    }
    FramebufferVK& fb = mFramebuffers[fb_id];
    if (fb.mDepthImage == VK_NULL_HANDLE || fb.mCommandBuffer == VK_NULL_HANDLE) {
        for (const auto& c : coordinates) {
            result[c] = 0;
        }
        return result;
    }
    if (!EnsureReadbackBuffer(mReadback, 4 * coordinates.size())) {
        return result;
    }
    const bool wasActive = fb.mPassActive;
    EndPass(fb);
    VkCommandBuffer cmd = fb.mCommandBuffer;
    FullBarrier(cmd);
    VkDescriptorSet resolveSet = VK_NULL_HANDLE;
    if (fb.mMsaaLevel > 1 && fb.mMsaaDepthImage != VK_NULL_HANDLE) {
        // The pass writes the multisampled depth: bring it into the single-sample image the copy reads.
        resolveSet = ResolveDepth(cmd, fb);
        FullBarrier(cmd);
    }
    std::vector<VkBufferImageCopy> regions;
    regions.reserve(coordinates.size());
    for (const auto& c : coordinates) {
        const VkOffset2D pixel = VkRules::DepthReadPixel(c.first, c.second, fb.mWidth, fb.mHeight);
        VkBufferImageCopy region{};
        region.bufferOffset = 4 * regions.size();
        region.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        region.imageOffset = {pixel.x, pixel.y, 0};
        region.imageExtent = {1, 1, 1};
        regions.push_back(region);
    }
    vkCmdCopyImageToBuffer(cmd, fb.mDepthImage, VK_IMAGE_LAYOUT_GENERAL, mReadback.buffer,
                           static_cast<uint32_t>(regions.size()), regions.data());
    FullBarrier(cmd);
    SubmitFramebufferAndWait(fb_id);
    ReleaseHelperSet(resolveSet);
    const uint8_t* data = ReadbackData(mReadback);
    size_t i = 0;
    for (const auto& c : coordinates) {
        float depth = 0.0f;
        std::memcpy(&depth, data + 4 * i++, sizeof(depth));
        result[c] = static_cast<uint16_t>(depth * 65532.0f);
    }
    if (wasActive) {
        StartDrawToFramebuffer(fb_id, 0.0f);
    }
    return result;
}

} // namespace Rastra
