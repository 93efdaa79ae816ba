/*
 * Draws fullscreen triangles that move pictures between single-sampled and multisampled images.
 * SeedMultisampled spreads a colour texture over the samples of a multisampled target, and
 * ResolveDepth writes sample 0 of multisampled depth into single-sampled depth. Both build the
 * shared helper objects on first use through EnsureHelperPasses, cache their pass and pipeline in
 * a map, and cache a framebuffer in fb. Both return the descriptor set they used, which the caller
 * hands to ReleaseHelperSet once the commands no longer need it.
 */
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkPipelineRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"

#include <spdlog/spdlog.h>

namespace Rastra {

namespace {

// One triangle covers the whole target without a vertex buffer. Indices 0, 1 and 2 give p = (0,0),
// (2,0) and (0,2), so the corners are (-1,-1), (3,-1) and (-1,3), and the part outside the clip
// square is cut off.
constexpr const char* kFullscreenVertex = R"(#version 450
void main() {
    vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Reads the texel at the same pixel position, with no filtering or scaling, so the source must be
// as large as the target. The shader's one result per pixel goes to the samples the triangle
// covers.
constexpr const char* kSeedFragment = R"(#version 450
layout(set = 0, binding = 0) uniform sampler2D uSource;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = texelFetch(uSource, ivec2(gl_FragCoord.xy), 0);
}
)";

// Sample 0 of each pixel, as a blit of multisampled depth into single-sampled storage gives on OpenGL.
constexpr const char* kDepthResolveFragment = R"(#version 450
layout(set = 0, binding = 0) uniform sampler2DMS uDepth;
void main() {
    gl_FragDepth = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
}
)";

// Attachment 0 is either the colour or the depth target, depending on the flag. The old contents
// need not be loaded because the triangle overwrites every pixel, and the layout is GENERAL
// before, during and after, so the pass makes no layout change.
VkRenderPass SingleAttachmentPass(VkDevice device, VkFormat format, VkSampleCountFlagBits samples, bool depth) {
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_GENERAL;
    VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_GENERAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = depth ? 0 : 1;
    subpass.pColorAttachments = depth ? nullptr : &ref;
    subpass.pDepthStencilAttachment = depth ? &ref : nullptr;
    return VkBuild::RenderPass(device, &attachment, 1, subpass);
}

VkPipeline FullscreenPipeline(VkDevice device, VkPipelineLayout layout, VkRenderPass pass, VkShaderModule vs,
                              VkShaderModule fs, VkSampleCountFlagBits samples, bool depth) {
    VkBuild::PipelineState state(vs, fs, samples);
    // Vulkan writes no depth while the depth test is off, so both switches are needed. The blend
    // attachment count of 0 matches the subpass, which has no colour attachment in this case.
    if (depth) {
        state.depthStencil.depthTestEnable = VK_TRUE;
        state.depthStencil.depthWriteEnable = VK_TRUE;
        state.colorBlend.attachmentCount = 0;
    }
    const VkGraphicsPipelineCreateInfo info = state.CreateInfo(layout, pass);
    VkPipeline pipeline = VK_NULL_HANDLE;
    VK_CHECK(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline));
    return pipeline;
}

} // namespace

bool VkPipelineRecord::EnsureHelperPasses() {
    // The pipeline layout is created last and serves as the sign that the helper objects exist.
    // DestroyHelperPasses sets it back to null, so the next call builds them again.
    if (mHelperPipelineLayout != VK_NULL_HANDLE) {
        return true;
    }
    mHelperVertex = VkBuild::ShaderModule(mDev.mDevice, CompileGlslToSpirv(mShaderCache, kFullscreenVertex, true));
    mSeedFragment = VkBuild::ShaderModule(mDev.mDevice, CompileGlslToSpirv(mShaderCache, kSeedFragment, false));
    mDepthResolveFragment =
        VkBuild::ShaderModule(mDev.mDevice, CompileGlslToSpirv(mShaderCache, kDepthResolveFragment, false));
    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                         nullptr};
    VkDescriptorSetLayoutCreateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    setInfo.bindingCount = 1;
    setInfo.pBindings = &binding;
    VK_CHECK(vkCreateDescriptorSetLayout(mDev.mDevice, &setInfo, nullptr, &mHelperSetLayout));
    // At most 16 helper sets can be alive at once. The free flag is needed because
    // ReleaseHelperSet returns them one by one instead of resetting the pool.
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16};
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = 16;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    VK_CHECK(vkCreateDescriptorPool(mDev.mDevice, &poolInfo, nullptr, &mHelperPool));
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &mHelperSetLayout;
    VK_CHECK(vkCreatePipelineLayout(mDev.mDevice, &layoutInfo, nullptr, &mHelperPipelineLayout));
    return mHelperVertex != VK_NULL_HANDLE && mSeedFragment != VK_NULL_HANDLE &&
           mDepthResolveFragment != VK_NULL_HANDLE && mHelperPool != VK_NULL_HANDLE &&
           mHelperPipelineLayout != VK_NULL_HANDLE;
}

