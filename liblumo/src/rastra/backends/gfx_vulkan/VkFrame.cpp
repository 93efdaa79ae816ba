/*
 * Drives one frame of the Vulkan backend, mostly by forwarding to the frame record. NewFrame
 * recycles the current slot, brings the swapchain up to date, acquires an image and points
 * framebuffer 0 at it; only then does it set mFrameActive. EndFrame and the gui drawing return at
 * once while that flag is false, so a skipped acquire skips the submission as well. EndFrame
 * gathers the offscreen command buffers, finishes the screen's and hands both to SubmitAndPresent,
 * which clears the flag. Depth reads cut into a running frame: they submit the framebuffer's
 * commands early and wait for them.
 */
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/Clock.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Rastra {

void GfxRenderingAPIVK::CreateSwapchain(uint32_t width, uint32_t height) {
    if (mFrame.CreateSwapchain(width, height)) {
        OnColorFormatChanged();
    }
}

void GfxRenderingAPIVK::NewFrame() {
    mGui.NewFrame();
    if (mDev.mDevice == VK_NULL_HANDLE) {
        return;
    }
    using Clock = Lumo::MonotonicClock;
    // Comes before the early returns below. The slot index advances only in SubmitAndPresent, so a
    // skipped frame recycles the same slot again, without a wait because fenceInFlight is already
    // false.
    mFrame.RecycleSlot(mGui);
    FrameSlot& slot = mFrame.Current();

    const bool vsync = mConsoleVariable ? mConsoleVariable->Get(kCVarVsyncEnabled) != 0 : true;
    if (vsync != mFrame.mVsync) {
        mFrame.mVsync = vsync;
        mFrame.mSwapchainNeedsRecreate = true;
    }
    int width = 0;
    int height = 0;
    SDL_Vulkan_GetDrawableSize(mDev.mWindow, &width, &height);
    const bool minimised = mDev.mWindow != nullptr && (SDL_GetWindowFlags(mDev.mWindow) & SDL_WINDOW_MINIMIZED) != 0;
    if (width < 1 || height < 1 || minimised) {
        mFrame.mSwapchainNeedsRecreate = true;
        return;
    }
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    if (mFrame.mSwapchainNeedsRecreate || w != mFrame.mSwapchainExtent.width || h != mFrame.mSwapchainExtent.height) {
        if (mFrame.SurfaceHasNoArea()) {
            mFrame.mSwapchainNeedsRecreate = true;
            return;
        }
        CreateSwapchain(w, h);
    }
    const auto start = Clock::now();
    VkResult result = mFrame.AcquireImage(slot);
    VkStat().acquireMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Out of date means that no image was acquired, so the swapchain is rebuilt and the acquire
    // tried once more. acquireMs counts only the first attempt.
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        if (mFrame.SurfaceHasNoArea()) {
            mFrame.mSwapchainNeedsRecreate = true;
            return;
        }
        CreateSwapchain(w, h);
        result = mFrame.AcquireImage(slot);
    }
    mFrame.EndIfLost(result, "vkAcquireNextImageKHR", __LINE__);
    // Suboptimal still delivers an image and signals the semaphore, so this frame goes on and the
    // rebuild waits for the next NewFrame.
    if (result == VK_SUBOPTIMAL_KHR) {
        mFrame.mSwapchainNeedsRecreate = true;
    } else if (result != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: vkAcquireNextImageKHR failed ({})", static_cast<int>(result));
        return;
    }
    // Framebuffer 0 stands for whichever swapchain image was acquired, so its handles and size are
    // replaced with every acquire.
    if (!mRes.mFramebuffers.empty()) {
        FramebufferVK& screen = mRes.mFramebuffers[0];
        TextureDataVK& texture = mRes.mTextures[screen.mTextureId];
        texture.image = mFrame.mSwapchainImages[mFrame.mSwapchainImageIndex];
        texture.view = mFrame.mSwapchainViews[mFrame.mSwapchainImageIndex];
        texture.width = mFrame.mSwapchainExtent.width;
        texture.height = mFrame.mSwapchainExtent.height;
        screen.mFramebuffer = mFrame.mSwapchainFramebuffers[mFrame.mSwapchainImageIndex];
    }
    mFrame.mFrameActive = true;
}

void GfxRenderingAPIVK::StartFrame() {
    mFrame.mFrameCount = VkRules::NextFrameCount(mFrame.mFrameCount);
}

void GfxRenderingAPIVK::FinishRender() {}

void GfxRenderingAPIVK::OnResize() {
    mFrame.mSwapchainNeedsRecreate = true;
}

void GfxRenderingAPIVK::EndFrame() {
    if (!mFrame.mFrameActive) {
        return;
    }
    std::vector<VkCommandBuffer> submission = mFrame.EndDrawnCommandBuffers();
    // Needed even when nothing was drawn to the screen: opening its command buffer also records
    // the move of the image to the general layout, which SubmitAndPresent takes as the old layout.
    mFrame.EnsurePassActive(0);
    FramebufferVK& screen = mRes.mFramebuffers[0];
    VkResourceRecord::EndPass(screen);
    VkCommandBuffer cmd = screen.mCommandBuffer;
    const VkImage image = mFrame.mSwapchainImages[mFrame.mSwapchainImageIndex];
    mFrame.RecordKeptScreenCopy(cmd, image);
    if (!mReplayFrame) {
        mFrame.RecordScreenReadback(cmd, image);
    }
    mFrame.SubmitAndPresent(cmd, image, submission);

    if (mPipes.mPipelineCacheDirty && Lumo::NowMs() - mPipes.mPipelineCacheSavedMs.load() > 5000.0 &&
        mPipes.PrebuildRunning() == 0) {
        mPipes.SavePipelineCache(false);
    }
    if (VulkanEnv::Stats() && ++mFrame.mStatFrames >= 60) {
        mFrame.FlushPrintStats();
    }
}

