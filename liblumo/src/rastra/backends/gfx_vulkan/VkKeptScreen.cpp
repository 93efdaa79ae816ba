/*
 * Keeps a copy of the screen in an image of its own and can put it back later. KeepScreen and
 * PresentKeptScreen only set a request, the later one replacing the earlier, and
 * RecordKeptScreenCopy carries it out and clears both flags. A copy can be shown only while its
 * format and extent equal the swapchain's.
 */
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"

namespace Rastra {

bool VkFrameRecord::KeepScreen() {
    if (!mFrameActive || mSwapchainImages.empty()) {
        return false;
    }
    mKeepRequested = true;
    mPresentKeptRequested = false;
    return true;
}

bool VkFrameRecord::PresentKeptScreen() {
    if (!mFrameActive || !mKeptValid || mKeptFormat != mSwapchainFormat ||
        mKeptExtent.width != mSwapchainExtent.width || mKeptExtent.height != mSwapchainExtent.height) {
        return false;
    }
    mPresentKeptRequested = true;
    mKeepRequested = false;
    return true;
}

// Also withdraws pending requests, so RecordKeptScreenCopy reads its flags into locals before
// calling this.
void VkFrameRecord::DropKeptScreen() {
    if (mKeptImage != VK_NULL_HANDLE) {
        // Frames in flight may still copy from it.
        mFrames[mFrameSlot].garbageImages.emplace_back(mKeptImage, mKeptMemory);
    }
    mKeptImage = VK_NULL_HANDLE;
    mKeptMemory = VK_NULL_HANDLE;
    mKeptExtent = {0, 0};
    mKeptFormat = VK_FORMAT_UNDEFINED;
    mKeptValid = false;
    mKeepRequested = false;
    mPresentKeptRequested = false;
}

void VkFrameRecord::RecordKeptScreenCopy(VkCommandBuffer cmd, VkImage screen) {
    const bool present = mPresentKeptRequested;
    const bool keep = mKeepRequested;
    // Requests last for one call, even when nothing can be copied.
    mPresentKeptRequested = false;
    mKeepRequested = false;
    if (cmd == VK_NULL_HANDLE || screen == VK_NULL_HANDLE || (!present && !keep)) {
        return;
    }
    const uint32_t w = mSwapchainExtent.width;
    const uint32_t h = mSwapchainExtent.height;
    if (present) {
        mRes.FullBarrier(cmd);
        mRes.CopyWholeImage(cmd, mKeptImage, screen, w, h);
        mRes.FullBarrier(cmd);
        return;
    }
    if (mKeptImage == VK_NULL_HANDLE || mKeptFormat != mSwapchainFormat || mKeptExtent.width != w ||
        mKeptExtent.height != h) {
        // The old copy is invalid from here on, so a failed CreateImage leaves PresentKeptScreen
        // returning false.
        DropKeptScreen();
        if (!mRes.CreateImage(w, h, VK_SAMPLE_COUNT_1_BIT, mSwapchainFormat,
                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, mKeptImage,
                              mKeptMemory)) {
            mKeptImage = VK_NULL_HANDLE;
            mKeptMemory = VK_NULL_HANDLE;
            return;
        }
        mKeptExtent = {w, h};
        mKeptFormat = mSwapchainFormat;
        mRes.TransitionToGeneral(cmd, mKeptImage, VK_IMAGE_ASPECT_COLOR_BIT);
    }
    mRes.FullBarrier(cmd);
    mRes.CopyWholeImage(cmd, screen, mKeptImage, w, h);
    mRes.FullBarrier(cmd);
    // Set only after the copy is recorded; PresentKeptScreen relies on it.
    mKeptValid = true;
}

} // namespace Rastra
