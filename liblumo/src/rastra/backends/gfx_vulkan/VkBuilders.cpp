/*
 * Creates the Vulkan objects that need the same boilerplate everywhere: shader modules, buffers
 * with their memory, single-subpass render passes and the default pipeline state. The makers
 * return null or false on failure, and the caller owns what they return. The Buffer overload that
 * takes property flags wraps MemoryType in a callback and hands it to the general one, which
 * allocates, binds, maps and cleans up through FreeBuffer.
 */
#include "rastra/backends/gfx_vulkan/VkBuilders.h"

#include <spdlog/spdlog.h>

namespace Rastra::VkBuild {

VkShaderModule ShaderModule(VkDevice device, const std::vector<uint32_t>& words) {
    if (words.empty()) {
        return VK_NULL_HANDLE;
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants bytes here, not words: 100 words are 400 bytes.
    info.codeSize = words.size() * sizeof(uint32_t);
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    VK_CHECK(vkCreateShaderModule(device, &info, nullptr, &module));
    return module;
}

// Bit i of `typeBits` allows type i. With bits 0110, types 1 and 2 are candidates; if only type 2
// has all the flags the result is 2.
int MemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits, VkMemoryPropertyFlags props) {
    // The limit of 32 keeps the shift within the width of the mask.
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < 32; i++) {
        // Comparing with `props` demands every flag; a plain non-zero test would accept a type
        // that is host-visible but not coherent when both are wanted.
        if ((typeBits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & props) == props) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Buffer(VkDevice device, VkDeviceSize size, VkBufferUsageFlags usage,
            const std::function<int(uint32_t typeBits)>& chooseType, VkBuffer& buffer, VkDeviceMemory& bufferMemory,
            uint8_t** mapped) {
    // The outputs are cleared without being freed, so a caller reusing its variables must release
    // the old buffer first.
    buffer = VK_NULL_HANDLE;
    bufferMemory = VK_NULL_HANDLE;
    if (mapped != nullptr) {
        *mapped = nullptr;
    }
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VK_CHECK(vkCreateBuffer(device, &info, nullptr, &buffer));
    if (buffer == VK_NULL_HANDLE) {
        return false;
    }
    VkMemoryRequirements req{};
    vkGetBufferMemoryRequirements(device, buffer, &req);
    // Memory without the wanted properties (a mapping of memory the CPU cannot see) is worse than none.
    const int type = chooseType(req.memoryTypeBits);
    bool ok = type >= 0;
    if (ok) {
        VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        // The required size can be larger than `size` because of alignment, so it is what must be
        // allocated.
        alloc.allocationSize = req.size;
        alloc.memoryTypeIndex = static_cast<uint32_t>(type);
        VK_CHECK(vkAllocateMemory(device, &alloc, nullptr, &bufferMemory));
        ok = bufferMemory != VK_NULL_HANDLE;
    }
    // From here `ok` carries a failure past the remaining steps to the single cleanup at the end.
    if (ok) {
        const VkResult bound = vkBindBufferMemory(device, buffer, bufferMemory, 0);
        if (bound != VK_SUCCESS) {
            VkCheckFailed(bound, "vkBindBufferMemory", __LINE__);
            ok = false;
        }
    }
    if (ok && mapped != nullptr) {
        void* data = nullptr;
        // The mapping stays open for the buffer's life; freeing the memory ends it.
        const VkResult result = vkMapMemory(device, bufferMemory, 0, VK_WHOLE_SIZE, 0, &data);
        if (result != VK_SUCCESS || data == nullptr) {
            VkCheckFailed(result, "vkMapMemory", __LINE__);
            ok = false;
        }
        *mapped = static_cast<uint8_t*>(data);
    }
    if (!ok) {
        // Never leave a half-made buffer behind: callers test for the handle.
        FreeBuffer(device, buffer, bufferMemory);
        if (mapped != nullptr) {
            *mapped = nullptr;
        }
    }
    return ok;
}

bool Buffer(VkDevice device, const VkPhysicalDeviceMemoryProperties& memory, VkDeviceSize size,
            VkBufferUsageFlags usage, VkMemoryPropertyFlags props, VkBuffer& buffer, VkDeviceMemory& bufferMemory,
            uint8_t** mapped) {
    // Captures by reference, which is fine because the callback is used only during the call
    // below.
    const auto choose = [&](uint32_t typeBits) {
        const int type = MemoryType(memory, typeBits, props);
        if (type < 0) {
            SPDLOG_ERROR("Vulkan: no suitable memory type (bits {:x}, props {:x})", typeBits, props);
        }
        return type;
    };
    return Buffer(device, size, usage, choose, buffer, bufferMemory, mapped);
}

// Takes null handles, so it also serves half-made buffers. Both are nulled afterwards, which makes
// a second call do nothing. The GPU must be done with the buffer.
void FreeBuffer(VkDevice device, VkBuffer& buffer, VkDeviceMemory& memory) {
    if (buffer != VK_NULL_HANDLE) {
        vkDestroyBuffer(device, buffer, nullptr);
    }
    if (memory != VK_NULL_HANDLE) {
        vkFreeMemory(device, memory, nullptr);
    }
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
}

VkRenderPass RenderPass(VkDevice device, const VkAttachmentDescription* attachments, uint32_t count,
                        const VkSubpassDescription& subpass) {
    VkSubpassDependency deps[2] = {};
    for (int i = 0; i < 2; i++) {
        // The first dependency runs from outside into subpass 0, the second from subpass 0 back
        // out, so earlier writes are visible to the pass and its writes to whatever follows.
        deps[i].srcSubpass = i == 0 ? VK_SUBPASS_EXTERNAL : 0;
        deps[i].dstSubpass = i == 0 ? 0 : VK_SUBPASS_EXTERNAL;
        deps[i].srcStageMask = deps[i].dstStageMask = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
        deps[i].srcAccessMask = deps[i].dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    }
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = count;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 2;
    info.pDependencies = deps;
    VkRenderPass pass = VK_NULL_HANDLE;
    VK_CHECK(vkCreateRenderPass(device, &info, nullptr, &pass));
    return pass;
}

// Fills in only what differs from zero; blending and the depth test stay off because their flags
// are left at zero.
PipelineState::PipelineState(VkShaderModule vs, VkShaderModule fs, VkSampleCountFlagBits samples) {
    const VkShaderModule modules[2] = {vs, fs};
    const VkShaderStageFlagBits kinds[2] = {VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT};
    for (int i = 0; i < 2; i++) {
        stages[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[i].stage = kinds[i];
        stages[i].module = modules[i];
        // Both shaders must name their entry point main.
        stages[i].pName = "main";
    }
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // Only the counts are given: the rectangles are dynamic state and must be set in the command
    // buffer before drawing.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    multisample.rasterizationSamples = samples;
    depthStencil.depthCompareOp = VK_COMPARE_OP_ALWAYS;
    blend.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    colorBlend.attachmentCount = 1;
    // A pointer into this very object; a copy would still point at the original's `blend`, which
    // is why copying is deleted.
    colorBlend.pAttachments = &blend;
}

VkGraphicsPipelineCreateInfo PipelineState::CreateInfo(VkPipelineLayout layout, VkRenderPass renderPass) {
    // Read here rather than in the constructor, so callers may add dynamic states until now.
    // Growing the vector after this call could leave the pointer dangling.
    dynamic.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();
    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.renderPass = renderPass;
    info.subpass = 0;
    return info;
}

} // namespace Rastra::VkBuild
