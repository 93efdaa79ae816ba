/*
 * Draws Dear ImGui's output with Vulkan and makes the font atlas texture it needs.
 * CreateFontTexture uploads the atlas and keeps its descriptor set both in mFontSet and as the
 * atlas's texture id. For a frame, RenderDrawData copies the draw lists into the vertex and index
 * buffers of one slot, has SetupRenderState record the pipeline, buffers, viewport and transform,
 * then records an indexed draw for each command that is visible. Commands without a texture use
 * mFontSet and are skipped while that is null, so the font upload has to come before the first
 * frame that shows them.
 */
#include "rastra/backends/gfx_vulkan/ImGuiRendererVK.h"
#include "rastra/backends/gfx_vulkan/VkBuilders.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace Rastra {

// Builds image, memory and view, fills the image through a staging buffer and waits for the copy.
// The failure paths after the image exists go through DestroyFontTexture, and true means mFontSet
// can be bound.
bool ImGuiRendererVK::CreateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // One channel, the atlas's coverage, read as white with that alpha: a quarter of an RGBA upload.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // One byte per texel, so a 512 by 64 atlas takes 32768 bytes; the casts widen before
    // multiplying.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);

    VkImageCreateInfo image{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    image.imageType = VK_IMAGE_TYPE_2D;
    image.format = VK_FORMAT_R8_UNORM;
    image.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
    image.mipLevels = 1;
    image.arrayLayers = 1;
    image.samples = VK_SAMPLE_COUNT_1_BIT;
    image.tiling = VK_IMAGE_TILING_OPTIMAL;
    image.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VK_CHECK(vkCreateImage(mDevice, &image, nullptr, &mFontImage));
    if (mFontImage == VK_NULL_HANDLE) {
        return false;
    }
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(mDevice, mFontImage, &req);
    // Device-local memory cannot be counted on to be mappable, hence the staging buffer further
    // down.
    const int type = VkBuild::MemoryType(mMemoryProps, req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    // The clamp only keeps the cast meaningful: for -1 the test below stops before the allocation,
    // so type 0 is never used in its place.
    alloc.memoryTypeIndex = static_cast<uint32_t>(std::max(type, 0));
    if (type < 0 || vkAllocateMemory(mDevice, &alloc, nullptr, &mFontMemory) != VK_SUCCESS ||
        vkBindImageMemory(mDevice, mFontImage, mFontMemory, 0) != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: the GUI's font texture could not be made");
        DestroyFontTexture();
        return false;
    }
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = mFontImage;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = VK_FORMAT_R8_UNORM;
    // Puts the single channel into alpha and ones into the colours: a texel of 128 is sampled as
    // (1, 1, 1, 0.5), which lets the font share a pipeline with ordinary RGBA textures.
    view.components = {VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE, VK_COMPONENT_SWIZZLE_ONE,
                       VK_COMPONENT_SWIZZLE_R};
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VK_CHECK(vkCreateImageView(mDevice, &view, nullptr, &mFontView));

    // A one-shot upload through its own buffer and command pool: fonts are made rarely, outside frames.
    VkBuffer staging = VK_NULL_HANDLE;
    // Null handles and a size of 0 tell EnsureBuffer that there is no earlier buffer to reuse.
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    size_t stagingSize = 0;
    if (!EnsureBuffer(staging, stagingMemory, mapped, stagingSize, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT)) {
        DestroyFontTexture();
        return false;
    }
    std::memcpy(mapped, pixels, bytes);

    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = mQueueFamily;
    VkCommandPool pool = VK_NULL_HANDLE;
    VK_CHECK(vkCreateCommandPool(mDevice, &poolInfo, nullptr, &pool));
    VkCommandBufferAllocateInfo cmdInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cmdInfo.commandPool = pool;
    cmdInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cmdInfo.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    // Stays false when the pool or the command buffer could not be made, which leads to the
    // cleanup below.
    bool uploaded = false;
    if (pool != VK_NULL_HANDLE && vkAllocateCommandBuffers(mDevice, &cmdInfo, &cmd) == VK_SUCCESS) {
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cmd, &begin);
        VkImageMemoryBarrier toGeneral{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        toGeneral.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // UNDEFINED drops the old contents, which is fine because the copy overwrites the whole
        // image. No source access is named, as nothing has written to it before.
        toGeneral.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        toGeneral.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        // Must be set explicitly: 0 is a valid queue family index, so zeroed fields would not mean
        // "no ownership transfer".
        toGeneral.srcQueueFamilyIndex = toGeneral.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        toGeneral.image = mFontImage;
        toGeneral.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                             0, nullptr, 1, &toGeneral);
        // A row length and image height left at 0 mean tightly packed rows, which is how the atlas
        // was copied into the staging buffer.
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
        vkCmdCopyBufferToImage(cmd, staging, mFontImage, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
        // Makes the copied texels visible to later sampling. The layout stays GENERAL, so a plain
        // memory barrier is enough.
        VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        barrier.srcAccessMask = barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                             &barrier, 0, nullptr, 0, nullptr);
        vkEndCommandBuffer(cmd);
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cmd;
        VK_CHECK(vkQueueSubmit(mQueue, 1, &submit, VK_NULL_HANDLE));
        // The wait stands in for a fence: the pool and the staging buffer are destroyed right
        // after, and neither may still be in use by the GPU.
        uploaded = vkQueueWaitIdle(mQueue) == VK_SUCCESS;
    }
    if (pool != VK_NULL_HANDLE) {
        // Destroying the pool frees its command buffer too.
        vkDestroyCommandPool(mDevice, pool, nullptr);
    }
    FreeBuffer(staging, stagingMemory, mapped, stagingSize);
    if (!uploaded) {
        DestroyFontTexture();
        return false;
    }
    // The layout given here must match the one the barrier above left the image in.
    mFontSet = AddTexture(mFontSampler, mFontView, VK_IMAGE_LAYOUT_GENERAL);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(mFontSet));
    return mFontSet != VK_NULL_HANDLE;
}

