#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/utils/Clock.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace Rastra {

namespace {

VkStats sStat;

} // namespace

VkStats& VkStat() {
    return sStat;
}

void GfxRenderingAPIVK::ResetBindState(FramebufferVK& fb) {
    fb.mLastPipeline = VK_NULL_HANDLE;
    fb.mLastDepthBias = 0.0f;
    fb.mLastDepthState = ~0u;
    std::fill(std::begin(fb.mLastBoundViews), std::end(fb.mLastBoundViews), VK_NULL_HANDLE);
    std::fill(std::begin(fb.mLastBoundSamplers), std::end(fb.mLastBoundSamplers), VK_NULL_HANDLE);
}

void GfxRenderingAPIVK::EnsurePassActive(int fbId) {
    FramebufferVK& fb = mFramebuffers[fbId];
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
    ResetBindState(fb);
}

void GfxRenderingAPIVK::EndPass(FramebufferVK& fb) {
    if (fb.mPassActive) {
        vkCmdEndRenderPass(fb.mCommandBuffer);
        fb.mPassActive = false;
    }
}

void GfxRenderingAPIVK::EndFrame() {
    if (!mFrameActive) {
        return;
    }
    std::vector<VkCommandBuffer> submission;
    if (mUploadCmd != VK_NULL_HANDLE) {
        VK_CHECK(vkEndCommandBuffer(mUploadCmd));
        submission.push_back(mUploadCmd);
        mUploadCmd = VK_NULL_HANDLE;
    }
    std::sort(mDrawnFramebuffers.begin(), mDrawnFramebuffers.end());
    for (int id : mDrawnFramebuffers) {
        FramebufferVK& fb = mFramebuffers[id];
        if (id == 0 || fb.mCommandBuffer == VK_NULL_HANDLE) {
            continue;
        }
        EndPass(fb);
        VK_CHECK(vkEndCommandBuffer(fb.mCommandBuffer));
        submission.push_back(fb.mCommandBuffer);
    }
    EnsurePassActive(0);
    FramebufferVK& screen = mFramebuffers[0];
    EndPass(screen);
    VkCommandBuffer cmd = screen.mCommandBuffer;
    const VkImage image = mSwapchainImages[mSwapchainImageIndex];
    RecordKeptScreenCopy(cmd, image);

    if (mScreenReadbackRequested && !mReplayFrame && mScreenReadbackWidth != 0 && mScreenReadbackHeight != 0 &&
        EnsureReadbackBuffer(mScreenReadback, size_t{mScreenReadbackWidth} * mScreenReadbackHeight * 4)) {
        FullBarrier(cmd);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {mScreenReadbackWidth, mScreenReadbackHeight, 1};
        vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_GENERAL, mScreenReadback.buffer, 1, &copy);
        mScreenReadbackRequested = false;
        mScreenReadbackDataReady = true;
        mScreenReadbackSlot = mFrameSlot;
    }

    VkImageMemoryBarrier toPresent{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    toPresent.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    toPresent.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
    toPresent.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    toPresent.srcQueueFamilyIndex = toPresent.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toPresent.image = image;
    toPresent.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &toPresent);
    VK_CHECK(vkEndCommandBuffer(cmd));
    submission.push_back(cmd);

    FrameSlot& slot = mFrames[mFrameSlot];
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &slot.imageAvailable;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = static_cast<uint32_t>(submission.size());
    submit.pCommandBuffers = submission.data();
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &slot.renderFinished;
    VK_CHECK(vkQueueSubmit(mQueue, 1, &submit, slot.fence));
    slot.fenceInFlight = true;

    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &slot.renderFinished;
    present.swapchainCount = 1;
    present.pSwapchains = &mSwapchain;
    present.pImageIndices = &mSwapchainImageIndex;
    const VkResult presented = vkQueuePresentKHR(mQueue, &present);
    EndIfLost(presented, "vkQueuePresentKHR", __LINE__);
    if (presented == VK_SUBOPTIMAL_KHR || presented == VK_ERROR_OUT_OF_DATE_KHR) {
        mSwapchainNeedsRecreate = true;
    } else if (presented != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: vkQueuePresentKHR failed ({})", static_cast<int>(presented));
    }

    for (FramebufferVK& fb : mFramebuffers) {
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
    mFrameSlot = (mFrameSlot + 1) % VK_FRAMES_IN_FLIGHT;

    if (mPipelineCacheDirty && Lumo::NowMs() - mPipelineCacheSavedMs.load() > 5000.0) {
        int running = 0;
        {
            std::lock_guard lock(mPrebuildMutex);
            running = mPrebuildRunning;
        }
        if (running == 0) {
            SavePipelineCache(false);
        }
    }
    if (VulkanEnv::Stats() && ++mStatFrames >= 60) {
        FlushPrintStats();
    }
}

