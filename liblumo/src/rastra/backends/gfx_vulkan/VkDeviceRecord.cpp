/*
 * Builds the chain of Vulkan objects from the window to the queue and records what the chosen GPU
 * offers. Create takes the loader's entry point from SDL, then makes the instance and the surface,
 * picks a GPU and creates the logical device, stopping at the first failure. The order is fixed:
 * the presentation check needs the surface, and the instance and device functions can be loaded
 * only once their object exists. The steps pass their results on through members such as
 * mPhysicalDevice, mQueueFamily and mDeviceProps, and Destroy takes the chain apart from its far
 * end.
 */
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Rastra {

namespace {

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
    return std::any_of(list.begin(), list.end(),
                       [name](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

} // namespace

bool VkDeviceRecord::Create(SDL_Window* window) {
    mWindow = window;
    // SDL has its own handle on the Vulkan library; taking the entry point from it makes volk and
    // SDL use the same loader.
    auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
    if (getProc == nullptr) {
        SPDLOG_ERROR("Vulkan: no vkGetInstanceProcAddr: {}", SDL_GetError());
        return false;
    }
    // Only the functions that work without an instance are loaded here. Instance functions have to
    // wait for volkLoadInstance in CreateInstance.
    volkInitializeCustom(getProc);

    if (!CreateInstance(window)) {
        return false;
    }
    if (SDL_Vulkan_CreateSurface(window, mInstance, &mSurface) != SDL_TRUE) {
        SPDLOG_ERROR("Vulkan: SDL_Vulkan_CreateSurface failed: {}", SDL_GetError());
        // Set back to null so that Destroy does not try to release a surface that was never made.
        mSurface = VK_NULL_HANDLE;
        return false;
    }
    // The second call reads the device and queue family chosen by the first, so it runs only if
    // that succeeded.
    return PickPhysicalDevice() && CreateLogicalDevice();
}

// SDL's extensions for the window, portability enumeration when offered, and the validation layer when asked for.
bool VkDeviceRecord::CreateInstance(SDL_Window* window) {
    // The first call, without an array, asks for the count and the second fills the array. The
    // resize afterwards drops spare entries should the second call report fewer. The extension and
    // device lists below are read the same way.
    unsigned sdlCount = 0;
    SDL_Vulkan_GetInstanceExtensions(window, &sdlCount, nullptr);
    std::vector<const char*> extensions(sdlCount);
    SDL_Vulkan_GetInstanceExtensions(window, &sdlCount, extensions.data());
    extensions.resize(sdlCount);
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> offered(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, offered.data());
    offered.resize(count);
    VkInstanceCreateFlags flags = 0;
    // The loader leaves portability drivers such as MoltenVK out of the device list unless this
    // extension and the flag are both given. The flag is not valid without the extension, so the
    // two are set together.
    if (HasExtension(offered, "VK_KHR_portability_enumeration")) {
        extensions.push_back("VK_KHR_portability_enumeration");
        flags |= 0x00000001; // VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR
    }
    uint32_t layerCount = 0;
    vkEnumerateInstanceLayerProperties(&layerCount, nullptr);
    std::vector<VkLayerProperties> layerProps(layerCount);
    vkEnumerateInstanceLayerProperties(&layerCount, layerProps.data());
    std::vector<std::string> layerNames;
    for (uint32_t i = 0; i < layerCount; i++) {
        layerNames.emplace_back(layerProps[i].layerName);
    }
    bool missingValidation = false;
    const std::vector<const char*> layers =
        VkRules::InstanceLayers(VulkanEnv::Validation(), layerNames, &missingValidation);
    if (missingValidation) {
        SPDLOG_WARN("Vulkan: PORT_VK_VALIDATION is set but the layer VK_LAYER_KHRONOS_validation is not installed; "
                    "going on without it");
    }
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "liblumo";
    // Version 1.1 makes vkGetPhysicalDeviceFeatures2 a core function, which CreateLogicalDevice
    // uses to ask about dynamic depth state.
    app.apiVersion = VK_MAKE_API_VERSION(0, 1, 1, 0);
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.flags = flags;
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledLayerCount = static_cast<uint32_t>(layers.size());
    instanceInfo.ppEnabledLayerNames = layers.data();
    instanceInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    const VkResult result = vkCreateInstance(&instanceInfo, nullptr, &mInstance);
    if (result != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: vkCreateInstance failed ({})", static_cast<int>(result));
        mInstance = VK_NULL_HANDLE;
        return false;
    }
    // Loads the functions that need an instance, including the device enumeration that follows and
    // the destroy calls in Destroy.
    volkLoadInstance(mInstance);
    return true;
}

// Discrete GPUs first; the first device with a graphics family that presents to the surface.
bool VkDeviceRecord::PickPhysicalDevice() {
    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(mInstance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(mInstance, &deviceCount, devices.data());
    devices.resize(deviceCount);
    if (devices.empty()) {
        SPDLOG_ERROR("Vulkan: no physical devices");
        return false;
    }
    // Kept in step with `devices`, so an index returned for a type also names its device. With an
    // integrated GPU at 0 and a discrete one at 1, index 1 is tried first.
    std::vector<VkPhysicalDeviceType> types;
    for (VkPhysicalDevice d : devices) {
        VkPhysicalDeviceProperties p{};
        vkGetPhysicalDeviceProperties(d, &p);
        types.push_back(p.deviceType);
    }
    for (size_t index : VkRules::DiscreteFirst(types)) {
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(devices[index], &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(devices[index], &familyCount, families.data());
        // One queue both draws and presents, so a single family has to do both. Setting
        // mPhysicalDevice ends the loop, which keeps the first match: if family 0 only computes
        // and family 1 does both, mQueueFamily becomes 1.
        for (uint32_t f = 0; f < familyCount && mPhysicalDevice == VK_NULL_HANDLE; f++) {
            VkBool32 present = VK_FALSE;
            vkGetPhysicalDeviceSurfaceSupportKHR(devices[index], f, mSurface, &present);
            if ((families[f].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && present == VK_TRUE) {
                mPhysicalDevice = devices[index];
                mQueueFamily = f;
            }
        }
        if (mPhysicalDevice != VK_NULL_HANDLE) {
            break;
        }
    }
    if (mPhysicalDevice == VK_NULL_HANDLE) {
        SPDLOG_ERROR("Vulkan: no device with graphics+present support");
        return false;
    }
    // Kept for later: CreateLogicalDevice reads the API version from these properties and
    // ClampMsaa the sample counts.
    vkGetPhysicalDeviceProperties(mPhysicalDevice, &mDeviceProps);
    vkGetPhysicalDeviceMemoryProperties(mPhysicalDevice, &mMemoryProps);
    // The driver version in Vulkan's own packing, as Mesa and most drivers use it.
    SPDLOG_INFO("Vulkan device: {} (API {}.{}.{}), driver version {}.{}.{}", mDeviceProps.deviceName,
                mDeviceProps.apiVersion >> 22, (mDeviceProps.apiVersion >> 12) & 0x3ff, mDeviceProps.apiVersion & 0xfff,
                mDeviceProps.driverVersion >> 22, (mDeviceProps.driverVersion >> 12) & 0x3ff,
                mDeviceProps.driverVersion & 0xfff);
    return true;
}

// The swapchain and the optional extensions the backend uses, in the device's order, and the features it draws with.
bool VkDeviceRecord::CreateLogicalDevice() {
    // Asked for without looking it up in the offered list; on a device that lacks it,
    // vkCreateDevice fails and the error is logged below.
    std::vector<const char*> deviceExtensions = {"VK_KHR_swapchain"};
    uint32_t extCount = 0;
    vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, nullptr);
    std::vector<VkExtensionProperties> deviceOffered(extCount);
    vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, deviceOffered.data());
    deviceOffered.resize(extCount);
    bool hasExtendedDynamicState = false;
    for (const VkExtensionProperties& e : deviceOffered) {
        const std::string name = e.extensionName;
        // Vulkan requires this extension to be enabled on a device that lists it.
        if (name == "VK_KHR_portability_subset") {
            deviceExtensions.push_back("VK_KHR_portability_subset");
        } else if (name == "VK_KHR_sampler_mirror_clamp_to_edge") {
            // The flag is set together with the request, so it is true only if the extension was
            // asked for.
            deviceExtensions.push_back("VK_KHR_sampler_mirror_clamp_to_edge");
            mHasMirrorClampToEdge = true;
        } else if (name == "VK_EXT_pipeline_creation_feedback") {
            deviceExtensions.push_back("VK_EXT_pipeline_creation_feedback");
            mHasCreationFeedback = true;
        } else if (name == "VK_EXT_extended_dynamic_state") {
            // Only noted for now: the extension may be listed while its feature is not supported,
            // so the query below decides.
            hasExtendedDynamicState = true;
        }
    }

    VkPhysicalDeviceExtendedDynamicStateFeaturesEXT dynamicFeatures{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
    // mDynamicDepth keeps its default of false unless every condition holds: the extension is
    // listed, the device has API 1.1, the query function was loaded and the environment does not
    // turn it off.
    if (hasExtendedDynamicState && mDeviceProps.apiVersion >= VK_MAKE_API_VERSION(0, 1, 1, 0) &&
        vkGetPhysicalDeviceFeatures2 != nullptr && !VulkanEnv::NoDynamicDepth()) {
        VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        features2.pNext = &dynamicFeatures;
        vkGetPhysicalDeviceFeatures2(mPhysicalDevice, &features2);
        mDynamicDepth = dynamicFeatures.extendedDynamicState == VK_TRUE;
    }
    // The structure that took the query's answer now serves as the request. It is declared at
    // function level because deviceInfo points to it until vkCreateDevice returns.
    if (mDynamicDepth) {
        deviceExtensions.push_back("VK_EXT_extended_dynamic_state");
        dynamicFeatures.extendedDynamicState = VK_TRUE;
        dynamicFeatures.pNext = nullptr;
    }
    SPDLOG_INFO("Vulkan: depth state {}", mDynamicDepth ? "dynamic" : "in the pipeline");
    if (VulkanEnv::Stats()) {
        std::fprintf(stderr, "[vkstats] depth state %s\n", mDynamicDepth ? "dynamic" : "in the pipeline");
    }

    VkPhysicalDeviceFeatures supported{};
    vkGetPhysicalDeviceFeatures(mPhysicalDevice, &supported);
    // Starts with every feature off and copies over three that the device reports. Asking for an
    // unsupported feature would make vkCreateDevice fail.
    VkPhysicalDeviceFeatures enabled{};
    enabled.sampleRateShading = supported.sampleRateShading;
    enabled.dualSrcBlend = supported.dualSrcBlend;
    enabled.depthClamp = supported.depthClamp;
    mHasDepthClamp = supported.depthClamp == VK_TRUE;
    mHasDualSrcBlend = supported.dualSrcBlend == VK_TRUE;

    // Vulkan wants a priority even for a single queue. queueInfo keeps only its address, so the
    // variable must outlive vkCreateDevice.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = mQueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // The feature structure may be chained only when its extension is enabled, hence the same flag
    // decides both.
    deviceInfo.pNext = mDynamicDepth ? &dynamicFeatures : nullptr;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
    deviceInfo.ppEnabledExtensionNames = deviceExtensions.data();
    deviceInfo.pEnabledFeatures = &enabled;
    const VkResult result = vkCreateDevice(mPhysicalDevice, &deviceInfo, nullptr, &mDevice);
    if (result != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: vkCreateDevice failed ({})", static_cast<int>(result));
        // Destroy and the backend's Init both test this handle for null, so a failed call must not
        // leave anything in it.
        mDevice = VK_NULL_HANDLE;
        return false;
    }
    // Points volk's global functions straight at this device's driver; from here on the device
    // calls are valid for mDevice only.
    volkLoadDevice(mDevice);
    vkGetDeviceQueue(mDevice, mQueueFamily, 0, &mQueue);
    return true;
}

// The limit is a bit mask in which each bit's value is its sample count: a mask of 5 means 1 and 4
// samples, so a level of 8 comes down to 4. PickPhysicalDevice must have filled mDeviceProps
// first.
uint32_t VkDeviceRecord::ClampMsaa(uint32_t level) const {
    return VkRules::ClampMsaa(level, mDeviceProps.limits.framebufferColorSampleCounts);
}

// Each handle is tested and then set to null, so this works after a Create that stopped halfway,
// and a second call does nothing.
void VkDeviceRecord::Destroy() {
    if (mDevice != VK_NULL_HANDLE) {
        vkDestroyDevice(mDevice, nullptr);
        mDevice = VK_NULL_HANDLE;
    }
    if (mInstance != VK_NULL_HANDLE) {
        // The surface belongs to the instance and has to go before it.
        if (mSurface != VK_NULL_HANDLE) {
            vkDestroySurfaceKHR(mInstance, mSurface, nullptr);
        }
        vkDestroyInstance(mInstance, nullptr);
    }
    mSurface = VK_NULL_HANDLE;
    mInstance = VK_NULL_HANDLE;
}

} // namespace Rastra