void GfxRenderingAPIVK::RenderDrawData(ImDrawData* drawData) {
    if (!mFrame.mFrameActive) {
        return;
    }
    mFrame.EnsurePassActive(0);
    FramebufferVK& screen = mRes.mFramebuffers[0];
    if (!screen.mPassActive) {
        return;
    }
    mGui.RenderDrawData(drawData, screen.mCommandBuffer, mFrame.mFrameSlot);
    // The gui recorded its own state into the same command buffer. The remembered bindings no
    // longer hold, so they are forgotten, and the dynamic state is put back from the framebuffer's
    // own values.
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
    // Submitted frames may still use the gui's buffers and descriptors, so the device must be idle
    // before they go.
    VK_CHECK(vkDeviceWaitIdle(mDev.mDevice));
    mGui.Shutdown();
    mImGuiInitialized = false;
}

void GfxRenderingAPIVK::ReadFramebufferToCPU(int fb_id, uint32_t width, uint32_t height, uint16_t* rgba16_buf) {
    mFrame.ReadFramebuffer(fb_id, width, height, rgba16_buf);
}

// Copies one depth texel per coordinate into the read-back buffer, submits and waits. An invalid
// id, no coordinates, no active frame or no read-back buffer gives an empty map, whereas a
// framebuffer without a depth image or an open command buffer gives 0 for each coordinate.
PixelDepthMap GfxRenderingAPIVK::GetPixelDepth(int fb_id, const std::set<std::pair<float, float>>& coordinates) {
    PixelDepthMap result;
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mRes.mFramebuffers.size() || coordinates.empty() ||
        !mFrame.mFrameActive) {
        return result;
    }
    FramebufferVK& fb = mRes.mFramebuffers[fb_id];
    if (fb.mDepthImage == VK_NULL_HANDLE || fb.mCommandBuffer == VK_NULL_HANDLE) {
        for (const auto& c : coordinates) {
            result[c] = 0;
        }
        return result;
    }
    if (!mFrame.EnsureReadbackBuffer(mFrame.mReadback, 4 * coordinates.size())) {
        return result;
    }
    const bool wasActive = fb.mPassActive;
    mRes.EndPass(fb);
    VkCommandBuffer cmd = fb.mCommandBuffer;
    mRes.FullBarrier(cmd);
    VkDescriptorSet resolveSet = VK_NULL_HANDLE;
    if (fb.mMsaaLevel > 1 && fb.mMsaaDepthImage != VK_NULL_HANDLE) {
        // The pass writes the multisampled depth: bring it into the single-sample image the copy reads.
        resolveSet = mPipes.ResolveDepth(cmd, fb);
        mRes.FullBarrier(cmd);
    }
    std::vector<VkBufferImageCopy> regions;
    regions.reserve(coordinates.size());
    for (const auto& c : coordinates) {
        const VkOffset2D pixel = VkRules::DepthReadPixel(c.first, c.second, fb.mWidth, fb.mHeight);
        VkBufferImageCopy region{};
        // Each depth takes 4 bytes, so the third coordinate lands at offset 8. The set's sorted
        // order is the same in the loop that reads the results back.
        region.bufferOffset = 4 * regions.size();
        region.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        region.imageOffset = {pixel.x, pixel.y, 0};
        region.imageExtent = {1, 1, 1};
        regions.push_back(region);
    }
    vkCmdCopyImageToBuffer(cmd, fb.mDepthImage, VK_IMAGE_LAYOUT_GENERAL, mFrame.mReadback.buffer,
                           static_cast<uint32_t>(regions.size()), regions.data());
    mRes.FullBarrier(cmd);
    mFrame.SubmitFramebufferAndWait(fb_id);
    // The recorded resolve uses this set, so it can be released only once the GPU has finished.
    mPipes.ReleaseHelperSet(resolveSet);
    const uint8_t* data = mFrame.ReadbackData(mFrame.mReadback);
    size_t i = 0;
    for (const auto& c : coordinates) {
        float depth = 0.0f;
        std::memcpy(&depth, data + 4 * i++, sizeof(depth));
        // A depth of 0.5 becomes 32766 and 1.0 becomes 65532; fractions are cut off.
        result[c] = static_cast<uint16_t>(depth * 65532.0f);
    }
    // SubmitFramebufferAndWait took the command buffer away, so drawing has to be started again on
    // a new one.
    if (wasActive) {
        StartDrawToFramebuffer(fb_id, 0.0f);
    }
    return result;
}

bool GfxRenderingAPIVK::KeepScreen() {
    return mFrame.KeepScreen();
}

bool GfxRenderingAPIVK::PresentKeptScreen(uint32_t, uint32_t) {
    return mFrame.PresentKeptScreen();
}

void GfxRenderingAPIVK::DropKeptScreen() {
    mFrame.DropKeptScreen();
}

} // namespace Rastra
