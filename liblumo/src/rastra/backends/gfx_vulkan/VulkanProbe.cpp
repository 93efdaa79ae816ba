/*
 * Decides whether the Vulkan renderer can be offered by creating a short-lived instance and
 * counting its physical devices. The environment switch comes first, then SDL's video subsystem
 * and its Vulkan loader, through which the function pointers are fetched. A text records how far
 * the check got, and the self-test prints it with the answer.
 */
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Rastra {

bool Vulkan_LoadLibrary() {
    return SDL_Vulkan_LoadLibrary(nullptr) == 0;
}

bool Vulkan_IsSupported() {
    if (VulkanEnv::NoVulkan()) {
        return false;
    }
    // SDL loads a Vulkan library only once its video subsystem is running.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    std::string detail;
    bool answer = false;
    if (!Vulkan_LoadLibrary()) {
        detail = std::string("no Vulkan library: ") + SDL_GetError();
    } else {
        // Each stage stores its failure text before it is tried, so leaving early keeps the right
        // reason.
        detail = "no vkCreateInstance";
        auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
        // With a null instance the loader hands out only global functions such as these two; the
        // others need the instance created below.
        auto createInstance =
            getProc != nullptr ? reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance")) : nullptr;
        auto enumerateExtensions = getProc != nullptr ? reinterpret_cast<PFN_vkEnumerateInstanceExtensionProperties>(
                                                            getProc(nullptr, "vkEnumerateInstanceExtensionProperties"))
                                                      : nullptr;
        if (createInstance != nullptr && enumerateExtensions != nullptr) {
            uint32_t count = 0;
            // The first call asks for the count, the second fills the array.
            enumerateExtensions(nullptr, &count, nullptr);
            std::vector<VkExtensionProperties> extensions(count);
            enumerateExtensions(nullptr, &count, extensions.data());
            // The second call may write fewer entries than the first announced; this drops the
            // unused tail.
            extensions.resize(count);
            std::vector<const char*> enabled;
            VkInstanceCreateFlags flags = 0;
            for (const VkExtensionProperties& e : extensions) {
                // The loader hides portability drivers unless the extension and the flag are both
                // given, and the flag is not valid without the extension.
                if (std::strcmp(e.extensionName, "VK_KHR_portability_enumeration") == 0) {
                    enabled.push_back("VK_KHR_portability_enumeration");
                    flags |= 0x00000001; // VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR
                }
            }
            VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
            app.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
            VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
            info.flags = flags;
            info.pApplicationInfo = &app;
            info.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
            info.ppEnabledExtensionNames = enabled.data();
            VkInstance instance = VK_NULL_HANDLE;
            const VkResult result = createInstance(&info, nullptr, &instance);
            detail = "vkCreateInstance failed (" + std::to_string(static_cast<int>(result)) + ")";
            if (result == VK_SUCCESS && instance != VK_NULL_HANDLE) {
                auto enumerateDevices =
                    reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getProc(instance, "vkEnumeratePhysicalDevices"));
                auto destroyInstance = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance"));
                uint32_t devices = 0;
                // A count that cannot be fetched stays 0, which makes the answer false.
                if (enumerateDevices != nullptr) {
                    enumerateDevices(instance, &devices, nullptr);
                }
                detail = std::to_string(devices) + " devices";
                if (destroyInstance != nullptr) {
                    destroyInstance(instance, nullptr);
                }
                answer = devices != 0;
            }
        }
        // Balances the successful load. It comes after the instance is destroyed, because the
        // function pointers lead into the library.
        SDL_Vulkan_UnloadLibrary();
    }
    if (!answer) {
        SPDLOG_INFO("Vulkan: no driver with a device, the Vulkan renderer is not offered");
    }
    if (VulkanEnv::SelfTest()) {
        std::fprintf(stderr, "[vulkan] driver check: %s (%s)\n", answer ? "available" : "not available",
                     detail.c_str());
    }
    return answer;
}

} // namespace Rastra
