#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Rastra {

namespace {

constexpr VkAccessFlags kAllMemory = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

} // namespace

uint32_t GfxRenderingAPIVK::FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags props, bool* found) {
    const int type = VkBuild::MemoryType(mMemoryProps, typeBits, props);
    if (type < 0) {
        SPDLOG_ERROR("Vulkan: no suitable memory type (bits {:x}, props {:x})", typeBits, props);
    }
    if (found != nullptr) {
        *found = type >= 0;
    }
    return static_cast<uint32_t>(std::max(type, 0));
}

bool GfxRenderingAPIVK::CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags props,
                                     VkBuffer& buffer, VkDeviceMemory& memory, uint8_t** mapped) {
    return VkBuild::Buffer(mDevice, mMemoryProps, size, usage, props, buffer, memory, mapped);
}

void GfxRenderingAPIVK::DestroyBuffer(VkBuffer& buffer, VkDeviceMemory& memory) {
    VkBuild::FreeBuffer(mDevice, buffer, memory);
}

bool GfxRenderingAPIVK::CreateImage(uint32_t width, uint32_t height, VkSampleCountFlagBits samples, VkFormat format,
                                    VkImageUsageFlags usage, VkImage& image, VkDeviceMemory& memory) {
    image = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = samples;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VK_CHECK(vkCreateImage(mDevice, &info, nullptr, &image));
    if (image == VK_NULL_HANDLE) {
        return false;
    }
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(mDevice, image, &req);
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = FindMemoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VK_CHECK(vkAllocateMemory(mDevice, &alloc, nullptr, &memory));
    if (memory == VK_NULL_HANDLE) {
        vkDestroyImage(mDevice, image, nullptr);
        image = VK_NULL_HANDLE;
        return false;
    }
    VK_CHECK(vkBindImageMemory(mDevice, image, memory, 0));
    return true;
}

VkImageView GfxRenderingAPIVK::CreateImageView(VkImage image, VkFormat format, VkImageAspectFlags aspect) {
    if (image == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    info.subresourceRange = {aspect, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    VK_CHECK(vkCreateImageView(mDevice, &info, nullptr, &view));
    return view;
}

void GfxRenderingAPIVK::TransitionToGeneral(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect) {
    if (cmd == VK_NULL_HANDLE || image == VK_NULL_HANDLE) {
        return;
    }
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = 0;
    barrier.dstAccessMask = kAllMemory;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &barrier);
}

void GfxRenderingAPIVK::FullBarrier(VkCommandBuffer cmd) {
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = kAllMemory;
    barrier.dstAccessMask = kAllMemory;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0,
                         nullptr, 0, nullptr);
}

