/*
 * Sets up and owns the Vulkan objects the GUI is drawn with: one pipeline, a descriptor set per
 * texture, and vertex and index buffers per frame slot. Init builds the fixed objects and undoes
 * everything if one is missing; a non-null mDevice marks the renderer as ready. Textures take
 * their sets from a growing list of pools, and a map remembers which pool each set came from so it
 * can be freed. NewFrame keeps the font texture matched to the current GUI context. Replacing the
 * pipeline or the font texture, and shutting down, first wait for the device to go idle.
 */
#include "rastra/backends/gfx_vulkan/ImGuiRendererVK.h"

#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkBuilders.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace Rastra {

namespace {

// The three input locations must match the attributes in CreatePipeline, and the two vec2 push
// constants fill the 16-byte range declared in Init.
constexpr const char* kVertexSource = R"(#version 450
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(push_constant) uniform Transform {
    vec2 scale;
    vec2 translate;
} pc;
layout(location = 0) out vec4 vColor;
layout(location = 1) out vec2 vUV;
void main() {
    vColor = aColor;
    vUV = aUV;
    gl_Position = vec4(aPos * pc.scale + pc.translate, 0.0, 1.0);
}
)";

constexpr const char* kFragmentSource = R"(#version 450
layout(set = 0, binding = 0) uniform sampler2D uTex;
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vColor * texture(uTex, vUV);
}
)";

// Sets one descriptor pool can hold; with all of them in use, the 1025th texture makes AddTexture
// create a second pool.
constexpr uint32_t kSetsPerPool = 1024;

} // namespace

ImGuiRendererVK::~ImGuiRendererVK() {
    Shutdown();
}

// Calling it again releases the earlier objects first. mDevice is stored before anything is
// created, so Shutdown can clean up a half-finished set-up.
bool ImGuiRendererVK::Init(const InitInfo& info) {
    Shutdown();
    mDevice = info.device;
    mQueue = info.queue;
    mQueueFamily = info.queueFamily;
    mSamples = info.samples;
    vkGetPhysicalDeviceMemoryProperties(info.physicalDevice, &mMemoryProps);
    // Keeps at least one slot even when framesInFlight is 0.
    mFrames.assign(std::max<uint32_t>(info.framesInFlight, 1), FrameBuffers{});

    // Stands in when the caller gives no cache, so the compiler calls below have an object to
    // refer to; static, so it outlives this call.
    static const ShaderDiskCache kNoCache;
    const ShaderDiskCache& cache = info.spirvCache != nullptr ? *info.spirvCache : kNoCache;
    mVertexModule = VkBuild::ShaderModule(mDevice, CompileGlslToSpirv(cache, kVertexSource, true));
    mFragmentModule = VkBuild::ShaderModule(mDevice, CompileGlslToSpirv(cache, kFragmentSource, false));

    VkSamplerCreateInfo sampler{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sampler.magFilter = VK_FILTER_LINEAR;
    sampler.minFilter = VK_FILTER_LINEAR;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    // Clamping stops linear filtering at the atlas edge from blending in texels of the opposite
    // side.
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler.maxLod = 0.0f;
    VK_CHECK(vkCreateSampler(mDevice, &sampler, nullptr, &mFontSampler));

    // AddTexture allocates every set with this layout, so any registered texture fits the one
    // pipeline.
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = 0;
    binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    binding.descriptorCount = 1;
    binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo layout{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layout.bindingCount = 1;
    layout.pBindings = &binding;
    VK_CHECK(vkCreateDescriptorSetLayout(mDevice, &layout, nullptr, &mSetLayout));

    VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(float) * 4};
    VkPipelineLayoutCreateInfo pipelineLayout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayout.setLayoutCount = 1;
    pipelineLayout.pSetLayouts = &mSetLayout;
    pipelineLayout.pushConstantRangeCount = 1;
    pipelineLayout.pPushConstantRanges = &push;
    VK_CHECK(vkCreatePipelineLayout(mDevice, &pipelineLayout, nullptr, &mPipelineLayout));

    // CreatePipeline comes last in the chain because it needs the shader modules and the pipeline
    // layout; a null handle before it skips the call.
    const bool ok = mVertexModule != VK_NULL_HANDLE && mFragmentModule != VK_NULL_HANDLE &&
                    mFontSampler != VK_NULL_HANDLE && mSetLayout != VK_NULL_HANDLE &&
                    mPipelineLayout != VK_NULL_HANDLE && CreatePipeline(info.renderPass);
    if (!ok) {
        SPDLOG_ERROR("Vulkan: the GUI renderer could not be set up");
        Shutdown();
        return false;
    }
    ImGuiIO* io = ImGui::GetCurrentContext() != nullptr ? &ImGui::GetIO() : nullptr;
    if (io != nullptr) {
        io->BackendRendererName = "quenlow_vulkan";
        // Lets ImGui emit draw commands with a vertex offset, so a list can exceed 65,536 vertices
        // with 16-bit indices. Drawing must therefore apply each command's VtxOffset.
        io->BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    }
    return true;
}

// Builds the new pipeline before destroying the old one, so a failure leaves the previous pipeline
// and mRenderPass in place. The old pipeline must no longer be in use by the GPU.
bool ImGuiRendererVK::CreatePipeline(VkRenderPass renderPass) {
    VkBuild::PipelineState state(mVertexModule, mFragmentModule, mSamples);
    VkVertexInputBindingDescription vertexBinding{0, sizeof(ImDrawVert), VK_VERTEX_INPUT_RATE_VERTEX};
    // Colour is four packed bytes; the UNORM format turns 0-255 into 0.0-1.0 for the shader's
    // vec4.
    const VkVertexInputAttributeDescription attributes[3] = {
        {0, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, pos))},
        {1, 0, VK_FORMAT_R32G32_SFLOAT, static_cast<uint32_t>(offsetof(ImDrawVert, uv))},
        {2, 0, VK_FORMAT_R8G8B8A8_UNORM, static_cast<uint32_t>(offsetof(ImDrawVert, col))},
    };
    state.vertexInput.vertexBindingDescriptionCount = 1;
    state.vertexInput.pVertexBindingDescriptions = &vertexBinding;
    state.vertexInput.vertexAttributeDescriptionCount = 3;
    state.vertexInput.pVertexAttributeDescriptions = attributes;
    state.blend.blendEnable = VK_TRUE;
    state.blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    state.blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    state.blend.colorBlendOp = VK_BLEND_OP_ADD;
    // Alpha uses factor ONE, not SRC_ALPHA, so coverage accumulates: 0.5 over 0.5 gives 0.5 + 0.5
    // * 0.5 = 0.75, where SRC_ALPHA would give 0.5.
    state.blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    state.blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    state.blend.alphaBlendOp = VK_BLEND_OP_ADD;
    // The state points at the local vertexBinding and attributes, so they must stay alive until
    // the pipeline has been created.
    const VkGraphicsPipelineCreateInfo info = state.CreateInfo(mPipelineLayout, renderPass);
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result = vkCreateGraphicsPipelines(mDevice, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS) {
        VkCheckFailed(result, "vkCreateGraphicsPipelines (GUI)", __LINE__);
        return false;
    }
    if (mPipeline != VK_NULL_HANDLE) {
        vkDestroyPipeline(mDevice, mPipeline, nullptr);
    }
    mPipeline = pipeline;
    mRenderPass = renderPass;
    return true;
}