// Accepts a null set, so callers can pass on the result of SeedMultisampled without checking it.
// The set must no longer be in use by a pending command buffer.
void VkPipelineRecord::ReleaseHelperSet(VkDescriptorSet set) {
    if (set != VK_NULL_HANDLE) {
        vkFreeDescriptorSets(mDev.mDevice, mHelperPool, 1, &set);
    }
}

namespace {

// Allocates a set and points binding 0 at the view. Returns null if the allocation fails, for
// instance when the pool is used up, and the callers then record no draw.
VkDescriptorSet HelperSet(VkDevice device, VkDescriptorPool pool, VkDescriptorSetLayout layout, VkSampler sampler,
                          VkImageView view) {
    VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    alloc.descriptorPool = pool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(device, &alloc, &set) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
    }
    VkDescriptorImageInfo image{sampler, view, VK_IMAGE_LAYOUT_GENERAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
    return set;
}

// Records a complete render pass, so it must not be called while another pass is open in the same
// command buffer.
void DrawFullscreen(VkCommandBuffer cmd, VkRenderPass pass, VkFramebuffer framebuffer, VkPipeline pipeline,
                    VkPipelineLayout layout, VkDescriptorSet set, uint32_t width, uint32_t height) {
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = pass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {width, height}};
    vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
    // Viewport and scissor are recorded with each draw because the cached pipelines are not keyed
    // by size.
    VkViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdDraw(cmd, 3, 1, 0, 0);
    vkCmdEndRenderPass(cmd);
}

VkFramebuffer SingleViewFramebuffer(VkDevice device, VkRenderPass pass, VkImageView view, uint32_t w, uint32_t h) {
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = pass;
    info.attachmentCount = 1;
    info.pAttachments = &view;
    info.width = w;
    info.height = h;
    info.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VK_CHECK(vkCreateFramebuffer(device, &info, nullptr, &framebuffer));
    return framebuffer;
}

} // namespace

