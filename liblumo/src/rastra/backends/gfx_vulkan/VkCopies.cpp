/*
 * Copies pictures between framebuffers and seeds a framebuffer from pixels in memory. The three
 * framebuffer copies need an active frame and are recorded into a framebuffer's command buffer:
 * they end its render pass, since transfers are not allowed inside one, and put a barrier on both
 * sides of the copy. They differ in whose command buffer is used and whether its pass is resumed.
 * InitializeFramebuffer needs no frame, as it uploads through one-shot commands of its own. Images
 * are in the general layout throughout.
 */
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Rastra {

namespace {

// The sign is tested first, because a negative id cast to size_t would become a huge number.
bool InRange(int id, size_t count) {
    return id >= 0 && static_cast<size_t>(id) < count;
}

} // namespace

// Blits a rectangle, scaling where the sizes differ: 320 by 240 into 640 by 480 doubles each
// pixel. It is recorded in the source's command buffer, so it comes after what was drawn to the
// source so far.
void GfxRenderingAPIVK::CopyFramebuffer(int fb_dst_id, int fb_src_id, int srcX0, int srcY0, int srcX1, int srcY1,
                                        int dstX0, int dstY0, int dstX1, int dstY1) {
    if (!mFrame.mFrameActive || !InRange(fb_dst_id, mRes.mFramebuffers.size()) ||
        !InRange(fb_src_id, mRes.mFramebuffers.size())) {
        return;
    }
    FramebufferVK& src = mRes.mFramebuffers[fb_src_id];
    const TextureDataVK& srcTexture = mRes.mTextures[src.mTextureId];
    const TextureDataVK& dstTexture = mRes.mTextures[mRes.mFramebuffers[fb_dst_id].mTextureId];
    if (srcTexture.image == VK_NULL_HANDLE || dstTexture.image == VK_NULL_HANDLE ||
        src.mCommandBuffer == VK_NULL_HANDLE) {
        return;
    }
    // Remembered before EndPass so that the pass is reopened only if it was open.
    const bool wasActive = src.mPassActive;
    mRes.EndPass(src);
    VkCommandBuffer cmd = src.mCommandBuffer;
    mRes.FullBarrier(cmd);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[0] = {srcX0, srcY0, 0};
    // The second corner is exclusive, and a 2D image needs the depth range 0 to 1.
    blit.srcOffsets[1] = {srcX1, srcY1, 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[0] = {dstX0, dstY0, 0};
    blit.dstOffsets[1] = {dstX1, dstY1, 1};
    vkCmdBlitImage(cmd, srcTexture.image, VK_IMAGE_LAYOUT_GENERAL, dstTexture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &blit,
                   VK_FILTER_NEAREST);
    mRes.FullBarrier(cmd);
    if (wasActive) {
        mFrame.EnsurePassActive(fb_src_id);
    }
}

// Copies at a chosen point of a third framebuffer's command stream, between the draws already
// recorded there and those that follow. Pixels are copied one to one from the top left corner,
// without scaling.
void GfxRenderingAPIVK::CopyFramebufferInStream(int streamFb, int dstFb, int srcFb, int w, int h) {
    const size_t count = mRes.mFramebuffers.size();
    if (!mFrame.mFrameActive || !InRange(streamFb, count) || !InRange(dstFb, count) || !InRange(srcFb, count)) {
        return;
    }
    FramebufferVK& src = mRes.mFramebuffers[srcFb];
    FramebufferVK& dst = mRes.mFramebuffers[dstFb];
    const TextureDataVK& srcTexture = mRes.mTextures[src.mTextureId];
    const TextureDataVK& dstTexture = mRes.mTextures[dst.mTextureId];
    if (srcTexture.image == VK_NULL_HANDLE || dstTexture.image == VK_NULL_HANDLE || w <= 0 || h <= 0) {
        return;
    }
    // Opens the stream's pass first, even though it is ended at once, so that its command buffer
    // is ready for recording.
    mFrame.EnsurePassActive(streamFb);
    FramebufferVK& stream = mRes.mFramebuffers[streamFb];
    mRes.EndPass(stream);
    VkCommandBuffer cmd = stream.mCommandBuffer;
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    mRes.FullBarrier(cmd);
    // The copy must stay inside both images: a `w` of 640 with a source 512 wide and a target 600
    // wide copies 512. The check above has ruled out negative sizes, which would wrap in the cast.
    const uint32_t cw = std::min({static_cast<uint32_t>(w), srcTexture.width, dstTexture.width});
    const uint32_t ch = std::min({static_cast<uint32_t>(h), srcTexture.height, dstTexture.height});
    mRes.CopyWholeImage(cmd, srcTexture.image, dstTexture.image, cw, ch);
    // The multisampled colour is a separate image, so it has to be copied as well or later drawing
    // would continue on the old picture. Image copies need equal sample counts, and this one
    // covers the full size, hence the comparisons.
    if (src.mMsaaLevel > 1 && src.mMsaaLevel == dst.mMsaaLevel && src.mMsaaImage != VK_NULL_HANDLE &&
        dst.mMsaaImage != VK_NULL_HANDLE && srcTexture.width == dstTexture.width &&
        srcTexture.height == dstTexture.height) {
        mRes.CopyWholeImage(cmd, src.mMsaaImage, dst.mMsaaImage, srcTexture.width, srcTexture.height);
    }
    mRes.FullBarrier(cmd);
    mFrame.EnsurePassActive(streamFb);
}

// Copies the source's single-sample texture, not its multisampled image. There is no scaling, so
// sizes that differ are refused.
void GfxRenderingAPIVK::ResolveMSAAColorBuffer(int fb_id_target, int fb_id_source) {
    if (!mFrame.mFrameActive || !InRange(fb_id_target, mRes.mFramebuffers.size()) ||
        !InRange(fb_id_source, mRes.mFramebuffers.size())) {
        return;
    }
    FramebufferVK& source = mRes.mFramebuffers[fb_id_source];
    const TextureDataVK& srcTexture = mRes.mTextures[source.mTextureId];
    const TextureDataVK& dstTexture = mRes.mTextures[mRes.mFramebuffers[fb_id_target].mTextureId];
    if (srcTexture.width != dstTexture.width || srcTexture.height != dstTexture.height ||
        srcTexture.image == VK_NULL_HANDLE || dstTexture.image == VK_NULL_HANDLE) {
        return;
    }
    // For any target but the screen the copy goes into the source's own stream, and the source's
    // pass is left ended.
    if (fb_id_target != 0) {
        if (source.mCommandBuffer == VK_NULL_HANDLE) {
            return;
        }
        mRes.EndPass(source);
        mRes.FullBarrier(source.mCommandBuffer);
        mRes.CopyWholeImage(source.mCommandBuffer, srcTexture.image, dstTexture.image, srcTexture.width,
                            srcTexture.height);
        mRes.FullBarrier(source.mCommandBuffer);
        return;
    }
    // Framebuffer 0 receives the copy in its own stream, in order with its other drawing, and its
    // pass is reopened afterwards.
    mFrame.EnsurePassActive(0);
    FramebufferVK& screen = mRes.mFramebuffers[0];
    mRes.EndPass(screen);
    mRes.FullBarrier(screen.mCommandBuffer);
    mRes.CopyWholeImage(screen.mCommandBuffer, srcTexture.image, mRes.mTextures[screen.mTextureId].image,
                        srcTexture.width, srcTexture.height);
    mRes.FullBarrier(screen.mCommandBuffer);
    mFrame.EnsurePassActive(0);
}

// `rgba` must hold width * height * 4 bytes, even when the texture is smaller and only part of it
// is used. A bad id throws, whereas a missing image, an empty size or a swapchain image just
// returns.
void GfxRenderingAPIVK::InitializeFramebuffer(int fbId, uint32_t width, uint32_t height, const uint8_t* rgba) {
    if (!InRange(fbId, mRes.mFramebuffers.size())) {
        throw std::out_of_range("InitializeFramebuffer: no framebuffer " + std::to_string(fbId));
    }
    FramebufferVK& fb = mRes.mFramebuffers[fbId];
    TextureDataVK& texture = mRes.mTextures[fb.mTextureId];
    // Only what fits the colour image is copied.
    const uint32_t w = std::min(width, texture.width);
    const uint32_t h = std::min(height, texture.height);
    if (w == 0 || h == 0 || texture.image == VK_NULL_HANDLE || texture.isSwapchainAlias) {
        return;
    }
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    if (!mRes.CreateBuffer(size_t{width} * height * 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer, memory,
                           &mapped)) {
        return;
    }
    std::memcpy(mapped, rgba, size_t{width} * height * 4);
    // The colour image is taken to use the swapchain's format, so red and blue trade places for
    // BGRA: bytes 10, 20, 30, 255 become 30, 20, 10, 255.
    if (mFrame.mSwapchainFormat == VK_FORMAT_B8G8R8A8_UNORM) {
        for (size_t i = 0; i < size_t{width} * height; i++) {
            std::swap(mapped[i * 4], mapped[i * 4 + 2]);
        }
    }
    VkCommandBuffer cmd = mFrame.BeginOneShot();
    mRes.FullBarrier(cmd);
    VkBufferImageCopy copy{};
    // Rows in the buffer keep the full source width: with 400 pixels into a texture 320 wide, each
    // row copies 320 and skips 80. Leaving this at 0 would take rows as 320 long and skew the
    // picture.
    copy.bufferRowLength = width;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {w, h, 1};
    vkCmdCopyBufferToImage(cmd, buffer, texture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    mRes.FullBarrier(cmd);
    VkDescriptorSet seedSet = VK_NULL_HANDLE;
    if (fb.mMsaaLevel > 1 && fb.mMsaaImage != VK_NULL_HANDLE) {
        // Drawing goes to the multisampled colour, which resolves over the texture: it must hold the picture too.
        seedSet = mPipes.SeedMultisampled(cmd, fb, texture);
    }
    // The commands must have finished once this returns, because the helper set and the staging
    // buffer they use are released next.
    mFrame.EndOneShot(cmd);
    mPipes.ReleaseHelperSet(seedSet);
    mRes.DestroyBuffer(buffer, memory);
    // The framebuffer holds a picture now, so it no longer counts as freshly allocated.
    EraseFreshColorVK(fbId);
}

} // namespace Rastra
