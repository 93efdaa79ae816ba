#pragma once

// The Vulkan device the backend draws with: instance, window surface, physical and logical device, queue, and what
// the device offers.

#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstdint>

struct SDL_Window;

namespace Rastra {

class VkDeviceRecord {
public:
    // Loads the entry points through SDL and makes the instance, the window's surface and the device, in that order.
    // False (logged) when one of them cannot be made; what was made is released by Destroy.
    bool Create(SDL_Window* window);
    // The device, then the surface and the instance. Everything made on the device must be gone first.
    void Destroy();

    // The highest sample count of at most `level` that colour framebuffers support.
    uint32_t ClampMsaa(uint32_t level) const;

    SDL_Window* mWindow = nullptr;
    VkInstance mInstance = VK_NULL_HANDLE;
    VkSurfaceKHR mSurface = VK_NULL_HANDLE;
    VkPhysicalDevice mPhysicalDevice = VK_NULL_HANDLE;
    VkDevice mDevice = VK_NULL_HANDLE;
    uint32_t mQueueFamily = 0;
    VkQueue mQueue = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties mDeviceProps{};
    VkPhysicalDeviceMemoryProperties mMemoryProps{};
    bool mHasMirrorClampToEdge = false;
    bool mHasDepthClamp = false;
    bool mHasDualSrcBlend = false;
    bool mDynamicDepth = false;
    bool mHasCreationFeedback = false;

private:
    bool CreateInstance(SDL_Window* window);
    bool PickPhysicalDevice();
    bool CreateLogicalDevice();
};

} // namespace Rastra
