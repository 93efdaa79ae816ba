/*
 * Opens framebuffers for drawing, then ends, submits and presents what was recorded.
 * EnsurePassActive gives a framebuffer its command buffer and render pass on first use. From there
 * the commands leave in one of two ways: SubmitFramebufferAndWait sends a single framebuffer at
 * once and blocks, while EndDrawnCommandBuffers and then SubmitAndPresent send the rest of the
 * frame in one batch. Both ways put pending uploads first, so that draws see the data they need,
 * and both clear the framebuffer's recording state so that its next use starts afresh.
 */
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/utils/Clock.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Rastra {

VkStats& VkStat() {
    return gVulkan.stats;
}

// Does nothing when the pass is already open. If no command buffer can be had, or the framebuffer
// or render pass handle is null, it returns with mPassActive still false, so callers must check
// that flag before they draw.
void VkFrameRecord::EnsurePassActive(int fbId) {
    FramebufferVK& fb = mRes.mFramebuffers[fbId];
    if (fb.mPassActive) {
        return;
    }
    if (fb.mCommandBuffer == VK_NULL_HANDLE) {
        fb.mCommandBuffer = AcquireCommandBuffer();
        if (fb.mCommandBuffer == VK_NULL_HANDLE) {
            return;
        }
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        VK_CHECK(vkBeginCommandBuffer(fb.mCommandBuffer, &begin));
        if (fbId == 0 && mSwapchainImageIndex < mSwapchainImages.size()) {
            const bool used = mSwapchainImageUsed[mSwapchainImageIndex];
            VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
            barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
            // The first use of an image starts from the undefined layout, which lets its contents
            // be lost; afterwards it is taken to be in the layout SubmitAndPresent leaves behind.
            barrier.oldLayout = used ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_UNDEFINED;
            barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
            barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
            barrier.image = mSwapchainImages[mSwapchainImageIndex];
            barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
            vkCmdPipelineBarrier(fb.mCommandBuffer, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                                 VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1, &barrier);
            mSwapchainImageUsed[mSwapchainImageIndex] = true;
        }
    }
    if (fb.mFramebuffer == VK_NULL_HANDLE || fb.mRenderPass == VK_NULL_HANDLE) {
        return;
    }
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = fb.mRenderPass;
    begin.framebuffer = fb.mFramebuffer;
    begin.renderArea = {{0, 0}, {fb.mWidth, fb.mHeight}};
    vkCmdBeginRenderPass(fb.mCommandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
    fb.mPassActive = true;
    // Zero width and height mean that no viewport was set yet. The default starts at the bottom
    // with a negative height, which flips Y: for 320 by 240 it has y 240 and height -240.
    if (fb.mViewport.width == 0.0f && fb.mViewport.height == 0.0f) {
        fb.mViewport = {
            0.0f, static_cast<float>(fb.mHeight), static_cast<float>(fb.mWidth), -static_cast<float>(fb.mHeight), 0.0f,
            1.0f};
    }
    if (fb.mScissor.extent.width == 0 && fb.mScissor.extent.height == 0) {
        fb.mScissor = {{0, 0}, {fb.mWidth, fb.mHeight}};
    }
    vkCmdSetViewport(fb.mCommandBuffer, 0, 1, &fb.mViewport);
    vkCmdSetScissor(fb.mCommandBuffer, 0, 1, &fb.mScissor);
    vkCmdSetDepthBias(fb.mCommandBuffer, 0.0f, 0.0f, 0.0f);
    mRes.ResetBindState(fb);
}

void VkFrameRecord::FlushPrintStats() {
    const VkStats& s = gVulkan.stats;
    // The text says 60 frames, so it has to match the threshold in EndFrame. The two pool figures
    // are those of the first and the last slot.
    std::fprintf(stderr,
                 "[vkstats] 60 frames: %d programs (%d prebuilt) %.0f ms, %d pipelines %.0f ms, %d sync submits %.0f "
                 "ms, fence waits %.0f ms, acquire %.0f ms, %d command buffers (%d new; pools hold %zu + %zu)\n",
                 s.programs, s.prebuiltPrograms, s.programMs, s.pipelines, s.pipelineMs, s.syncSubmits, s.syncMs,
                 s.fenceMs, s.acquireMs, s.commandBuffers, s.commandBuffersAllocated, mFrames[0].commandBuffers.size(),
                 mFrames[VK_FRAMES_IN_FLIGHT - 1].commandBuffers.size());
    gVulkan.stats = VkStats{};
    mStatFrames = 0;
}

// The framebuffer's command buffer must be recording. Afterwards its work is complete on the GPU
// and it has no command buffer; the next EnsurePassActive takes another one from the same slot.
void VkFrameRecord::SubmitFramebufferAndWait(int fbId) {
    const auto start = Lumo::MonotonicClock::now();
    FramebufferVK& fb = mRes.mFramebuffers[fbId];
    mRes.EndPass(fb);
    VK_CHECK(vkEndCommandBuffer(fb.mCommandBuffer));
    VkCommandBuffer buffers[2];
    uint32_t count = 0;
    if (mUploadCmd != VK_NULL_HANDLE) {
        VK_CHECK(vkEndCommandBuffer(mUploadCmd));
        buffers[count++] = mUploadCmd;
        // Nothing else is staged before the wait below ends, and by then the uploads have been
        // read, so the ring can start again at 0.
        mStagingOffset = 0;
        mUploadCmd = VK_NULL_HANDLE;
    }
    buffers[count++] = fb.mCommandBuffer;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = count;
    submit.pCommandBuffers = buffers;
    // Uses a fence of its own, because the slot's fence belongs to the submission at the end of
    // the frame.
    VK_CHECK(vkQueueSubmit(mDev.mQueue, 1, &submit, mReadbackFence));
    VK_CHECK(vkWaitForFences(mDev.mDevice, 1, &mReadbackFence, VK_TRUE, UINT64_MAX));
    VK_CHECK(vkResetFences(mDev.mDevice, 1, &mReadbackFence));
    VkStat().syncSubmits++;
    VkStat().syncMs += std::chrono::duration<double, std::milli>(Lumo::MonotonicClock::now() - start).count();
    fb.mCommandBuffer = VK_NULL_HANDLE;
    fb.mPassActive = false;
    // If the id stayed and was listed again by later drawing, EndDrawnCommandBuffers would end the
    // same command buffer twice.
    mDrawnFramebuffers.erase(std::remove(mDrawnFramebuffers.begin(), mDrawnFramebuffers.end(), fbId),
                             mDrawnFramebuffers.end());
}

std::vector<VkCommandBuffer> VkFrameRecord::EndDrawnCommandBuffers() {
    std::vector<VkCommandBuffer> submission;
    if (mUploadCmd != VK_NULL_HANDLE) {
        VK_CHECK(vkEndCommandBuffer(mUploadCmd));
        submission.push_back(mUploadCmd);
        mUploadCmd = VK_NULL_HANDLE;
    }
    // Submission follows ascending ids, not the order of drawing: 3, 0, 1 gives 1, 3. Id 0 is the
    // screen, which SubmitAndPresent appends last. Ids with no open command buffer are skipped.
    std::sort(mDrawnFramebuffers.begin(), mDrawnFramebuffers.end());
    for (int id : mDrawnFramebuffers) {
        FramebufferVK& fb = mRes.mFramebuffers[id];
        if (id == 0 || fb.mCommandBuffer == VK_NULL_HANDLE) {
            continue;
        }
        VkResourceRecord::EndPass(fb);
        VK_CHECK(vkEndCommandBuffer(fb.mCommandBuffer));
        submission.push_back(fb.mCommandBuffer);
    }
    return submission;
}

void VkFrameRecord::SubmitAndPresent(VkCommandBuffer screenCmd, VkImage screen,
                                     std::vector<VkCommandBuffer>& submission) {
    VkImageMemoryBarrier toPresent{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    toPresent.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    toPresent.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
    toPresent.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    toPresent.srcQueueFamilyIndex = toPresent.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toPresent.image = screen;
    toPresent.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(screenCmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &toPresent);
    VK_CHECK(vkEndCommandBuffer(screenCmd));
    submission.push_back(screenCmd);

    VkFrameSlot& slot = mFrames[mFrameSlot];
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &slot.imageAvailable;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = static_cast<uint32_t>(submission.size());
    submit.pCommandBuffers = submission.data();
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &slot.renderFinished;
    // RecycleSlot waits on this fence before it reuses the slot, but only if fenceInFlight is set.
    VK_CHECK(vkQueueSubmit(mDev.mQueue, 1, &submit, slot.fence));
    slot.fenceInFlight = true;

    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &slot.renderFinished;
    present.swapchainCount = 1;
    present.pSwapchains = &mSwapchain;
    present.pImageIndices = &mSwapchainImageIndex;
    const VkResult presented = vkQueuePresentKHR(mDev.mQueue, &present);
    EndIfLost(presented, "vkQueuePresentKHR", __LINE__);
    if (presented == VK_SUBOPTIMAL_KHR || presented == VK_ERROR_OUT_OF_DATE_KHR) {
        mSwapchainNeedsRecreate = true;
    } else if (presented != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: vkQueuePresentKHR failed ({})", static_cast<int>(presented));
    }

    // The command buffers belong to the slot and are reused once it is recycled, so no framebuffer
    // may keep one. The empty viewport and scissor make EnsurePassActive choose full-size ones
    // next time.
    for (FramebufferVK& fb : mRes.mFramebuffers) {
        fb.mCommandBuffer = VK_NULL_HANDLE;
        fb.mPassActive = false;
        fb.mLastPipeline = VK_NULL_HANDLE;
        fb.mLastDepthBias = 0.0f;
        fb.mLastDepthState = ~0u;
        fb.mViewport = VkViewport{};
        fb.mScissor = VkRect2D{};
    }
    mDrawnFramebuffers.clear();
    mFrameActive = false;
    // With three slots the index runs 0, 1, 2, 0.
    mFrameSlot = (mFrameSlot + 1) % VK_FRAMES_IN_FLIGHT;
}

} // namespace Rastra