bool ImGuiRendererVK::SetRenderPass(VkRenderPass renderPass) {
    // Returns false when not initialized, and true without any work when the pass is unchanged.
    if (!IsInitialized() || renderPass == mRenderPass) {
        return IsInitialized();
    }
    // CreatePipeline destroys the current pipeline, which submitted frames may still be using.
    VK_CHECK(vkDeviceWaitIdle(mDevice));
    return CreatePipeline(renderPass);
}

// May be called repeatedly, and after a partial Init: Vulkan's destroy calls ignore null handles,
// and the handles are reset afterwards.
void ImGuiRendererVK::Shutdown() {
    if (mDevice == VK_NULL_HANDLE) {
        return;
    }
    vkDeviceWaitIdle(mDevice);
    // Must precede the pool loop, since it returns the font's set to its pool through mSetPools.
    DestroyFontTexture();
    for (FrameBuffers& f : mFrames) {
        FreeBuffer(f.vertex, f.vertexMemory, f.vertexMapped, f.vertexSize);
        FreeBuffer(f.index, f.indexMemory, f.indexMapped, f.indexSize);
    }
    mFrames.clear();
    // Destroying a pool frees its remaining sets too, so every handle AddTexture gave out is
    // invalid from here on.
    for (VkDescriptorPool pool : mPools) {
        vkDestroyDescriptorPool(mDevice, pool, nullptr);
    }
    mPools.clear();
    mSetPools.clear();
    vkDestroyPipeline(mDevice, mPipeline, nullptr);
    vkDestroyPipelineLayout(mDevice, mPipelineLayout, nullptr);
    vkDestroyDescriptorSetLayout(mDevice, mSetLayout, nullptr);
    vkDestroySampler(mDevice, mFontSampler, nullptr);
    vkDestroyShaderModule(mDevice, mVertexModule, nullptr);
    vkDestroyShaderModule(mDevice, mFragmentModule, nullptr);
    mPipeline = VK_NULL_HANDLE;
    mPipelineLayout = VK_NULL_HANDLE;
    mSetLayout = VK_NULL_HANDLE;
    mFontSampler = VK_NULL_HANDLE;
    mVertexModule = mFragmentModule = VK_NULL_HANDLE;
    mRenderPass = VK_NULL_HANDLE;
    // Cleared last, as the calls above need the device; from here IsInitialized is false.
    mDevice = VK_NULL_HANDLE;
}

