/*
 * Turns a program's shader modules and a packed render-state key into Vulkan pipelines, and
 * remembers which keys were used so that warm-up can build them ahead. A draw goes through
 * GetPipelineForState, which reduces the key to a slot, looks in the program's own map and calls
 * CreatePipeline on a miss; a key's first use then goes to the list file. Prebuild workers call
 * CreatePipeline from their own threads, hence the atomic counters. CreateDrawLayout must run
 * before the first pipeline is made, and the destroy functions need the workers stopped and the
 * GPU finished with the objects.
 */
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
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

constexpr const char* kSelfTestVertex = "#version 450\nlayout(location = 0) in vec4 aPos;\n"
                                        "void main() { gl_Position = aPos; }\n";
// Two outputs at location 0 with index 0 and 1 are the dual-source form, the one the SRC1_ALPHA
// blend factors in CreatePipeline read from.
constexpr const char* kSelfTestFragment = "#version 450\n"
                                          "layout(location = 0, index = 0) out vec4 outColor;\n"
                                          "layout(location = 0, index = 1) out vec4 outColor1;\n"
                                          "void main() { outColor = vec4(1.0); outColor1 = vec4(0.5); }\n";

// The order matters: CreatePipeline takes the first three entries on every device and all six only
// when depth state is dynamic.
const VkDynamicState dynamicStates[6] = {
    VK_DYNAMIC_STATE_VIEWPORT,
    VK_DYNAMIC_STATE_SCISSOR,
    VK_DYNAMIC_STATE_DEPTH_BIAS,
    VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE_EXT,
    VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE_EXT,
    VK_DYNAMIC_STATE_DEPTH_COMPARE_OP_EXT,
};

} // namespace

// Different pairs may share a hash value; the pool's map still compares both ids, so a collision
// costs time, not correctness.
size_t vk_hash_pair_shader_ids::operator()(const std::pair<uint64_t, uint64_t>& p) const noexcept {
    return static_cast<size_t>(VkRules::VkCantor(p.first, p.second));
}

uint32_t VkPipelineRecord::PipelineSlot(uint32_t key) const {
    return VkRules::PipelineSlot(key, mDev.mDynamicDepth);
}

// Reads mWarmMsaa, so PrebuildShadersAsync sets that before it queues anything.
std::vector<uint32_t> VkPipelineRecord::WarmPipelineSlots(const std::vector<uint32_t>& recipes) const {
    return VkRules::WarmPipelineSlots(recipes, mWarmMsaa, mDev.mDynamicDepth);
}

