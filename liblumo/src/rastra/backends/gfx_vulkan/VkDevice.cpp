#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/resource/ResourceManager.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <glslang/Include/glslang_c_interface.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Rastra {

std::shared_ptr<Lumo::ResourceManager> sVKResourceManager;

namespace {

constexpr const char* kSelfTestVertex = "#version 450\nlayout(location = 0) in vec4 aPos;\n"
                                        "void main() { gl_Position = aPos; }\n";
constexpr const char* kSelfTestFragment = "#version 450\n"
                                          "layout(location = 0, index = 0) out vec4 outColor;\n"
                                          "layout(location = 0, index = 1) out vec4 outColor1;\n"
                                          "void main() { outColor = vec4(1.0); outColor1 = vec4(0.5); }\n";

void InitializeGlslang() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { glslang_initialize_process(); });
}

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
    return std::any_of(list.begin(), list.end(),
                       [name](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

} // namespace

size_t vk_hash_pair_shader_ids::operator()(const std::pair<uint64_t, uint64_t>& p) const noexcept {
    return static_cast<size_t>(VkRules::VkCantor(p.first, p.second));
}

GfxRenderingAPIVK::GfxRenderingAPIVK(std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                                     std::shared_ptr<Lumo::ResourceManager> resourceManager)
    : mConsoleVariable(std::move(consoleVariable)), mResourceManager(std::move(resourceManager)) {
    sVKResourceManager = mResourceManager;
}

GfxRenderingAPIVK::~GfxRenderingAPIVK() {
    mPrebuildStop = true;
    for (std::thread& t : mPrebuildThreads) {
        if (t.joinable()) {
            t.join();
        }
    }
    SavePipelineCache(true);
    DestroyDevice();
    if (sVKResourceManager == mResourceManager) {
        sVKResourceManager.reset();
    }
}

const char* GfxRenderingAPIVK::GetName() {
    return "Vulkan";
}

int GfxRenderingAPIVK::GetMaxTextureSize() {
    return static_cast<int>(mDeviceProps.limits.maxImageDimension2D);
}

GfxClipParameters GfxRenderingAPIVK::GetClipParameters() {
    return {true, false};
}

bool GfxRenderingAPIVK::VulkanInit(SDL_Window* window) {
    mShaderCache.Open("vulkan-spirv");
    mWindow = window;
    InitializeGlslang();

    auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
    if (getProc == nullptr) {
        SPDLOG_ERROR("Vulkan: no vkGetInstanceProcAddr: {}", SDL_GetError());
        return false;
    }
    volkInitializeCustom(getProc);

    if (!CreateInstance(window)) {
        return false;
    }
    if (SDL_Vulkan_CreateSurface(window, mInstance, &mSurface) != SDL_TRUE) {
        SPDLOG_ERROR("Vulkan: SDL_Vulkan_CreateSurface failed: {}", SDL_GetError());
        mSurface = VK_NULL_HANDLE;
        return false;
    }
    if (!PickPhysicalDevice() || !CreateLogicalDevice()) {
        return false;
    }
    CreateDrawLayout();
    LoadPipelineCache();

    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VK_CHECK(vkCreateFence(mDevice, &fenceInfo, nullptr, &mReadbackFence));
    mVertexRingCapacity = kVertexRingBytes;
    if (!CreateFrameSlots() || !CreateDummyTexture()) {
        return false;
    }
    CreateGuiSamplers();

    mVsync = mConsoleVariable ? mConsoleVariable->Get(kCVarVsyncEnabled) != 0 : true;
    int width = 0;
    int height = 0;
    SDL_Vulkan_GetDrawableSize(window, &width, &height);
    CreateSwapchain(static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1)));

    if (VulkanEnv::SelfTest()) {
        RunSelfTest();
    }
    if (!StartGuiRenderer()) {
        return false;
    }
    mImGuiInitialized = true;
    return true;
}

// SDL's extensions for the window, portability enumeration when offered, and the validation layer when asked for.
bool GfxRenderingAPIVK::CreateInstance(SDL_Window* window) {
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
    volkLoadInstance(mInstance);
    return true;
}

