#pragma once

// Every file of the backend sees Vulkan through volk, with the prototypes off (VK_NO_PROTOTYPES comes from the
// build for the whole library).
#include <volk.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace Lumo {
class ResourceManager;
} // namespace Lumo

namespace Rastra {

// A Vulkan failure the program cannot go on from; main stores OpenGL for the next launch and ends the run.
class VulkanFatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~VulkanFatalError() override;
};

// A failure of the surface or the swapchain.
class VulkanSwapchainError : public VulkanFatalError {
public:
    using VulkanFatalError::VulkanFatalError;
    ~VulkanSwapchainError() override;
};

// Logs a failed call; the four fatal results throw VulkanFatalError, but only on the render thread.
void VkCheckFailed(VkResult res, const char* expr, int line);
// Any result but VK_SUCCESS of a surface or swapchain call is logged and thrown as VulkanSwapchainError.
void CheckSwapchainResult(VkResult result, const char* operation);

// The render thread: the thread that ran Init. Checked calls throw only there.
void SetVkRenderThread();
bool OnVkRenderThread();

// The lock and counters of the backend that other threads share: atomics and a mutex, so kept beside its record
// (VkProcessState.cpp).
struct VulkanState {
    std::mutex renderThreadLock; // guards the render thread's id
    // Fault injection (PORT_DEBUG_VK_OOM, PORT_VK_FAIL_SWAPCHAIN_AT) counts over the process.
    std::atomic<long> commandBufferAcquisitions{0};
    std::atomic<long> swapchainCreations{0};
    // Custom shaders are drawn with the default one; said once.
    std::atomic<bool> customShaderWarned{false};
};
VulkanState& VulkanRecord();

// Statistics printed every 60 frames with PORT_VK_STATS.
struct VkStats {
    int programs = 0;
    int prebuiltPrograms = 0;
    int pipelines = 0;
    int syncSubmits = 0;
    int commandBuffers = 0;
    int commandBuffersAllocated = 0;
    double programMs = 0;
    double pipelineMs = 0;
    double syncMs = 0;
    double fenceMs = 0;
    double acquireMs = 0;
    bool operator==(const VkStats&) const = default;
};

// The statistics of this process's backend (VkFrameEnd.cpp).
VkStats& VkStat();

struct VulkanBackendState {
    // The render thread's id; guarded by VulkanRecord().renderThreadLock.
    std::optional<std::thread::id> renderThread;
    VkStats stats;
    // Render targets whose colour storage was just allocated and holds no picture yet (VkFramebuffers.cpp).
    std::set<int> freshColorFbs;
    // The resource manager the shader templates and the warm-up list are loaded from (VkDevice.cpp).
    std::shared_ptr<Lumo::ResourceManager> templateSource;
    bool operator==(const VulkanBackendState&) const = default;
};
extern VulkanBackendState gVulkan;

namespace Vulkan {
// The backend's process-wide state back to its program-start value: render thread, statistics, fresh colour images,
// SPIR-V counts, fault-injection counts and template source. No API may be alive.
void Reset();
} // namespace Vulkan

// The user-facing text of a fatal result of a call (exposed for tests).
std::string VkFatalMessage(VkResult res, const char* expr);

} // namespace Rastra

#define VK_CHECK(call)                                                                                                 \
    do {                                                                                                               \
        const VkResult vkCheckResult_ = (call);                                                                        \
        if (vkCheckResult_ != VK_SUCCESS) {                                                                            \
            ::Rastra::VkCheckFailed(vkCheckResult_, #call, __LINE__);                                                  \
        }                                                                                                              \
    } while (false)