// The callers pass a slot as the key. A program without both modules yields null, which they store
// like any other result.
VkPipeline VkPipelineRecord::CreatePipeline(const BuiltProgramVK& built, uint32_t key) {
    if (built.vs == VK_NULL_HANDLE || built.fs == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    // The low four bits hold the sample count, and 0 means 1. Vulkan's sample flags equal their
    // counts, so the cast is direct: 0x94 gives 4, which is VK_SAMPLE_COUNT_4_BIT.
    const uint32_t samples = std::max<uint32_t>(key & 0x0f, 1);
    VkBuild::PipelineState state(built.vs, built.fs, static_cast<VkSampleCountFlagBits>(samples));
    // The stride is in bytes: 9 floats per vertex give 36. The create info only points at this
    // local, so it has to live until the pipeline is created.
    VkVertexInputBindingDescription binding{0, static_cast<uint32_t>(built.numFloats) * 4u,
                                            VK_VERTEX_INPUT_RATE_VERTEX};
    state.vertexInput.vertexBindingDescriptionCount = 1;
    state.vertexInput.pVertexBindingDescriptions = &binding;
    state.vertexInput.vertexAttributeDescriptionCount = built.attribCount;
    state.vertexInput.pVertexAttributeDescriptions = built.attribs.data();
    state.raster.depthClampEnable = mDev.mHasDepthClamp ? VK_TRUE : VK_FALSE;
    // The bias amounts are dynamic either way. With dynamic depth the bias is on in every
    // pipeline, and a draw that wants none has to set zero amounts.
    state.raster.depthBiasEnable = ((key & 0x80) != 0 || mDev.mDynamicDepth) ? VK_TRUE : VK_FALSE;

    const VkRules::DepthState depth = VkRules::DepthStateOf(key);
    // With dynamic depth Vulkan ignores these three values and uses those set in the command
    // buffer.
    state.depthStencil.depthTestEnable = depth.testEnable ? VK_TRUE : VK_FALSE;
    state.depthStencil.depthWriteEnable = depth.writeEnable ? VK_TRUE : VK_FALSE;
    state.depthStencil.depthCompareOp = depth.compareOp;

    VkPipelineColorBlendAttachmentState& blend = state.blend;
    if (built.useAlphaBlend) {
        blend.blendEnable = VK_TRUE;
        if (mDev.mHasDualSrcBlend) {
            // Colour is weighted by the alpha of the second shader output, while the alpha channel
            // uses that of the first. With source and target alpha both 0.5, the target ends at
            // 0.5 + 0.5 * 0.5 = 0.75; the single-source branch below gives 0.25 + 0.25 = 0.5.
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
    state.dynamicStates.assign(std::begin(dynamicStates), std::begin(dynamicStates) + (mDev.mDynamicDepth ? 6 : 3));

    // The render pass depends on the swapchain format as well as the key, which is why
    // DropPipelines has to discard pipelines when that format changes.
    VkGraphicsPipelineCreateInfo info =
        state.CreateInfo(mPipelineLayout, mRes.GetRenderPass(samples, (key & 0x10) != 0, mFrame.mSwapchainFormat));
    VkPipelineCreationFeedbackEXT feedback{};
    VkPipelineCreationFeedbackEXT stageFeedback[2] = {};
    VkPipelineCreationFeedbackCreateInfoEXT feedbackInfo{VK_STRUCTURE_TYPE_PIPELINE_CREATION_FEEDBACK_CREATE_INFO_EXT};
    if (mDev.mHasCreationFeedback) {
        feedbackInfo.pPipelineCreationFeedback = &feedback;
        // Has to match the number of shader stages, here vertex and fragment.
        feedbackInfo.pipelineStageCreationFeedbackCount = 2;
        feedbackInfo.pPipelineStageCreationFeedbacks = stageFeedback;
        info.pNext = &feedbackInfo;
    }

    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = vkCreateGraphicsPipelines(mDev.mDevice, mPipelineCache, 1, &info, nullptr, &pipeline);
    // Counts attempts, so failed creations are included.
    mPipelinesCreated++;
    if (result != VK_SUCCESS) {
        SPDLOG_ERROR("Vulkan: pipeline creation failed ({}) for render state {:x}", static_cast<int>(result), key);
        return VK_NULL_HANDLE;
    }
    // The hit bit means something only when the valid bit is set too, so both are required.
    constexpr VkPipelineCreationFeedbackFlags kHit =
        VK_PIPELINE_CREATION_FEEDBACK_VALID_BIT_EXT |
        VK_PIPELINE_CREATION_FEEDBACK_APPLICATION_PIPELINE_CACHE_HIT_BIT_EXT;
    if (mDev.mHasCreationFeedback && (feedback.flags & kHit) == kHit) {
        mPipelineCacheHits++;
    }
    return pipeline;
}

// Looks up by slot but records by full key, so two keys that share one pipeline each get their own
// line in the list. A failed creation is kept as null and not tried again on the next draw.
VkPipeline VkPipelineRecord::GetPipelineForState(ShaderProgramVK& program, uint32_t key) {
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
    // One bit per key in four 64-bit words, so keys must stay below 256. Key 0x91 is 145: word 2,
    // bit 17. The bit spares later draws the set lookup in RecordPipeline, and null pipelines are
    // left unrecorded.
    if (pipeline != VK_NULL_HANDLE && (program.recordedKeys[key / 64] & (uint64_t{1} << (key % 64))) == 0) {
        program.recordedKeys[key / 64] |= uint64_t{1} << (key % 64);
        RecordPipeline(program.shader_id0, program.shader_id1, key);
    }
    return pipeline;
}

void VkPipelineRecord::RecordPipeline(uint64_t id0, uint64_t id1, uint32_t key) {
    // Set before the early return, because even a key already on the list may have put new data
    // into the pipeline cache.
    mPipelineCacheDirty = true;
    // A key loaded through AddRecordedPipeline is already in the set and so is not appended a
    // second time.
    if (!mKnownPipelines.insert({id0, id1, key}).second || mPipelineListPath.empty()) {
        return;
    }
    if (std::FILE* file = Lumo::RegularFile::OpenForAppend(mPipelineListPath)) {
        std::fprintf(file, "%016llx %016llx %x\n", static_cast<unsigned long long>(id0),
                     static_cast<unsigned long long>(id1), key);
        std::fclose(file);
    }
}

// Creating the entry is enough to have the program built ahead, since PrebuildShadersAsync queues
// every program in mPipelineList. Repeated recipes are dropped and the order of the rest is kept.
void VkPipelineRecord::AddPipelineRecipe(uint64_t id0, uint64_t id1, uint32_t state) {
    std::vector<uint32_t>& recipes = mPipelineList[{id0, id1}];
    if (std::find(recipes.begin(), recipes.end(), state) == recipes.end()) {
        recipes.push_back(state);
    }
}

void VkPipelineRecord::AddRecordedPipeline(uint64_t id0, uint64_t id1, uint32_t key) {
    mKnownPipelines.insert({id0, id1, key});
    // The sample count is stripped so that the recipe can follow the current multisampling
    // setting; single-sample keys are also kept as they are. Key 0x94 adds 0x90, while 0x91 adds
    // both 0x90 and 0x91.
    AddPipelineRecipe(id0, id1, key & ~0x0fu);
    if ((key & 0x0f) == 1) {
        AddPipelineRecipe(id0, id1, key);
    }
}

// One set of six combined samplers and 20 bytes of fragment push constants for every draw.
void VkPipelineRecord::CreateDrawLayout() {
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
    VK_CHECK(vkCreateDescriptorSetLayout(mDev.mDevice, &setInfo, nullptr, &mTextureSetLayout));
    // The range is visible to the fragment stage alone, so a push has to name exactly that stage.
    VkPushConstantRange push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(VulkanPushConstants)};
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &mTextureSetLayout;
    layoutInfo.pushConstantRangeCount = 1;
    layoutInfo.pPushConstantRanges = &push;
    VK_CHECK(vkCreatePipelineLayout(mDev.mDevice, &layoutInfo, nullptr, &mPipelineLayout));
}

void VkPipelineRecord::RunSelfTest() {
    const std::vector<uint32_t> vs = CompileGlslToSpirv(mShaderCache, kSelfTestVertex, true);
    const std::vector<uint32_t> fs = CompileGlslToSpirv(mShaderCache, kSelfTestFragment, false);
    VkShaderModule modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
    // If either stage fails to compile, no module is made and the report says FAILED, with a word
    // count of 0 for the failed stage.
    if (!vs.empty() && !fs.empty()) {
        modules[0] = VkBuild::ShaderModule(mDev.mDevice, vs);
        modules[1] = VkBuild::ShaderModule(mDev.mDevice, fs);
    }
    const bool ok = modules[0] != VK_NULL_HANDLE && modules[1] != VK_NULL_HANDLE;
    std::fprintf(stderr, "[vulkan] selftest on %s: SPIR-V %zu + %zu words, shader modules %s\n",
                 mDev.mDeviceProps.deviceName, vs.size(), fs.size(), ok ? "ok" : "FAILED");
    for (VkShaderModule m : modules) {
        if (m != VK_NULL_HANDLE) {
            vkDestroyShaderModule(mDev.mDevice, m, nullptr);
        }
    }
}

// Walks mPrebuilt without its mutex, so StopPrebuild has to come first.
void VkPipelineRecord::DestroyPrograms() {
    for (auto& [ids, program] : mShaderProgramPool) {
        DestroyBuiltProgram(program.built);
    }
    mShaderProgramPool.clear();
    for (auto& [ids, built] : mPrebuilt) {
        DestroyBuiltProgram(built);
    }
    mPrebuilt.clear();
}

// Handles that were never created may be null here, as Vulkan's destroy calls ignore null. Unsaved
// pipeline cache data is lost at this point.
void VkPipelineRecord::DestroyLayouts() {
    vkDestroyPipelineCache(mDev.mDevice, mPipelineCache, nullptr);
    vkDestroyPipelineLayout(mDev.mDevice, mPipelineLayout, nullptr);
    vkDestroyDescriptorSetLayout(mDev.mDevice, mTextureSetLayout, nullptr);
    mPipelineCache = VK_NULL_HANDLE;
}

// The shader modules stay, so GetPipelineForState rebuilds each pipeline on its next use. The
// recorded bits stay as well, and rebuilt keys are not listed again.
void VkPipelineRecord::DropPipelines() {
    for (auto& [ids, program] : mShaderProgramPool) {
        VkFrameSlot& slot = mFrame.Current();
        for (auto& [key, pipeline] : program.built.pipelines) {
            if (pipeline != VK_NULL_HANDLE) {
                // Recorded commands may still refer to this pipeline, so its destruction is left
                // to the frame slot.
                slot.garbagePipelines.push_back(pipeline);
            }
        }
        program.built.pipelines.clear();
    }
    // The workers add to mPrebuilt, whereas the pool above belongs to the render thread and needs
    // no lock.
    std::lock_guard lock(mPrebuildMutex);
    for (auto& [ids, built] : mPrebuilt) {
        for (auto& [key, pipeline] : built.pipelines) {
            if (pipeline != VK_NULL_HANDLE) {
                vkDestroyPipeline(mDev.mDevice, pipeline, nullptr);
            }
        }
        built.pipelines.clear();
    }
}

} // namespace Rastra
