#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Rastra {

namespace {

bool InRange(int id, size_t count) {
    return id >= 0 && static_cast<size_t>(id) < count;
}

} // namespace

void GfxRenderingAPIVK::CopyWholeImage(VkCommandBuffer cmd, VkImage src, VkImage dst, uint32_t w, uint32_t h) {
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.extent = {w, h, 1};
    vkCmdCopyImage(cmd, src, VK_IMAGE_LAYOUT_GENERAL, dst, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
}

void GfxRenderingAPIVK::CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1,
                                        int dstX0, int dstY0, int dstX1, int dstY1) {
    if (!mFrameActive || !InRange(fb_dst_id, mFramebuffers.size()) || !InRange(fb_src_id, mFramebuffers.size())) {
        return;
    }
    FramebufferVK& src = mFramebuffers[fb_src_id];
    const TextureDataVK& srcTexture = mTextures[src.mTextureId];
    const TextureDataVK& dstTexture = mTextures[mFramebuffers[fb_dst_id].mTextureId];
    if (srcTexture.image == VK_NULL_HANDLE || dstTexture.image == VK_NULL_HANDLE ||
        src.mCommandBuffer == VK_NULL_HANDLE) {
        return;
    }
    const bool wasActive = src.mPassActive;
    EndPass(src);
    VkCommandBuffer cmd = src.mCommandBuffer;
    FullBarrier(cmd);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[0] = {srcX0, srcY0, 0};
    blit.srcOffsets[1] = {srcX1, srcY1, 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[0] = {dstX0, dstY0, 0};
    blit.dstOffsets[1] = {dstX1, dstY1, 1};
    vkCmdBlitImage(cmd, srcTexture.image, VK_IMAGE_LAYOUT_GENERAL, dstTexture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &blit,
                   VK_FILTER_NEAREST);
    FullBarrier(cmd);
    if (wasActive) {
        EnsurePassActive(fb_src_id);
    }
}

void GfxRenderingAPIVK::CopyFramebufferInStream(int streamFb, int dstFb, int srcFb, int w, int h) {
    const size_t count = mFramebuffers.size();
    if (!mFrameActive || !InRange(streamFb, count) || !InRange(dstFb, count) || !InRange(srcFb, count)) {
        return;
    }
    FramebufferVK& src = mFramebuffers[srcFb];
    FramebufferVK& dst = mFramebuffers[dstFb];
    const TextureDataVK& srcTexture = mTextures[src.mTextureId];
    const TextureDataVK& dstTexture = mTextures[dst.mTextureId];
    if (srcTexture.image == VK_NULL_HANDLE || dstTexture.image == VK_NULL_HANDLE || w <= 0 || h <= 0) {
        return;
    }
    EnsurePassActive(streamFb);
    FramebufferVK& stream = mFramebuffers[streamFb];
    EndPass(stream);
    VkCommandBuffer cmd = stream.mCommandBuffer;
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    FullBarrier(cmd);
    const uint32_t cw = std::min({static_cast<uint32_t>(w), srcTexture.width, dstTexture.width});
    const uint32_t ch = std::min({static_cast<uint32_t>(h), srcTexture.height, dstTexture.height});
    CopyWholeImage(cmd, srcTexture.image, dstTexture.image, cw, ch);
    if (src.mMsaaLevel > 1 && src.mMsaaLevel == dst.mMsaaLevel && src.mMsaaImage != VK_NULL_HANDLE &&
        dst.mMsaaImage != VK_NULL_HANDLE && srcTexture.width == dstTexture.width &&
        srcTexture.height == dstTexture.height) {
        CopyWholeImage(cmd, src.mMsaaImage, dst.mMsaaImage, srcTexture.width, srcTexture.height);
    }
    FullBarrier(cmd);
    EnsurePassActive(streamFb);
}

void GfxRenderingAPIVK::ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) {
    if (!mFrameActive || !InRange(fb_id_target, mFramebuffers.size()) || !InRange(fb_id_source, mFramebuffers.size())) {
        return;
    }
    FramebufferVK& source = mFramebuffers[fb_id_source];
    const TextureDataVK& srcTexture = mTextures[source.mTextureId];
    const TextureDataVK& dstTexture = mTextures[mFramebuffers[fb_id_target].mTextureId];
    if (srcTexture.width != dstTexture.width || srcTexture.height != dstTexture.height ||
        srcTexture.image == VK_NULL_HANDLE || dstTexture.image == VK_NULL_HANDLE) {
        return;
    }
    if (fb_id_target != 0) {
        if (source.mCommandBuffer == VK_NULL_HANDLE) {
            return;
        }
        EndPass(source);
        FullBarrier(source.mCommandBuffer);
        CopyWholeImage(source.mCommandBuffer, srcTexture.image, dstTexture.image, srcTexture.width, srcTexture.height);
        FullBarrier(source.mCommandBuffer);
        return;
    }
    EnsurePassActive(0);
    FramebufferVK& screen = mFramebuffers[0];
    EndPass(screen);
    FullBarrier(screen.mCommandBuffer);
    CopyWholeImage(screen.mCommandBuffer, srcTexture.image, mTextures[screen.mTextureId].image, srcTexture.width,
                   srcTexture.height);
    FullBarrier(screen.mCommandBuffer);
    EnsurePassActive(0);
}

void GfxRenderingAPIVK::InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) {
    if (!InRange(fbId, mFramebuffers.size())) {
        throw std::out_of_range("InitializeFramebuffer: no framebuffer " + std::to_string(fbId));
    }
    FramebufferVK& fb = mFramebuffers[fbId];
    TextureDataVK& texture = mTextures[fb.mTextureId];
    // Only what fits the colour image is copied.
    const uint32_t w = std::min(width, texture.width);
    const uint32_t h = std::min(height, texture.height);
    if (w == 0 || h == 0 || texture.image == VK_NULL_HANDLE || texture.isSwapchainAlias) {
        return;
    }
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    if (!CreateBuffer(size_t{width} * height * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer, memory,
                      &mapped)) {
        return;
    }
    std::memcpy(mapped, rgba, size_t{width} * height * 4);
    if (mSwapchainFormat == VK_FORMAT_B8G8R8A8_UNORM) {
        for (size_t i = 0; i < size_t{width} * height; i++) {
            std::swap(mapped[i * 4], mapped[i * 4 + 2]);
        }
    }
    VkCommandBuffer cmd = BeginOneShot();
    FullBarrier(cmd);
    VkBufferImageCopy copy{};
    copy.bufferRowLength = width;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {w, h, 1};
    vkCmdCopyBufferToImage(cmd, buffer, texture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    FullBarrier(cmd);
    VkDescriptorSet seedSet = VK_NULL_HANDLE;
    if (fb.mMsaaLevel > 1 && fb.mMsaaImage != VK_NULL_HANDLE) {
        // Drawing goes to the multisampled colour, which resolves over the texture: it must hold the picture too.
        seedSet = SeedMultisampled(cmd, fb, texture);
    }
    EndOneShot(cmd);
    ReleaseHelperSet(seedSet);
    DestroyBuffer(buffer, memory);
    EraseFreshColorVK(fbId);
}

} // namespace Rastra