// Records the state the draws rely on, except the scissor and the descriptor set, which
// RenderDrawData sets per command. It also runs in mid-frame when a draw list asks for a reset.
void ImGuiRendererVK::SetupRenderState(ImDrawData* drawData, VkCommandBuffer cmd, const FrameBuffers& buffers,
                                       int fbWidth, int fbHeight) {
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, mPipeline);
    // Without vertices the slot's buffers may not exist yet, and null buffers must not be bound.
    if (drawData->TotalVtxCount > 0) {
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &buffers.vertex, &offset);
        vkCmdBindIndexBuffer(cmd, buffers.index, 0,
                             sizeof(ImDrawIdx) == 2 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    }
    VkViewport viewport{0.0f, 0.0f, static_cast<float>(fbWidth), static_cast<float>(fbHeight), 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    float transform[4];
    // Scale, then offset, from ImGui's coordinates to clip space. With DisplayPos.x 0 and a width
    // of 1280 they are 2/1280 and -1, so x = 0 gives -1, 640 gives 0 and 1280 gives 1. DisplayPos
    // moves the origin when the display area does not start at 0.
    transform[0] = 2.0f / drawData->DisplaySize.x;
    transform[1] = 2.0f / drawData->DisplaySize.y;
    transform[2] = -1.0f - drawData->DisplayPos.x * transform[0];
    transform[3] = -1.0f - drawData->DisplayPos.y * transform[1];
    vkCmdPushConstants(cmd, mPipelineLayout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(transform), transform);
}