void GfxRenderingAPIVK::FlushPrintStats() {
    const VkStats& s = sStat;
    std::fprintf(stderr,
                 "[vkstats] 60 frames: %d programs (%d prebuilt) %.0f ms, %d pipelines %.0f ms, %d sync submits %.0f "
                 "ms, fence waits %.0f ms, acquire %.0f ms, %d command buffers (%d new; pools hold %zu + %zu)\n",
                 s.programs, s.prebuiltPrograms, s.programMs, s.pipelines, s.pipelineMs, s.syncSubmits, s.syncMs,
                 s.fenceMs, s.acquireMs, s.commandBuffers, s.commandBuffersAllocated, mFrames[0].commandBuffers.size(),
                 mFrames[VK_FRAMES_IN_FLIGHT - 1].commandBuffers.size());
    sStat = VkStats{};
    mStatFrames = 0;
}

void GfxRenderingAPIVK::RenderDrawData(ImDrawData* drawData) {
    if (!mFrameActive) {
        return;
    }
    EnsurePassActive(0);
    FramebufferVK& screen = mFramebuffers[0];
    if (!screen.mPassActive) {
        return;
    }
    mGui.RenderDrawData(drawData, screen.mCommandBuffer, mFrameSlot);
    screen.mLastPipeline = VK_NULL_HANDLE;
    screen.mLastDepthState = ~0u;
    std::fill(std::begin(screen.mLastBoundViews), std::end(screen.mLastBoundViews), VK_NULL_HANDLE);
    std::fill(std::begin(screen.mLastBoundSamplers), std::end(screen.mLastBoundSamplers), VK_NULL_HANDLE);
    vkCmdSetDepthBias(screen.mCommandBuffer, 0.0f, 0.0f, screen.mLastDepthBias);
    vkCmdSetViewport(screen.mCommandBuffer, 0, 1, &screen.mViewport);
    vkCmdSetScissor(screen.mCommandBuffer, 0, 1, &screen.mScissor);
}

void GfxRenderingAPIVK::ShutdownImGui() {
    if (!mImGuiInitialized) {
        return;
    }
    VK_CHECK(vkDeviceWaitIdle(mDevice));
    mGui.Shutdown();
    mImGuiInitialized = false;
}

void GfxRenderingAPIVK::CollectGarbage(FrameSlot& slot) {
    // Views before the images they look at.
    for (VkImageView view : slot.garbageViews) {
        vkDestroyImageView(mDevice, view, nullptr);
    }
    for (auto& [image, memory] : slot.garbageImages) {
        vkDestroyImage(mDevice, image, nullptr);
        vkFreeMemory(mDevice, memory, nullptr);
    }
    for (VkBuffer buffer : slot.garbageBuffers) {
        vkDestroyBuffer(mDevice, buffer, nullptr);
    }
    for (VkDeviceMemory memory : slot.garbageMemory) {
        vkFreeMemory(mDevice, memory, nullptr);
    }
    for (VkPipeline pipeline : slot.garbagePipelines) {
        vkDestroyPipeline(mDevice, pipeline, nullptr);
    }
    for (VkShaderModule module : slot.garbageModules) {
        vkDestroyShaderModule(mDevice, module, nullptr);
    }
    for (VkDescriptorSet set : slot.garbageGuiSets) {
        mGui.RemoveTexture(set);
    }
    slot.garbageImages.clear();
    slot.garbageViews.clear();
    slot.garbageBuffers.clear();
    slot.garbageMemory.clear();
    slot.garbagePipelines.clear();
    slot.garbageModules.clear();
    slot.garbageGuiSets.clear();
}

} // namespace Rastra
