/*
 * Copies rendered pictures back to the CPU. An offscreen framebuffer is read at once:
 * ReadFramebuffer records the copy, submits it and waits. The screen, framebuffer 0, takes two
 * steps: one call leaves a request, RecordScreenReadback records the copy into a frame, and a
 * later ReadFramebuffer call waits for that frame's fence and delivers the pixels. The two paths
 * use separate buffers, and both grow through EnsureReadbackBuffer.
 */
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include "lumo/utils/Clock.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Rastra {

// Buffers only grow; a smaller request reuses the existing one. On failure mapped stays null and
// capacity 0, so the next call tries again.
bool VkFrameRecord::EnsureReadbackBuffer(VkReadbackBuffer& rb, size_t size) {
    if (rb.capacity >= size && rb.buffer != VK_NULL_HANDLE) {
        return true;
    }
    if (rb.buffer != VK_NULL_HANDLE) {
        // A submitted copy may still be writing into the old buffer, so the device must be idle
        // before it is freed.
        VK_CHECK(vkDeviceWaitIdle(mDev.mDevice));
        mRes.DestroyBuffer(rb.buffer, rb.memory);
        rb.mapped = nullptr;
        rb.capacity = 0;
    }
    int chosen = 0;
    bool noReadableMemory = false;
    // Remembers the type picked during allocation, since its coherence flag is needed afterwards,
    // and tells a lack of readable memory apart from other failures.
    const auto choose = [&](uint32_t typeBits) {
        chosen = VkRules::ReadbackMemoryType(mDev.mMemoryProps, typeBits);
        noReadableMemory = chosen < 0;
        return chosen;
    };
    uint8_t* mapped = nullptr;
    if (!VkBuild::Buffer(mDev.mDevice, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, choose, rb.buffer, rb.memory, &mapped)) {
        if (noReadableMemory) {
            // A read-back needs memory the CPU can read; say so instead of allocating from an unusable type.
            VkCheckFailed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vkAllocateMemory (no host-readable memory for read-backs)",
                          __LINE__);
        }
        SPDLOG_ERROR("Vulkan: a read-back buffer of {} bytes could not be made", size);
        return false;
    }
    rb.coherent = (mDev.mMemoryProps.memoryTypes[chosen].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    rb.mapped = mapped;
    rb.capacity = size;
    return true;
}

// Call only after the copy has finished on the GPU. Non-coherent memory must be invalidated first,
// or the CPU could read stale cache contents.
uint8_t* VkFrameRecord::ReadbackData(VkReadbackBuffer& rb) {
    if (!rb.coherent && rb.memory != VK_NULL_HANDLE) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = rb.memory;
        range.offset = 0;
        range.size = VK_WHOLE_SIZE;
        VK_CHECK(vkInvalidateMappedMemoryRanges(mDev.mDevice, 1, &range));
    }
    return rb.mapped;
}

void VkFrameRecord::ReadFramebuffer(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mRes.mFramebuffers.size() || mDev.mDevice == VK_NULL_HANDLE) {
        return;
    }
    const bool bgr = mSwapchainFormat == VK_FORMAT_B8G8R8A8_UNORM;
    if (fb_id == 0) {
        if (mScreenReadbackDataReady) {
            VkFrameSlot& slot = mFrames[mScreenReadbackSlot];
            // The copy was recorded in the frame of this slot, so its fence tells when the pixels
            // have arrived.
            if (slot.fenceInFlight) {
                VK_CHECK(vkWaitForFences(mDev.mDevice, 1, &slot.fence, VK_TRUE, UINT64_MAX));
            }
            const uint8_t* px = ReadbackData(mScreenReadback);
            const size_t pixels = size_t{mScreenReadbackWidth} * mScreenReadbackHeight;
            gPortScreen.bgra.resize(pixels * 4);
            if (bgr) {
                std::memcpy(gPortScreen.bgra.data(), px, pixels * 4);
            } else {
                // The source is RGBA here, so red and blue swap places to give BGRA: bytes 10, 20,
                // 30, 255 become 30, 20, 10, 255.
                for (size_t i = 0; i < pixels; i++) {
                    gPortScreen.bgra[i * 4] = px[i * 4 + 2];
                    gPortScreen.bgra[i * 4 + 1] = px[i * 4 + 1];
                    gPortScreen.bgra[i * 4 + 2] = px[i * 4];
                    gPortScreen.bgra[i * 4 + 3] = px[i * 4 + 3];
                }
            }
            gPortScreen.width = static_cast<int>(mScreenReadbackWidth);
            gPortScreen.height = static_cast<int>(mScreenReadbackHeight);
            VkRules::ConvertToRgba16(px, std::min(size_t{width} * height, pixels), bgr, rgba16_buf);
            mScreenReadbackDataReady = false;
        }
        // Each call also asks for the next picture, so a caller polling the screen gets one from
        // an earlier frame. The first call leaves rgba16_buf untouched. The size is limited to the
        // swapchain so the copy stays inside the image.
        mScreenReadbackRequested = true;
        mScreenReadbackWidth = std::min(mSwapchainExtent.width, width);
        mScreenReadbackHeight = std::min(mSwapchainExtent.height, height);
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[fb_id];
    const TextureDataVK& texture = mRes.mTextures[fb.mTextureId];
    if (!mFrameActive || fb.mCommandBuffer == VK_NULL_HANDLE || texture.image == VK_NULL_HANDLE ||
        !EnsureReadbackBuffer(mReadback, size_t{width} * height * 4)) {
        return;
    }
    // Copies are not allowed inside a render pass.
    mRes.EndPass(fb);
    VkCommandBuffer cmd = fb.mCommandBuffer;
    mRes.FullBarrier(cmd);
    VkBufferImageCopy copy{};
    // Keeps the row pitch at the requested width: with width 320 and a texture 256 wide, row 1
    // still starts at pixel 320.
    copy.bufferRowLength = width;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {std::min(texture.width, width), std::min(texture.height, height), 1};
    vkCmdCopyImageToBuffer(cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, mReadback.buffer, 1, &copy);
    mRes.FullBarrier(cmd);
    SubmitFramebufferAndWait(fb_id);
    VkRules::ConvertToRgba16(ReadbackData(mReadback), size_t{width} * height, bgr, rgba16_buf);
}

// The request is cleared only once a copy is recorded; after an early return it stays pending for
// a later frame.
void VkFrameRecord::RecordScreenReadback(VkCommandBuffer cmd, VkImage screen) {
    if (!mScreenReadbackRequested || mScreenReadbackWidth == 0 || mScreenReadbackHeight == 0 ||
        !EnsureReadbackBuffer(mScreenReadback, size_t{mScreenReadbackWidth} * mScreenReadbackHeight * 4)) {
        return;
    }
    mRes.FullBarrier(cmd);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {mScreenReadbackWidth, mScreenReadbackHeight, 1};
    vkCmdCopyImageToBuffer(cmd, screen, VK_IMAGE_LAYOUT_GENERAL, mScreenReadback.buffer, 1, &copy);
    mScreenReadbackRequested = false;
    mScreenReadbackDataReady = true;
    mScreenReadbackSlot = mFrameSlot;
}

} // namespace Rastra
