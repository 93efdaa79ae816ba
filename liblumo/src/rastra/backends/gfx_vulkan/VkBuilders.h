#pragma once

#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstdint>
#include <functional>
#include <vector>

// Small makers that the backend's parts share: shader modules, host-visible buffers and the fixed-function state
// every pipeline starts from. Failing Vulkan calls go through VkCheckFailed.
namespace Rastra::VkBuild {

// A shader module of the words; null when there are none or the creation failed.
VkShaderModule ShaderModule(VkDevice device, const std::vector<uint32_t>& words);

// The first memory type among `typeBits` with every flag of `props`; -1 when there is none.
int MemoryType(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeBits, VkMemoryPropertyFlags props);

// A buffer of `size` bytes with memory of its own, of the type `chooseType` picks from the buffer's allowed types
// (-1: none fits), bound and, when `mapped` is given, mapped whole. On any failure nothing is left and false is
// returned.
bool Buffer(VkDevice device, VkDeviceSize size, VkBufferUsageFlags usage,
            const std::function<int(uint32_t typeBits)>& chooseType, VkBuffer& buffer, VkDeviceMemory& bufferMemory,
            uint8_t** mapped);
// The same with the first memory type that has every flag of `props`; no such type is logged as an error.
bool Buffer(VkDevice device, const VkPhysicalDeviceMemoryProperties& memory, VkDeviceSize size,
            VkBufferUsageFlags usage, VkMemoryPropertyFlags props, VkBuffer& buffer, VkDeviceMemory& bufferMemory,
            uint8_t** mapped);
void FreeBuffer(VkDevice device, VkBuffer& buffer, VkDeviceMemory& memory);

// A render pass of one subpass over the attachments, with memory dependencies on everything before and after it
// (every image stays in the general layout, so these stand in for layout transitions). Null on failure.
VkRenderPass RenderPass(VkDevice device, const VkAttachmentDescription* attachments, uint32_t count,
                        const VkSubpassDescription& subpass);

// The state a pipeline of one colour attachment starts from: triangle lists, one dynamic viewport and scissor, filled
// polygons without culling, counter-clockwise front faces, RGBA written without blending, no depth test, no vertex
// input. Callers change what differs; the create info points into this record, so it must outlive the creation.
struct PipelineState {
    PipelineState(VkShaderModule vs, VkShaderModule fs, VkSampleCountFlagBits samples);
    PipelineState(const PipelineState&) = delete;
    PipelineState& operator=(const PipelineState&) = delete;

    VkGraphicsPipelineCreateInfo CreateInfo(VkPipelineLayout layout, VkRenderPass renderPass);

    VkPipelineShaderStageCreateInfo stages[2]{};
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    VkPipelineDepthStencilStateCreateInfo depthStencil{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendAttachmentState blend{};
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    std::vector<VkDynamicState> dynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
};

} // namespace Rastra::VkBuild
