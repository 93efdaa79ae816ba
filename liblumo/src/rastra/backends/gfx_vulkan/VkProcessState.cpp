/*
 * Holds the Vulkan backend's process-wide state, remembers which thread renders and returns the
 * state and its counters to their starting values. The thread id lives in gVulkan, but its lock
 * lives in the separate record.
 */
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"

#include "lumo/resource/ResourceManager.h"
#include "lumo/utils/StateRecords.h"

#include <optional>
#include <thread>

namespace Rastra {

VulkanBackendState gVulkan;
[[maybe_unused]] const bool kVulkanRegistered = Lumo::StateRecords::Register("Vulkan backend", gVulkan);

VulkanState& VulkanRecord() {
    static VulkanState sState;
    return sState;
}

void SetVkRenderThread() {
    std::lock_guard lock(VulkanRecord().renderThreadLock);
    gVulkan.renderThread = std::this_thread::get_id();
}

// False on every thread until SetVkRenderThread has run, and again after a reset.
bool OnVkRenderThread() {
    std::lock_guard lock(VulkanRecord().renderThreadLock);
    return gVulkan.renderThread.has_value() && *gVulkan.renderThread == std::this_thread::get_id();
}

void Vulkan::Reset() {
    VulkanState& state = VulkanRecord();
    {
        std::lock_guard lock(state.renderThreadLock);
        // Also forgets the render thread; the held mutex is outside gVulkan and is not
        // overwritten.
        gVulkan = {};
    }
    state.commandBufferAcquisitions = 0;
    state.swapchainCreations = 0;
    state.customShaderWarned = false;
    sSpirvCacheHits = 0;
    sSpirvCompiles = 0;
}

} // namespace Rastra
