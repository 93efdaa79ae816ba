#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>

namespace Rastra {

namespace {

const VkDynamicState dynamicStates[6] = {
    VK_DYNAMIC_STATE_VIEWPORT,
    VK_DYNAMIC_STATE_SCISSOR,
    VK_DYNAMIC_STATE_DEPTH_BIAS,
    VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE_EXT,
    VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE_EXT,
    VK_DYNAMIC_STATE_DEPTH_COMPARE_OP_EXT,
};

} // namespace

uint32_t GfxRenderingAPIVK::ClampMsaa(uint32_t level) const {
    return VkRules::ClampMsaa(level, mDeviceProps.limits.framebufferColorSampleCounts);
}

uint32_t GfxRenderingAPIVK::PipelineSlot(uint32_t key) const {
    return VkRules::PipelineSlot(key, mDynamicDepth);
}

std::vector<uint32_t> GfxRenderingAPIVK::WarmPipelineSlots(const std::vector<uint32_t>& recipes) const {
    return VkRules::WarmPipelineSlots(recipes, mWarmMsaa, mDynamicDepth);
}

VkPipeline GfxRenderingAPIVK::CreatePipeline(const BuiltProgramVK& built, uint32_t key) {
    if (built.vs == VK_NULL_HANDLE || built.fs == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    const uint32_t samples = std::max<uint32_t>(key & 0x0f, 1);
    VkBuild::PipelineState state(built.vs, built.fs, static_cast<VkSampleCountFlagBits>(samples));
    VkVertexInputBindingDescription binding{0, static_cast<uint32_t>(built.numFloats) * 4u,
                                            VK_VERTEX_INPUT_RATE_VERTEX};
    state.vertexInput.vertexBindingDescriptionCount = 1;
    state.vertexInput.pVertexBindingDescriptions = &binding;
    state.vertexInput.vertexAttributeDescriptionCount = built.attribCount;
    state.vertexInput.pVertexAttributeDescriptions = built.attribs.data();
    state.raster.depthClampEnable = mHasDepthClamp ? VK_TRUE : VK_FALSE;
    state.raster.depthBiasEnable = ((key & 0x80) != 0 || mDynamicDepth) ? VK_TRUE : VK_FALSE;

    const VkRules::DepthState depth = VkRules::DepthStateOf(key);
    state.depthStencil.depthTestEnable = depth.testEnable ? VK_TRUE : VK_FALSE;
    state.depthStencil.depthWriteEnable = depth.writeEnable ? VK_TRUE : VK_FALSE;
    state.depthStencil.depthCompareOp = depth.compareOp;

    VkPipelineColorBlendAttachmentState& blend = state.blend;
    if (built.useAlphaBlend) {
        blend.blendEnable = VK_TRUE;
        if (mHasDualSrcBlend) {
            blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC1_ALPHA;
            blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
            blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
            blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        } else {
            blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
            blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
            blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
            blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        }
        blend.colorBlendOp = VK_BLEND_OP_ADD;
        blend.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    state.dynamicStates.assign(std::begin(dynamicStates), std::begin(dynamicStates) + (mDynamicDepth ? 6 : 3));

    VkGraphicsPipelineCreateInfo info = state.CreateInfo(mPipelineLayout, GetRenderPass(samples, (key & 0x10) != 0));
    VkPipelineCreationFeedbackEXT feedback{};
    VkPipelineCreationFeedbackEXT stageFeedback[2] = {};
    VkPipelineCreationFeedbackCreateInfoEXT feedbackInfo{VK_STRUCTURE_TYPE_PIPELINE_CREATION_FEEDBACK_CREATE_INFO_EXT};
    if (mHasCreationFeedback) {
        feedbackInfo.pPipelineCreationFeedback = &feedback;
        feedbackInfo.pipelineStageCreationFeedbackCount = 2;
        feedbackInfo.pPipelineStageCreationFeedbacks = stageFeedback;
        info.pNext = &feedbackInfo;
    }

    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = vkCreateGraphicsPipelines(mDevice, mPipelineCache, 1, &info, nullptr, &pipeline);
    mPipelinesCreated++;
    if (result != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: pipeline creation failed ({}) for render state {:x}", static_cast<int>(result), key);
        return VK_NULL_HANDLE;
    }
    constexpr VkPipelineCreationFeedbackFlags kHit =
        VK_PIPELINE_CREATION_FEEDBACK_VALID_BIT_EXT |
        VK_PIPELINE_CREATION_FEEDBACK_APPLICATION_PIPELINE_CACHE_HIT_BIT_EXT;
    if (mHasCreationFeedback && (feedback.flags & kHit) == kHit) {
        mPipelineCacheHits++;
    }
    return pipeline;
}

VkPipeline GfxRenderingAPIVK::GetPipelineForState(ShaderProgramVK& program, const FramebufferVK& framebuffer) {
    const uint32_t key = VkRules::PipelineKey(framebuffer.mMsaaLevel, framebuffer.mHasDepthBuffer,
                                              mCurrentDepthTest != 0, mCurrentDepthMask != 0, mCurrentZmodeDecal != 0);
    const uint32_t slot = PipelineSlot(key);
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (const auto it = program.built.pipelines.find(slot); it != program.built.pipelines.end()) {
        pipeline = it->second;
    } else {
        const auto start = Lumo::MonotonicClock::now();
        pipeline = CreatePipeline(program.built, slot);
        program.built.pipelines[slot] = pipeline;
        const double ms = std::chrono::duration<double, std::milli>(Lumo::MonotonicClock::now() - start).count();
        VkStat().pipelines++;
        VkStat().pipelineMs += ms;
        if (VulkanEnv::TraceWarmup()) {
            std::fprintf(stderr, "[vkcache] pipeline built on first draw: %016llx %016llx %x in %.1f ms\n",
                         static_cast<unsigned long long>(program.shader_id0),
                         static_cast<unsigned long long>(program.shader_id1), key, ms);
        }
    }
    if (pipeline != VK_NULL_HANDLE && (program.recordedKeys[key / 64] & (uint64_t{1} << (key % 64))) == 0) {
        program.recordedKeys[key / 64] |= uint64_t{1} << (key % 64);
        RecordPipeline(program.shader_id0, program.shader_id1, key);
    }
    return pipeline;
}

void GfxRenderingAPIVK::RecordPipeline(uint64_t id0, uint64_t id1, uint32_t key) {
    mPipelineCacheDirty = true;
    if (!mKnownPipelines.insert({id0, id1, key}).second || mPipelineListPath.empty()) {
        return;
    }
    if (std::FILE* file = Lumo::RegularFile::OpenForAppend(mPipelineListPath)) {
        std::fprintf(file, "%016llx %016llx %x\n", static_cast<unsigned long long>(id0),
                     static_cast<unsigned long long>(id1), key);
        std::fclose(file);
    }
}

void GfxRenderingAPIVK::AddPipelineRecipe(uint64_t id0, uint64_t id1, uint32_t state) {
    std::vector<uint32_t>& recipes = mPipelineList[{id0, id1}];
    if (std::find(recipes.begin(), recipes.end(), state) == recipes.end()) {
        recipes.push_back(state);
    }
}

void GfxRenderingAPIVK::AddRecordedPipeline(uint64_t id0, uint64_t id1, uint32_t key) {
    mKnownPipelines.insert({id0, id1, key});
    AddPipelineRecipe(id0, id1, key & ~0x0fu);
    if ((key & 0x0f) == 1) {
        AddPipelineRecipe(id0, id1, key);
    }
}

} // namespace Rastra
