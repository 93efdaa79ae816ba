/*
 * Makes, fills, recycles and destroys the per-frame slots, so that the CPU can record one frame
 * while the GPU still works on earlier ones. A slot owns a command pool, descriptor pools, and
 * mapped vertex and staging buffers that are filled from the front. RecycleSlot has to run before
 * a frame takes anything from its slot: it waits for the fence, frees the garbage and rewinds the
 * rest. The write offsets and the upload command buffer exist once, for the current slot, and are
 * reset there too. Buffers replaced during a frame become garbage, because recorded commands may
 * still refer to them.
 */
#include "rastra/backends/gfx_vulkan/ImGuiRendererVK.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/utils/Clock.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Rastra {

bool VkFrameRecord::CreateFrameSlots() {
    VkFenceCreateInfo readbackFenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VK_CHECK(vkCreateFence(mDev.mDevice, &readbackFenceInfo, nullptr, &mReadbackFence));
    mVertexRingCapacity = kVertexRingBytes;
    for (VkFrameSlot& slot : mFrames) {
        VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        // Without the flag for resetting single buffers, command buffers can be reset only through
        // the whole pool, as RecycleSlot does.
        poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
        poolInfo.queueFamilyIndex = mDev.mQueueFamily;
        VK_CHECK(vkCreateCommandPool(mDev.mDevice, &poolInfo, nullptr, &slot.commandPool));
        slot.descriptorPools.push_back(CreateDescriptorPool());
        // Made unsignalled, so waiting on it before a first submission would never return;
        // fenceInFlight guards against that.
        VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        VK_CHECK(vkCreateFence(mDev.mDevice, &fenceInfo, nullptr, &slot.fence));
        VkSemaphoreCreateInfo semInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VK_CHECK(vkCreateSemaphore(mDev.mDevice, &semInfo, nullptr, &slot.imageAvailable));
        VK_CHECK(vkCreateSemaphore(mDev.mDevice, &semInfo, nullptr, &slot.renderFinished));
        const VkMemoryPropertyFlags hostMemory =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // The persistent buffers are what every frame writes into: without them the backend cannot run.
        if (!mRes.CreateBuffer(mVertexRingCapacity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, hostMemory, slot.vertexBuffer,
                               slot.vertexMemory, &slot.vertexMapped) ||
            !mRes.CreateBuffer(kStagingBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, hostMemory, slot.stagingBuffer,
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

// Hands out the next command buffer of the current slot, not yet begun, and allocates one only
// when the existing ones are taken. The list therefore grows to the busiest frame's count and is
// reused after RecycleSlot sets the used count back to 0. Null means that the allocation failed.
VkCommandBuffer VkFrameRecord::AcquireCommandBuffer() {
    VkStat().commandBuffers++;
    const long limit = VulkanEnv::DebugOomAt();
    if (limit > 0 && ++VulkanRecord().commandBufferAcquisitions == limit) {
        VkCheckFailed(VK_ERROR_OUT_OF_HOST_MEMORY, "vkAllocateCommandBuffers (PORT_DEBUG_VK_OOM)", __LINE__);
    }
    VkFrameSlot& slot = mFrames[mFrameSlot];
    if (slot.commandBuffersUsed < slot.commandBuffers.size()) {
        return slot.commandBuffers[slot.commandBuffersUsed++];
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = slot.commandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VK_CHECK(vkAllocateCommandBuffers(mDev.mDevice, &info, &cmd));
    if (cmd == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkStat().commandBuffersAllocated++;
    slot.commandBuffers.push_back(cmd);
    slot.commandBuffersUsed++;
    return cmd;
}

// Allocates outside the slot's list, since EndOneShot frees the buffer at once. Both must run
// within the same slot, because each looks the pool up through mFrameSlot.
VkCommandBuffer VkFrameRecord::BeginOneShot() {
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = mFrames[mFrameSlot].commandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VK_CHECK(vkAllocateCommandBuffers(mDev.mDevice, &info, &cmd));
    if (cmd == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VK_CHECK(vkBeginCommandBuffer(cmd, &begin));
    return cmd;
}

void VkFrameRecord::EndOneShot(VkCommandBuffer cmd) {
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    VK_CHECK(vkEndCommandBuffer(cmd));
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    VK_CHECK(vkQueueSubmit(mDev.mQueue, 1, &submit, VK_NULL_HANDLE));
    // Blocks until the whole queue is idle, including frames submitted earlier; only then may the
    // command buffer be freed.
    VK_CHECK(vkQueueWaitIdle(mDev.mQueue));
    vkFreeCommandBuffers(mDev.mDevice, mFrames[mFrameSlot].commandPool, 1, &cmd);
}

VkDescriptorPool VkFrameRecord::CreateDescriptorPool() {
    // The sizes allow 6 samplers for each of the 4096 sets: 4096 * 6 = 24576.
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 24576};
    VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.maxSets = 4096;
    info.poolSizeCount = 1;
    info.pPoolSizes = &size;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VK_CHECK(vkCreateDescriptorPool(mDev.mDevice, &info, nullptr, &pool));
    return pool;
}

// Takes sets from the slot's pools in turn. Full pools are passed over until the next recycle, and
// a new pool is added when the last one is full. With two full pools the index goes from 1 to 2,
// equals the size, and a third is made. Other errors return null.
VkDescriptorSet VkFrameRecord::AllocateTextureSet(VkDescriptorSetLayout layout) {
    VkFrameSlot& slot = mFrames[mFrameSlot];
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
        info.pSetLayouts = &layout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        const VkResult result = vkAllocateDescriptorSets(mDev.mDevice, &info, &set);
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

// Opens the upload command buffer on first use; it stays null when none could be had. Uploads
// share it until EndDrawnCommandBuffers or SubmitFramebufferAndWait ends it.
void VkFrameRecord::EnsureUploadCmd() {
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

void VkFrameRecord::GrowStaging(VkFrameSlot& slot, size_t needed) {
    slot.garbageBuffers.push_back(slot.stagingBuffer);
    slot.garbageMemory.push_back(slot.stagingMemory);
    // The extra quarter leaves room for further uploads: 40 MiB needed gives 50 MiB.
    const size_t capacity = needed + needed / 4;
    mRes.CreateBuffer(capacity, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, slot.stagingBuffer,
                      slot.stagingMemory, &slot.stagingMapped);
    // After a failed allocation the capacity is 0, so the next Stage with data tries to grow
    // again.
    slot.stagingCapacity = slot.stagingBuffer != VK_NULL_HANDLE ? capacity : 0;
    SPDLOG_INFO("Vulkan: grew staging buffer to {} MB", capacity / 1048576);
}

bool VkFrameRecord::Stage(const uint8_t* data, size_t bytes, VkBuffer& buffer, size_t& offset) {
    VkFrameSlot& slot = mFrames[mFrameSlot];
    if (mStagingOffset + bytes > slot.stagingCapacity) {
        // The write offset is kept after growing, so the front of the new buffer stays unused;
        // data staged earlier remains in the old one.
        GrowStaging(slot, mStagingOffset + bytes);
    }
    if (slot.stagingMapped == nullptr) {
        return false;
    }
    std::memcpy(slot.stagingMapped + mStagingOffset, data, bytes);
    buffer = slot.stagingBuffer;
    offset = mStagingOffset;
    // Rounds the step up to 256 bytes: 300 bytes move the offset by 512, and 256 bytes by 256.
    mStagingOffset += (bytes + 255) & ~size_t{255};
    return true;
}

bool VkFrameRecord::BindVertices(VkCommandBuffer cmd, const float* vertices, size_t bytes) {
    VkFrameSlot& slot = mFrames[mFrameSlot];
    if (mVertexRingOffset + bytes > mVertexRingCapacity) {
        // At least doubles, or takes more for a single large draw: 4915200 becomes 9830400. The
        // new buffer is made before the old one is given up, so a failure leaves the ring as it
        // was.
        const size_t capacity = std::max(2 * mVertexRingCapacity, mVertexRingOffset + bytes);
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        uint8_t* mapped = nullptr;
        if (!mRes.CreateBuffer(capacity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer,
                               memory, &mapped)) {
            return false;
        }
        slot.garbageBuffers.push_back(slot.vertexBuffer);
        slot.garbageMemory.push_back(slot.vertexMemory);
        slot.vertexBuffer = buffer;
        slot.vertexMemory = memory;
        slot.vertexMapped = mapped;
        // Kept in the slot as well, so that RecycleSlot finds the larger size when this slot comes
        // round again; the other slots grow on their own.
        slot.vertexCapacity = capacity;
        mVertexRingCapacity = capacity;
        // Earlier draws keep their binding to the old buffer, so the new one is filled from 0.
        mVertexRingOffset = 0;
        SPDLOG_INFO("Vulkan: grew the vertex buffer to {} MB", capacity >> 20);
    }
    std::memcpy(slot.vertexMapped + mVertexRingOffset, vertices, bytes);
    const VkDeviceSize offset = mVertexRingOffset;
    vkCmdBindVertexBuffers(cmd, 0, 1, &slot.vertexBuffer, &offset);
    mVertexRingOffset += bytes;
    return true;
}

// The slot's GPU work must have finished, since its commands may name these objects. Buffers go
// before the memory they are bound to.
void VkFrameRecord::CollectGarbage(VkFrameSlot& slot, ImGuiRendererVK& gui) {
    // Views before the images they look at.
    for (VkImageView view : slot.garbageViews) {
        vkDestroyImageView(mDev.mDevice, view, nullptr);
    }
    for (auto& [image, memory] : slot.garbageImages) {
        vkDestroyImage(mDev.mDevice, image, nullptr);
        vkFreeMemory(mDev.mDevice, memory, nullptr);
    }
    for (VkBuffer buffer : slot.garbageBuffers) {
        vkDestroyBuffer(mDev.mDevice, buffer, nullptr);
    }
    for (VkDeviceMemory memory : slot.garbageMemory) {
        vkFreeMemory(mDev.mDevice, memory, nullptr);
    }
    for (VkPipeline pipeline : slot.garbagePipelines) {
        vkDestroyPipeline(mDev.mDevice, pipeline, nullptr);
    }
    for (VkShaderModule module : slot.garbageModules) {
        vkDestroyShaderModule(mDev.mDevice, module, nullptr);
    }
    for (VkDescriptorSet set : slot.garbageGuiSets) {
        gui.RemoveTexture(set);
    }
    slot.garbageImages.clear();
    slot.garbageViews.clear();
    slot.garbageBuffers.clear();
    slot.garbageMemory.clear();
    slot.garbagePipelines.clear();
    slot.garbageModules.clear();
    slot.garbageGuiSets.clear();
}

void VkFrameRecord::RecycleSlot(ImGuiRendererVK& gui) {
    using Clock = Lumo::MonotonicClock;
    VkFrameSlot& slot = mFrames[mFrameSlot];
    // The flag is false on the slot's first use and after a skipped frame; a wait would then never
    // end.
    if (slot.fenceInFlight) {
        const auto start = Clock::now();
        VK_CHECK(vkWaitForFences(mDev.mDevice, 1, &slot.fence, VK_TRUE, UINT64_MAX));
        VK_CHECK(vkResetFences(mDev.mDevice, 1, &slot.fence));
        slot.fenceInFlight = false;
        VkStat().fenceMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // Everything from here on relies on the wait above: garbage may not be destroyed, nor a pool
    // reset, while commands that use them still run.
    CollectGarbage(slot, gui);
    VK_CHECK(vkResetCommandPool(mDev.mDevice, slot.commandPool, 0));
    slot.commandBuffersUsed = 0;
    for (VkDescriptorPool pool : slot.descriptorPools) {
        // Resetting a pool takes back its sets, so a set from AllocateTextureSet lasts only until
        // its slot is recycled.
        VK_CHECK(vkResetDescriptorPool(mDev.mDevice, pool, 0));
    }
    slot.descriptorPoolIndex = 0;
    mVertexRingOffset = 0;
    mVertexRingCapacity = slot.vertexCapacity;
    mStagingOffset = 0;
    // The handle came from the pool just reset, so it may not be continued; EnsureUploadCmd takes
    // another one.
    mUploadCmd = VK_NULL_HANDLE;
}

void VkFrameRecord::DestroyKeptImage() {
    if (mKeptImage != VK_NULL_HANDLE) {
        vkDestroyImage(mDev.mDevice, mKeptImage, nullptr);
        vkFreeMemory(mDev.mDevice, mKeptMemory, nullptr);
    }
    mKeptImage = VK_NULL_HANDLE;
    mKeptMemory = VK_NULL_HANDLE;
    mKeptValid = false;
}

// The device must be idle, as nothing here waits for it.
void VkFrameRecord::Destroy() {
    DestroySwapchainViews();
    if (mSwapchain != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(mDev.mDevice, mSwapchain, nullptr);
    }
    mSwapchain = VK_NULL_HANDLE;
    for (VkFrameSlot& slot : mFrames) {
        mRes.DestroyBuffer(slot.vertexBuffer, slot.vertexMemory);
        mRes.DestroyBuffer(slot.stagingBuffer, slot.stagingMemory);
        for (VkDescriptorPool pool : slot.descriptorPools) {
            vkDestroyDescriptorPool(mDev.mDevice, pool, nullptr);
        }
        // Destroying the pool also frees its command buffers, just as the descriptor pools free
        // their sets.
        vkDestroyCommandPool(mDev.mDevice, slot.commandPool, nullptr);
        vkDestroyFence(mDev.mDevice, slot.fence, nullptr);
        vkDestroySemaphore(mDev.mDevice, slot.imageAvailable, nullptr);
        vkDestroySemaphore(mDev.mDevice, slot.renderFinished, nullptr);
        // Drops the garbage lists without destroying what they hold, so CollectGarbage must have
        // run for each slot first.
        slot = VkFrameSlot{};
    }
    mRes.DestroyBuffer(mReadback.buffer, mReadback.memory);
    mRes.DestroyBuffer(mScreenReadback.buffer, mScreenReadback.memory);
    vkDestroyFence(mDev.mDevice, mReadbackFence, nullptr);
}

} // namespace Rastra
