#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <optional>
#include <thread>

namespace Rastra {

namespace {
std::optional<std::thread::id> sVkRenderThread; // guarded by VulkanRecord().renderThreadLock
} // namespace

VulkanState& VulkanRecord() {
    static VulkanState sState;
    return sState;
}

void SetVkRenderThread() {
    std::lock_guard lock(VulkanRecord().renderThreadLock);
    sVkRenderThread = std::this_thread::get_id();
}

bool OnVkRenderThread() {
    std::lock_guard lock(VulkanRecord().renderThreadLock);
    return sVkRenderThread.has_value() && *sVkRenderThread == std::this_thread::get_id();
}

void Vulkan::Reset() {
    VulkanState& state = VulkanRecord();
    {
        std::lock_guard lock(state.renderThreadLock);
        sVkRenderThread.reset();
    }
    state.commandBufferAcquisitions = 0;
    state.swapchainCreations = 0;
    state.customShaderWarned = false;
    VkStat() = VkStats{};
    ClearFreshColorVK();
    sSpirvCacheHits = 0;
    sSpirvCompiles = 0;
    sVKResourceManager.reset();
}

} // namespace Rastra