VkCommandBuffer GfxRenderingAPIVK::AcquireCommandBuffer() {
    VkStat().commandBuffers++;
    const long limit = VulkanEnv::DebugOomAt();
    if (limit > 0 && ++VulkanRecord().commandBufferAcquisitions == limit) {
        VkCheckFailed(VK_ERROR_OUT_OF_HOST_MEMORY, "vkAllocateCommandBuffers (PORT_DEBUG_VK_OOM)", __LINE__);
    }
    FrameSlot& slot = mFrames[mFrameSlot];
    if (slot.commandBuffersUsed < slot.commandBuffers.size()) {
        return slot.commandBuffers[slot.commandBuffersUsed++];
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = slot.commandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VK_CHECK(vkAllocateCommandBuffers(mDevice, &info, &cmd));
    if (cmd == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkStat().commandBuffersAllocated++;
    slot.commandBuffers.push_back(cmd);
    slot.commandBuffersUsed++;
    return cmd;
}

VkCommandBuffer GfxRenderingAPIVK::BeginOneShot() {
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = mFrames[mFrameSlot].commandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VK_CHECK(vkAllocateCommandBuffers(mDevice, &info, &cmd));
    if (cmd == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VK_CHECK(vkBeginCommandBuffer(cmd, &begin));
    return cmd;
}

void GfxRenderingAPIVK::EndOneShot(VkCommandBuffer cmd) {
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    VK_CHECK(vkEndCommandBuffer(cmd));
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    VK_CHECK(vkQueueSubmit(mQueue, 1, &submit, VK_NULL_HANDLE));
    VK_CHECK(vkQueueWaitIdle(mQueue));
    vkFreeCommandBuffers(mDevice, mFrames[mFrameSlot].commandPool, 1, &cmd);
}

VkRenderPass GfxRenderingAPIVK::GetRenderPass(uint32_t msaaLevel, bool hasDepth) {
    return GetRenderPass(msaaLevel, hasDepth, mSwapchainFormat);
}

VkRenderPass GfxRenderingAPIVK::GetRenderPass(uint32_t msaaLevel, bool hasDepth, VkFormat format) {
    std::lock_guard lock(mRenderPassMutex);
    // Keyed by the colour format too: a pass made for the old swapchain format never meets the new images.
    const auto key = std::make_tuple(msaaLevel, hasDepth, format);
    if (const auto it = mRenderPassCache.find(key); it != mRenderPassCache.end()) {
        return it->second;
    }
    const auto samples = static_cast<VkSampleCountFlagBits>(msaaLevel);
    VkAttachmentDescription attachments[3] = {};
    uint32_t count = 0;
    auto attach = [&](VkFormat f, VkSampleCountFlagBits s, VkAttachmentLoadOp load) {
        VkAttachmentDescription& a = attachments[count++];
        a.format = f;
        a.samples = s;
        a.loadOp = load;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_GENERAL;
        a.finalLayout = VK_IMAGE_LAYOUT_GENERAL;
    };
    attach(format, samples, VK_ATTACHMENT_LOAD_OP_LOAD);
    VkAttachmentReference color{0, VK_IMAGE_LAYOUT_GENERAL};
    VkAttachmentReference resolve{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_GENERAL};
    VkAttachmentReference depth{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_GENERAL};
    if (msaaLevel >= 2) {
        resolve.attachment = count;
        attach(format, VK_SAMPLE_COUNT_1_BIT, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    }
    if (hasDepth) {
        depth.attachment = count;
        attach(VK_FORMAT_D32_SFLOAT, samples, VK_ATTACHMENT_LOAD_OP_LOAD);
    }
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &color;
    subpass.pResolveAttachments = msaaLevel >= 2 ? &resolve : nullptr;
    subpass.pDepthStencilAttachment = hasDepth ? &depth : nullptr;
    const VkRenderPass pass = VkBuild::RenderPass(mDevice, attachments, count, subpass);
    if (pass != VK_NULL_HANDLE) {
        mRenderPassCache[key] = pass;
    }
    return pass;
}

VkSampler GfxRenderingAPIVK::GetSampler(bool linear, uint32_t cms, uint32_t cmt) {
    const uint32_t key = VkRules::SamplerKey(linear, cms, cmt, mCurrentFilterMode);
    if (const auto it = mSamplerCache.find(key); it != mSamplerCache.end()) {
        return it->second;
    }
    const VkFilter filter =
        linear && mCurrentFilterMode == FilteringMode::FILTER_LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = filter;
    info.minFilter = filter;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = VkRules::AddressMode(cms, mHasMirrorClampToEdge);
    info.addressModeV = VkRules::AddressMode(cmt, mHasMirrorClampToEdge);
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    info.maxLod = 0.0f;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    VkSampler sampler = VK_NULL_HANDLE;
    VK_CHECK(vkCreateSampler(mDevice, &info, nullptr, &sampler));
    if (sampler != VK_NULL_HANDLE) {
        mSamplerCache[key] = sampler;
    }
    return sampler;
}

VkDescriptorPool GfxRenderingAPIVK::CreateDescriptorPool() {
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 24576};
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.maxSets = 4096;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VK_CHECK(vkCreateDescriptorPool(mDevice, &info, nullptr, &pool));
    return pool;
}

VkDescriptorSet GfxRenderingAPIVK::AllocateTextureSet() {
    FrameSlot& slot = mFrames[mFrameSlot];
    for (;;) {
        if (slot.descriptorPoolIndex == slot.descriptorPools.size()) {
            const VkDescriptorPool pool = CreateDescriptorPool();
            if (pool == VK_NULL_HANDLE) {
                return VK_NULL_HANDLE;
            }
            slot.descriptorPools.push_back(pool);
        }
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = slot.descriptorPools[slot.descriptorPoolIndex];
        info.descriptorSetCount = 1;
        info.pSetLayouts = &mTextureSetLayout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        const VkResult result = vkAllocateDescriptorSets(mDevice, &info, &set);
        if (result == VK_SUCCESS) {
            return set;
        }
        if (result == VK_ERROR_OUT_OF_POOL_MEMORY || result == VK_ERROR_FRAGMENTED_POOL) {
            slot.descriptorPoolIndex++;
            continue;
        }
        SPDLOG_ERROR("Vulkan: vkAllocateDescriptorSets failed ({})", static_cast<int>(result));
        return VK_NULL_HANDLE;
    }
}

void GfxRenderingAPIVK::EnsureUploadCmd() {
    if (mUploadCmd != VK_NULL_HANDLE) {
        return;
    }
    mUploadCmd = AcquireCommandBuffer();
    if (mUploadCmd == VK_NULL_HANDLE) {
        return;
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VK_CHECK(vkBeginCommandBuffer(mUploadCmd, &begin));
}

void GfxRenderingAPIVK::GrowStaging(FrameSlot& slot, size_t needed) {
    slot.garbageBuffers.push_back(slot.stagingBuffer);
    slot.garbageMemory.push_back(slot.stagingMemory);
    const size_t capacity = needed + needed / 4;
    CreateBuffer(capacity, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, slot.stagingBuffer,
                 slot.stagingMemory, &slot.stagingMapped);
    slot.stagingCapacity = slot.stagingBuffer != VK_NULL_HANDLE ? capacity : 0;
    SPDLOG_INFO("Vulkan: grew staging buffer to {} MB", capacity / 1048576);
}

bool GfxRenderingAPIVK::EnsureReadbackBuffer(ReadbackBuffer& rb, size_t size) {
    if (rb.capacity >= size && rb.buffer != VK_NULL_HANDLE) {
        return true;
    }
    if (rb.buffer != VK_NULL_HANDLE) {
        VK_CHECK(vkDeviceWaitIdle(mDevice));
        DestroyBuffer(rb.buffer, rb.memory);
        rb.mapped = nullptr;
        rb.capacity = 0;
    }
    int chosen = 0;
    bool noReadableMemory = false;
    const auto choose = [&](uint32_t typeBits) {
        chosen = VkRules::ReadbackMemoryType(mMemoryProps, typeBits);
        noReadableMemory = chosen < 0;
        return chosen;
    };
    uint8_t* mapped = nullptr;
    if (!VkBuild::Buffer(mDevice, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT, choose, rb.buffer, rb.memory, &mapped)) {
        if (noReadableMemory) {
            // A read-back needs memory the CPU can read; say so instead of allocating from an unusable type.
            VkCheckFailed(VK_ERROR_OUT_OF_DEVICE_MEMORY, "vkAllocateMemory (no host-readable memory for read-backs)",
                          __LINE__);
        }
        SPDLOG_ERROR("Vulkan: a read-back buffer of {} bytes could not be made", size);
        return false;
    }
    rb.coherent = (mMemoryProps.memoryTypes[chosen].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    rb.mapped = mapped;
    rb.capacity = size;
    return true;
}

uint8_t* GfxRenderingAPIVK::ReadbackData(ReadbackBuffer& rb) {
    if (!rb.coherent && rb.memory != VK_NULL_HANDLE) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = rb.memory;
        range.offset = 0;
        range.size = VK_WHOLE_SIZE;
        VK_CHECK(vkInvalidateMappedMemoryRanges(mDevice, 1, &range));
    }
    return rb.mapped;
}

} // namespace Rastra