// Records into `cmd`, which must be inside a render pass that fits mPipeline. The slot's buffers
// are overwritten here, so the GPU must have finished the last frame that used the same slot.
void ImGuiRendererVK::RenderDrawData(ImDrawData* drawData, VkCommandBuffer cmd, uint32_t slot) {
    if (!IsInitialized() || drawData == nullptr || cmd == VK_NULL_HANDLE || slot >= mFrames.size()) {
        return;
    }
    // Framebuffer pixels, not ImGui units: 1280 units at a scale of 1.5 are 1920 pixels. A
    // minimised window gives 0 and draws nothing.
    const int fbWidth = static_cast<int>(drawData->DisplaySize.x * drawData->FramebufferScale.x);
    const int fbHeight = static_cast<int>(drawData->DisplaySize.y * drawData->FramebufferScale.y);
    if (fbWidth <= 0 || fbHeight <= 0) {
        return;
    }
    FrameBuffers& buffers = mFrames[slot];
    if (drawData->TotalVtxCount > 0) {
        const size_t vtxBytes = static_cast<size_t>(drawData->TotalVtxCount) * sizeof(ImDrawVert);
        const size_t idxBytes = static_cast<size_t>(drawData->TotalIdxCount) * sizeof(ImDrawIdx);
        if (!EnsureBuffer(buffers.vertex, buffers.vertexMemory, buffers.vertexMapped, buffers.vertexSize, vtxBytes,
                          VK_BUFFER_USAGE_VERTEX_BUFFER_BIT) ||
            !EnsureBuffer(buffers.index, buffers.indexMemory, buffers.indexMapped, buffers.indexSize, idxBytes,
                          VK_BUFFER_USAGE_INDEX_BUFFER_BIT)) {
            return;
        }
        // All lists are packed one after another in list order; the draw loop below counts its
        // offsets in the same order, so the two must change together.
        uint8_t* vtx = buffers.vertexMapped;
        uint8_t* idx = buffers.indexMapped;
        for (int n = 0; n < drawData->CmdListsCount; n++) {
            const ImDrawList* list = drawData->CmdLists[n];
            const size_t v = static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert);
            const size_t i = static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
            std::memcpy(vtx, list->VtxBuffer.Data, v);
            std::memcpy(idx, list->IdxBuffer.Data, i);
            vtx += v;
            idx += i;
        }
    }
    SetupRenderState(drawData, cmd, buffers, fbWidth, fbHeight);

    const ImVec2 clipOff = drawData->DisplayPos;
    const ImVec2 clipScale = drawData->FramebufferScale;
    // Where the current list starts in the shared buffers, in elements rather than bytes.
    uint32_t globalVtx = 0;
    uint32_t globalIdx = 0;
    // The set bound last, so that runs of commands with one texture bind it once.
    VkDescriptorSet bound = VK_NULL_HANDLE;
    for (int n = 0; n < drawData->CmdListsCount; n++) {
        const ImDrawList* list = drawData->CmdLists[n];
        for (int c = 0; c < list->CmdBuffer.Size; c++) {
            const ImDrawCmd* pcmd = &list->CmdBuffer[c];
            if (pcmd->UserCallback != nullptr) {
                // This value is a marker and not a real function, so it must be compared and never
                // called.
                if (pcmd->UserCallback == ImDrawCallback_ResetRenderState) {
                    SetupRenderState(drawData, cmd, buffers, fbWidth, fbHeight);
                    // Forgets the set so that the next draw binds its texture again after the
                    // reset.
                    bound = VK_NULL_HANDLE;
                } else {
                    pcmd->UserCallback(list, pcmd);
                }
                continue;
            }
            // Clip rectangles are in ImGui's coordinates: with DisplayPos.x 100 and a scale of 2,
            // a left edge of 150 becomes pixel 100. Clamping to the framebuffer matters because
            // Vulkan forbids negative scissor offsets.
            const float x0 = std::max((pcmd->ClipRect.x - clipOff.x) * clipScale.x, 0.0f);
            const float y0 = std::max((pcmd->ClipRect.y - clipOff.y) * clipScale.y, 0.0f);
            const float x1 = std::min((pcmd->ClipRect.z - clipOff.x) * clipScale.x, static_cast<float>(fbWidth));
            const float y1 = std::min((pcmd->ClipRect.w - clipOff.y) * clipScale.y, static_cast<float>(fbHeight));
            // Tested before the unsigned casts below, where a negative width would not convert to
            // anything useful.
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            VkRect2D scissor{};
            scissor.offset = {static_cast<int32_t>(x0), static_cast<int32_t>(y0)};
            scissor.extent = {static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
            vkCmdSetScissor(cmd, 0, 1, &scissor);
            // The texture id is the descriptor set of the texture; none means the font atlas.
            VkDescriptorSet set = reinterpret_cast<VkDescriptorSet>(pcmd->GetTexID());
            if (set == VK_NULL_HANDLE) {
                set = mFontSet;
            }
            if (set == VK_NULL_HANDLE) {
                continue;
            }
            if (set != bound) {
                vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, mPipelineLayout, 0, 1, &set, 0, nullptr);
                bound = set;
            }
            // Offsets within the list plus the list's start: if the first list has 100 vertices
            // and 300 indices, a command of the second with IdxOffset 6 and VtxOffset 0 reads from
            // index 306 and adds 100 to each index value.
            vkCmdDrawIndexed(cmd, pcmd->ElemCount, 1, pcmd->IdxOffset + globalIdx,
                             static_cast<int32_t>(pcmd->VtxOffset + globalVtx), 0);
        }
        // Advanced after the whole list, since each command's own offsets count from the start of
        // its list.
        globalIdx += static_cast<uint32_t>(list->IdxBuffer.Size);
        globalVtx += static_cast<uint32_t>(list->VtxBuffer.Size);
    }
}

} // namespace Rastra