// Copies the texture into the multisampled colour image of fb, so that later drawing continues
// from that picture. The fields of fb must already describe the new images. A null result means
// that nothing was drawn.
VkDescriptorSet VkPipelineRecord::SeedMultisampled(VkCommandBuffer cmd, FramebufferVK& fb, TextureDataVK& texture) {
    if (cmd == VK_NULL_HANDLE || fb.mMsaaView == VK_NULL_HANDLE || texture.view == VK_NULL_HANDLE ||
        !EnsureHelperPasses()) {
        return VK_NULL_HANDLE;
    }
    // Looking up a missing key adds an empty entry, whose null pass triggers the build below. Pass
    // and pipeline depend on both sample count and format, so 4 samples in two formats make two
    // entries.
    HelperPipeline& helper = mSeedPipelines[{fb.mMsaaLevel, fb.mColorFormat}];
    const auto samples = static_cast<VkSampleCountFlagBits>(fb.mMsaaLevel);
    if (helper.pass == VK_NULL_HANDLE) {
        helper.pass = SingleAttachmentPass(mDev.mDevice, fb.mColorFormat, samples, false);
        helper.pipeline = FullscreenPipeline(mDev.mDevice, mHelperPipelineLayout, helper.pass, mHelperVertex,
                                             mSeedFragment, samples, false);
    }
    // The framebuffer stays tied to the view and size it was made with, so it has to be dropped
    // whenever mMsaaView is replaced.
    if (fb.mSeedFramebuffer == VK_NULL_HANDLE) {
        fb.mSeedFramebuffer = SingleViewFramebuffer(mDev.mDevice, helper.pass, fb.mMsaaView, fb.mWidth, fb.mHeight);
    }
    if (helper.pipeline == VK_NULL_HANDLE || fb.mSeedFramebuffer == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    const VkDescriptorSet set =
        HelperSet(mDev.mDevice, mHelperPool, mHelperSetLayout, mRes.mImGuiSamplerNearest, texture.view);
    if (set == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    // The first barrier makes earlier writes to the texture visible to the shader, and the second
    // makes the seeded colour visible to what follows.
    mRes.FullBarrier(cmd);
    DrawFullscreen(cmd, helper.pass, fb.mSeedFramebuffer, helper.pipeline, mHelperPipelineLayout, set, fb.mWidth,
                   fb.mHeight);
    mRes.FullBarrier(cmd);
    return set;
}

// Samples mMsaaDepthView and writes through mDepthView. Unlike SeedMultisampled it records no
// barriers, so ordering it against the depth writes before it and the reads after it is up to the
// caller.
VkDescriptorSet VkPipelineRecord::ResolveDepth(VkCommandBuffer cmd, FramebufferVK& fb) {
    if (cmd == VK_NULL_HANDLE || fb.mMsaaDepthView == VK_NULL_HANDLE || fb.mDepthView == VK_NULL_HANDLE ||
        !EnsureHelperPasses()) {
        return VK_NULL_HANDLE;
    }
    // The sample count is enough as a key, since the depth format is fixed. The pass and pipeline
    // are single-sampled at each key, because only the source is multisampled.
    HelperPipeline& helper = mDepthResolvePipelines[fb.mMsaaLevel];
    if (helper.pass == VK_NULL_HANDLE) {
        helper.pass = SingleAttachmentPass(mDev.mDevice, VK_FORMAT_D32_SFLOAT, VK_SAMPLE_COUNT_1_BIT, true);
        helper.pipeline = FullscreenPipeline(mDev.mDevice, mHelperPipelineLayout, helper.pass, mHelperVertex,
                                             mDepthResolveFragment, VK_SAMPLE_COUNT_1_BIT, true);
    }
    if (fb.mDepthResolveFramebuffer == VK_NULL_HANDLE) {
        fb.mDepthResolveFramebuffer =
            SingleViewFramebuffer(mDev.mDevice, helper.pass, fb.mDepthView, fb.mWidth, fb.mHeight);
    }
    if (helper.pipeline == VK_NULL_HANDLE || fb.mDepthResolveFramebuffer == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    const VkDescriptorSet set =
        HelperSet(mDev.mDevice, mHelperPool, mHelperSetLayout, mRes.mImGuiSamplerNearest, fb.mMsaaDepthView);
    if (set == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    DrawFullscreen(cmd, helper.pass, fb.mDepthResolveFramebuffer, helper.pipeline, mHelperPipelineLayout, set,
                   fb.mWidth, fb.mHeight);
    return set;
}

// The device must have finished with these objects. Null handles are fine, as the vkDestroy
// functions ignore them, so this also works if the helpers were never built.
void VkPipelineRecord::DestroyHelperPasses() {
    for (auto* map : {&mDepthResolvePipelines}) {
        for (auto& [key, helper] : *map) {
            vkDestroyPipeline(mDev.mDevice, helper.pipeline, nullptr);
            vkDestroyRenderPass(mDev.mDevice, helper.pass, nullptr);
        }
        map->clear();
    }
    for (auto& [key, helper] : mSeedPipelines) {
        vkDestroyPipeline(mDev.mDevice, helper.pipeline, nullptr);
        vkDestroyRenderPass(mDev.mDevice, helper.pass, nullptr);
    }
    mSeedPipelines.clear();
    vkDestroyPipelineLayout(mDev.mDevice, mHelperPipelineLayout, nullptr);
    // Destroying the pool frees the sets allocated from it, so a set handed out earlier must not
    // go to ReleaseHelperSet afterwards.
    vkDestroyDescriptorPool(mDev.mDevice, mHelperPool, nullptr);
    vkDestroyDescriptorSetLayout(mDev.mDevice, mHelperSetLayout, nullptr);
    for (VkShaderModule m : {mHelperVertex, mSeedFragment, mDepthResolveFragment}) {
        vkDestroyShaderModule(mDev.mDevice, m, nullptr);
    }
    mHelperPipelineLayout = VK_NULL_HANDLE;
    mHelperPool = VK_NULL_HANDLE;
    mHelperSetLayout = VK_NULL_HANDLE;
    mHelperVertex = mSeedFragment = mDepthResolveFragment = VK_NULL_HANDLE;
}

} // namespace Rastra