// Discrete GPUs first; the first device with a graphics family that presents to the surface.
bool GfxRenderingAPIVK::PickPhysicalDevice() {
    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(mInstance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(mInstance, &deviceCount, devices.data());
    devices.resize(deviceCount);
    if (devices.empty()) {
        SPDLOG_ERROR("Vulkan: no physical devices");
        return false;
    }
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
bool GfxRenderingAPIVK::CreateLogicalDevice() {
    std::vector<const char*> deviceExtensions = {"VK_KHR_swapchain"};
    uint32_t extCount = 0;
    vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, nullptr);
    std::vector<VkExtensionProperties> deviceOffered(extCount);
    vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, deviceOffered.data());
    deviceOffered.resize(extCount);
    bool hasExtendedDynamicState = false;
    for (const VkExtensionProperties& e : deviceOffered) {
        const std::string name = e.extensionName;
        if (name == "VK_KHR_portability_subset") {
            deviceExtensions.push_back("VK_KHR_portability_subset");
        } else if (name == "VK_KHR_sampler_mirror_clamp_to_edge") {
            deviceExtensions.push_back("VK_KHR_sampler_mirror_clamp_to_edge");
            mHasMirrorClampToEdge = true;
        } else if (name == "VK_EXT_pipeline_creation_feedback") {
            deviceExtensions.push_back("VK_EXT_pipeline_creation_feedback");
            mHasCreationFeedback = true;
        } else if (name == "VK_EXT_extended_dynamic_state") {
            hasExtendedDynamicState = true;
        }
    }

    VkPhysicalDeviceExtendedDynamicStateFeaturesEXT dynamicFeatures{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
    if (hasExtendedDynamicState && mDeviceProps.apiVersion >= VK_MAKE_API_VERSION(0, 1, 1, 0) &&
        vkGetPhysicalDeviceFeatures2 != nullptr && !VulkanEnv::NoDynamicDepth()) {
        VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        features2.pNext = &dynamicFeatures;
        vkGetPhysicalDeviceFeatures2(mPhysicalDevice, &features2);
        mDynamicDepth = dynamicFeatures.extendedDynamicState == VK_TRUE;
    }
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
    VkPhysicalDeviceFeatures enabled{};
    enabled.sampleRateShading = supported.sampleRateShading;
    enabled.dualSrcBlend = supported.dualSrcBlend;
    enabled.depthClamp = supported.depthClamp;
    mHasDepthClamp = supported.depthClamp == VK_TRUE;
    mHasDualSrcBlend = supported.dualSrcBlend == VK_TRUE;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = mQueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.pNext = mDynamicDepth ? &dynamicFeatures : nullptr;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
    deviceInfo.ppEnabledExtensionNames = deviceExtensions.data();
    deviceInfo.pEnabledFeatures = &enabled;
    const VkResult result = vkCreateDevice(mPhysicalDevice, &deviceInfo, nullptr, &mDevice);
    if (result != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: vkCreateDevice failed ({})", static_cast<int>(result));
        mDevice = VK_NULL_HANDLE;
        return false;
    }
    volkLoadDevice(mDevice);
    vkGetDeviceQueue(mDevice, mQueueFamily, 0, &mQueue);
    return true;
}

// One set of six combined samplers and 20 bytes of fragment push constants for every draw.
void GfxRenderingAPIVK::CreateDrawLayout() {
    VkDescriptorSetLayoutBinding bindings[6] = {};
    for (uint32_t b = 0; b < 6; b++) {
        bindings[b].binding = b;
        bindings[b].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        bindings[b].descriptorCount = 1;
        bindings[b].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    setInfo.bindingCount = 6;
    setInfo.pBindings = bindings;
    VK_CHECK(vkCreateDescriptorSetLayout(mDevice, &setInfo, nullptr, &mTextureSetLayout));
    VkPushConstantRange push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(VulkanPushConstants)};
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &mTextureSetLayout;
    layoutInfo.pushConstantRangeCount = 1;
    layoutInfo.pPushConstantRanges = &push;
    VK_CHECK(vkCreatePipelineLayout(mDevice, &layoutInfo, nullptr, &mPipelineLayout));
}

bool GfxRenderingAPIVK::StartGuiRenderer() {
    ImGuiRendererVK::InitInfo gui;
    gui.physicalDevice = mPhysicalDevice;
    gui.device = mDevice;
    gui.queue = mQueue;
    gui.queueFamily = mQueueFamily;
    gui.renderPass = GetRenderPass(1, true);
    gui.samples = VK_SAMPLE_COUNT_1_BIT;
    gui.framesInFlight = VK_FRAMES_IN_FLIGHT;
    gui.spirvCache = &mShaderCache;
    if (!mGui.Init(gui)) {
        SPDLOG_ERROR("Vulkan: ImGui_ImplVulkan_Init failed");
        return false;
    }
    return true;
}

bool GfxRenderingAPIVK::CreateFrameSlots() {
    for (FrameSlot& slot : mFrames) {
        VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        poolInfo.queueFamilyIndex = mQueueFamily;
        VK_CHECK(vkCreateCommandPool(mDevice, &poolInfo, nullptr, &slot.commandPool));
        slot.descriptorPools.push_back(CreateDescriptorPool());
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        VK_CHECK(vkCreateFence(mDevice, &fenceInfo, nullptr, &slot.fence));
        VkSemaphoreCreateInfo semInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VK_CHECK(vkCreateSemaphore(mDevice, &semInfo, nullptr, &slot.imageAvailable));
        VK_CHECK(vkCreateSemaphore(mDevice, &semInfo, nullptr, &slot.renderFinished));
        const VkMemoryPropertyFlags hostMemory =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // The persistent buffers are what every frame writes into: without them the backend cannot run.
        if (!CreateBuffer(mVertexRingCapacity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, hostMemory, slot.vertexBuffer,
                          slot.vertexMemory, &slot.vertexMapped) ||
            !CreateBuffer(kStagingBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, slot.stagingBuffer,
                          slot.stagingMemory, &slot.stagingMapped)) {
            SPDLOG_ERROR("Vulkan: the frame buffers could not be allocated");
            return false;
        }
        slot.vertexCapacity = mVertexRingCapacity;
        slot.stagingCapacity = kStagingBytes;
        if (slot.commandPool == VK_NULL_HANDLE || slot.descriptorPools.front() == VK_NULL_HANDLE ||
            slot.fence == VK_NULL_HANDLE || slot.imageAvailable == VK_NULL_HANDLE ||
            slot.renderFinished == VK_NULL_HANDLE) {
            SPDLOG_ERROR("Vulkan: the frame slots could not be made");
            return false;
        }
    }
    return true;
}

bool GfxRenderingAPIVK::CreateDummyTexture() {
    if (!CreateImage(1, 1, VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_R8G8B8A8_UNORM,
                     VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, mDummyTexture.image,
                     mDummyTexture.memory)) {
        return false;
    }
    mDummyTexture.view = CreateImageView(mDummyTexture.image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT);
    mDummyTexture.sampler = GetSampler(false, 0, 0);
    mDummyTexture.width = mDummyTexture.height = 1;
    VkCommandBuffer cmd = BeginOneShot();
    if (cmd == VK_NULL_HANDLE) {
        return false;
    }
    TransitionToGeneral(cmd, mDummyTexture.image, VK_IMAGE_ASPECT_COLOR_BIT);
    const VkClearColorValue white{{1.0f, 1.0f, 1.0f, 1.0f}};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(cmd, mDummyTexture.image, VK_IMAGE_LAYOUT_GENERAL, &white, 1, &range);
    FullBarrier(cmd);
    EndOneShot(cmd);
    return mDummyTexture.view != VK_NULL_HANDLE;
}

void GfxRenderingAPIVK::CreateGuiSamplers() {
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.maxLod = 0.0f;
    VK_CHECK(vkCreateSampler(mDevice, &info, nullptr, &mImGuiSampler));
    info.magFilter = VK_FILTER_NEAREST;
    VK_CHECK(vkCreateSampler(mDevice, &info, nullptr, &mImGuiSamplerNearest));
}

void GfxRenderingAPIVK::RunSelfTest() {
    const std::vector<uint32_t> vs = CompileGlslToSpirv(mShaderCache, kSelfTestVertex, true);
    const std::vector<uint32_t> fs = CompileGlslToSpirv(mShaderCache, kSelfTestFragment, false);
    VkShaderModule modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    if (!vs.empty() && !fs.empty()) {
        modules[0] = VkBuild::ShaderModule(mDevice, vs);
        modules[1] = VkBuild::ShaderModule(mDevice, fs);
    }
    const bool ok = modules[0] != VK_NULL_HANDLE && modules[1] != VK_NULL_HANDLE;
    std::fprintf(stderr, "[vulkan] selftest on %s: SPIR-V %zu + %zu words, shader modules %s\n",
                 mDeviceProps.deviceName, vs.size(), fs.size(), ok ? "ok" : "FAILED");
    for (VkShaderModule m : modules) {
        if (m != VK_NULL_HANDLE) {
            vkDestroyShaderModule(mDevice, m, nullptr);
        }
    }
}

void GfxRenderingAPIVK::Init() {
    SetVkRenderThread();
    if (mDevice == VK_NULL_HANDLE || !mImGuiInitialized) {
        // Nothing can be drawn: end the run through the fatal path, which picks OpenGL for the next launch.
        SPDLOG_CRITICAL("Vulkan: the device could not be created (see the errors above)");
        throw VulkanFatalError(mDevice == VK_NULL_HANDLE ? "The Vulkan device could not be created."
                                                         : "The Vulkan GUI renderer could not be set up.");
    }
    if (mTextures.empty()) {
        mTextures.emplace_back();
    } else {
        mTextures.resize(1);
    }
    CreateFramebuffer();
    RebuildScreenFramebuffer();
}

int GfxRenderingAPIVK::CreateFramebuffer() {
    TextureDataVK texture;
    if (mDevice != VK_NULL_HANDLE) {
        texture.sampler = GetSampler(true, 0, 0);
    }
    mTextures.push_back(texture);
    FramebufferVK fb;
    fb.mTextureId = static_cast<uint32_t>(mTextures.size() - 1);
    fb.mMsaaLevel = 1;
    mFramebuffers.push_back(fb);
    return static_cast<int>(mFramebuffers.size() - 1);
}

const FramebufferVK* GfxRenderingAPIVK::Framebuffer(int fb_id) const {
    return fb_id >= 0 && static_cast<size_t>(fb_id) < mFramebuffers.size() ? &mFramebuffers[fb_id] : nullptr;
}

const TextureDataVK* GfxRenderingAPIVK::Texture(uint32_t id) const {
    return id < mTextures.size() ? &mTextures[id] : nullptr;
}

size_t GfxRenderingAPIVK::RenderPassCount() {
    std::lock_guard lock(mRenderPassMutex);
    return mRenderPassCache.size();
}

} // namespace Rastra