VkDescriptorSet ImGuiRendererVK::AddTexture(VkSampler sampler, VkImageView view, VkImageLayout layout) {
    if (!IsInitialized() || view == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkDescriptorPool from = VK_NULL_HANDLE;
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &mSetLayout;
    // A full pool simply fails to allocate, so the next is tried. Slots freed by RemoveTexture in
    // older pools are thus reused before a new pool is made.
    for (VkDescriptorPool pool : mPools) {
        alloc.descriptorPool = pool;
        if (vkAllocateDescriptorSets(mDevice, &alloc, &set) == VK_SUCCESS) {
            from = pool;
            break;
        }
    }
    if (from == VK_NULL_HANDLE) {
        VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kSetsPerPool};
        VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        // Without this flag RemoveTexture could not free single sets.
        info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
        info.maxSets = kSetsPerPool;
        info.poolSizeCount = 1;
        info.pPoolSizes = &size;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        VK_CHECK(vkCreateDescriptorPool(mDevice, &info, nullptr, &pool));
        if (pool == VK_NULL_HANDLE) {
            return VK_NULL_HANDLE;
        }
        // Stored before the allocation is tried, so Shutdown destroys the pool even if that fails.
        mPools.push_back(pool);
        alloc.descriptorPool = pool;
        const VkResult result = vkAllocateDescriptorSets(mDevice, &alloc, &set);
        if (result != VK_SUCCESS) {
            SPDLOG_ERROR("Vulkan: vkAllocateDescriptorSets failed ({})", static_cast<int>(result));
            return VK_NULL_HANDLE;
        }
        from = pool;
    }
    VkDescriptorImageInfo image{sampler, view, layout};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(mDevice, 1, &write, 0, nullptr);
    mSetPools[set] = from;
    return set;
}

// A set not in mSetPools, null included, is ignored. The pool itself stays for later textures.
void ImGuiRendererVK::RemoveTexture(VkDescriptorSet set) {
    const auto it = mSetPools.find(set);
    if (it == mSetPools.end()) {
        return;
    }
    vkFreeDescriptorSets(mDevice, it->second, 1, &set);
    mSetPools.erase(it);
}

// Growing does not keep the old contents, so a buffer must be sized before it is filled, and the
// GPU must be done with the old one.
bool ImGuiRendererVK::EnsureBuffer(VkBuffer& buffer, VkDeviceMemory& memory, uint8_t*& mapped, size_t& size,
                                   size_t needed, VkBufferUsageFlags usage) {
    if (size >= needed && buffer != VK_NULL_HANDLE) {
        return true;
    }
    FreeBuffer(buffer, memory, mapped, size);
    // Half as much again avoids a new buffer for each small increase, with a 64 KB minimum:
    // 100,000 bytes needed gives 150,000, while 1,000 gives 65,536.
    const size_t want = std::max<size_t>(needed + needed / 2, 64 * 1024);
    // Host-coherent memory makes writes through the mapped pointer visible to the device without
    // explicit flushes.
    if (!VkBuild::Buffer(mDevice, mMemoryProps, want, usage,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer, memory,
                         &mapped)) {
        SPDLOG_ERROR("Vulkan: the GUI's {} KB buffer could not be made", want >> 10);
        return false;
    }
    size = want;
    return true;
}

// Zeroing the size makes the next EnsureBuffer that needs space allocate again, and the cleared
// pointer keeps nobody writing to released memory.
void ImGuiRendererVK::FreeBuffer(VkBuffer& buffer, VkDeviceMemory& memory, uint8_t*& mapped, size_t& size) {
    VkBuild::FreeBuffer(mDevice, buffer, memory);
    mapped = nullptr;
    size = 0;
}

// Goes from user to used: the set refers to the view, the view to the image, the image to its
// memory. Callers wait for the device first.
void ImGuiRendererVK::DestroyFontTexture() {
    if (mFontSet != VK_NULL_HANDLE) {
        RemoveTexture(mFontSet);
        mFontSet = VK_NULL_HANDLE;
    }
    if (mFontView != VK_NULL_HANDLE) {
        vkDestroyImageView(mDevice, mFontView, nullptr);
    }
    if (mFontImage != VK_NULL_HANDLE) {
        vkDestroyImage(mDevice, mFontImage, nullptr);
    }
    if (mFontMemory != VK_NULL_HANDLE) {
        vkFreeMemory(mDevice, mFontMemory, nullptr);
    }
    mFontView = VK_NULL_HANDLE;
    mFontImage = VK_NULL_HANDLE;
    mFontMemory = VK_NULL_HANDLE;
}

void ImGuiRendererVK::NewFrame() {
    if (!IsInitialized() || ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    // The atlas carries the texture id it was last given, so a mismatch shows that the current
    // context has another atlas or that its id was reset.
    if (mFontSet == VK_NULL_HANDLE || fonts->TexID != reinterpret_cast<ImTextureID>(mFontSet)) {
        // Frames still pending may sample the old font image.
        vkDeviceWaitIdle(mDevice);
        DestroyFontTexture();
        CreateFontTexture();
    }
}

} // namespace Rastra
