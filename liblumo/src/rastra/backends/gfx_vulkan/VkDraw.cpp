/*
 * Turns drawing state, texture uploads and triangle batches into Vulkan commands. The setters
 * store the chosen textures, filter, depth and decal state; viewport and scissor are also recorded
 * at once if the current framebuffer has a pass open. DrawTriangles reads that state, picks a
 * pipeline and binds pipeline, depth state, bias and textures only where they differ from the
 * framebuffer's mLast fields. UploadTexture records into the frame's upload commands during a
 * frame and into one-shot commands otherwise. The GUI functions turn a texture's view into a
 * handle that ImGui can draw.
 */
#include "rastra/backends/BackendCVarKeys.h"
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include "lumo/config/ConsoleVariable.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace Rastra {

// The id is the index in mTextures. DeleteTexture releases what the entry holds but leaves the
// entry in place, so the other ids do not shift.
uint32_t GfxRenderingAPIVK::NewTexture() {
    mRes.mTextures.emplace_back();
    return static_cast<uint32_t>(mRes.mTextures.size() - 1);
}

void GfxRenderingAPIVK::DeleteTexture(uint32_t texID) {
    if (texID < mRes.mTextures.size()) {
        mRes.DestroyTextureData(mRes.mTextures[texID], mFrame.Current(), true);
    }
}

// Tiles 0 to 5 match the six texture bindings in DrawTriangles. The tile is remembered too,
// because UploadTexture writes to the texture of the tile selected last. The id is checked where
// it is used, not here.
void GfxRenderingAPIVK::SelectTexture(int tile, uint32_t texture_id) {
    if (tile < 0 || tile >= 6) {
        return;
    }
    mCurrentTile = tile;
    mCurrentTextureIds[tile] = texture_id;
}

void GfxRenderingAPIVK::UploadTexture(const uint8_t* rgba32_buf, uint32_t width, uint32_t height) {
    const uint32_t id = mCurrentTextureIds[mCurrentTile];
    if (width == 0 || height == 0 || id >= mRes.mTextures.size() || mDev.mDevice == VK_NULL_HANDLE) {
        return;
    }
    TextureDataVK& texture = mRes.mTextures[id];
    // Four bytes per RGBA pixel. Starting from size_t keeps the product from wrapping at 32 bits
    // on 64-bit targets: 32768 x 32768 x 4 is 4294967296, which would become 0.
    const size_t bytes = size_t{width} * height * 4;

    VkCommandBuffer cmd = VK_NULL_HANDLE;
    // Vulkan does not allow this copy inside a render pass, so during a frame it goes to the
    // upload command buffer and not to that of the framebuffer.
    if (mFrame.mFrameActive) {
        mFrame.EnsureUploadCmd();
        cmd = mFrame.mUploadCmd;
    } else {
        cmd = mFrame.BeginOneShot();
    }
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    // An image is written again only outside a frame and at the same size. During a frame, draws
    // already recorded may refer to the old image, and a new one leaves their pixels alone.
    const bool reuse = !mFrame.mFrameActive && texture.image != VK_NULL_HANDLE && texture.width == width &&
                       texture.height == height && !texture.isSwapchainAlias;
    if (!reuse) {
        mRes.DestroyTextureData(texture, mFrame.Current(), true);
        if (!mRes.CreateImage(width, height, VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_R8G8B8A8_UNORM,
                              VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, texture.image,
                              texture.memory)) {
            // One-shot commands must be ended even with nothing to copy; the frame's upload
            // commands stay open for later uploads.
            if (!mFrame.mFrameActive) {
                mFrame.EndOneShot(cmd);
            }
            return;
        }
        texture.view = mRes.CreateImageView(texture.image, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT);
        texture.width = width;
        texture.height = height;
        // A new image has an undefined layout, while the copy below expects GENERAL. A reused
        // image was put there when it was made.
        mRes.TransitionToGeneral(cmd, texture.image, VK_IMAGE_ASPECT_COLOR_BIT);
    }

    VkBuffer source = VK_NULL_HANDLE;
    size_t offset = 0;
    VkBuffer oneShotBuffer = VK_NULL_HANDLE;
    VkDeviceMemory oneShotMemory = VK_NULL_HANDLE;
    if (mFrame.mFrameActive) {
        // Stage supplies the buffer and the offset at which the copy has to start reading.
        if (!mFrame.Stage(rgba32_buf, bytes, source, offset)) {
            return;
        }
    } else {
        // Outside a frame the slot's staging buffer may still feed a frame in flight: use a buffer of our own.
        uint8_t* mapped = nullptr;
        if (!mRes.CreateBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                               VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                               oneShotBuffer, oneShotMemory, &mapped)) {
            mFrame.EndOneShot(cmd);
            return;
        }
        // The memory is host coherent, so the written bytes need no flush before the GPU reads
        // them.
        std::memcpy(mapped, rgba32_buf, bytes);
        source = oneShotBuffer;
    }
    // Row length and image height stay 0, which tells Vulkan that the rows are tightly packed.
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(cmd, source, texture.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    // Makes the copied pixels visible to the draws that sample them later.
    mRes.FullBarrier(cmd);
    // The recorded copy reads from this buffer, so it is released only after EndOneShot.
    if (!mFrame.mFrameActive) {
        mFrame.EndOneShot(cmd);
        mRes.DestroyBuffer(oneShotBuffer, oneShotMemory);
    }
}

void GfxRenderingAPIVK::SetSamplerParameters(int tile, bool linear_filter, uint32_t cms, uint32_t cmt) {
    if (tile < 0 || tile >= 6 || mCurrentTextureIds[tile] >= mRes.mTextures.size()) {
        return;
    }
    // The settings belong to the texture, not to the tile: a texture selected on two tiles has
    // whatever was set last. The filtering value, 0 for linear and 1 otherwise, reaches the shader
    // through the push constants.
    TextureDataVK& texture = mRes.mTextures[mCurrentTextureIds[tile]];
    texture.linear_filtering = linear_filter;
    texture.filtering = linear_filter ? 0 : 1;
    texture.sampler = mRes.GetSampler(linear_filter, cms, cmt, mCurrentFilterMode);
}

// Programs keep the filter and sRGB choice they were built with: when either changes they are built again.
void GfxRenderingAPIVK::SetTextureFilter(FilteringMode mode) {
    const bool changed = mode != mCurrentFilterMode;
    mCurrentFilterMode = mode;
    // Runs even if the mode stays the same; only the programs depend on a change. Samplers are
    // requested with the filter mode, so textures prepared earlier still carry the old one.
    InvalidateTextures();
    if (changed && ProgramCount() != 0) {
        InvalidatePrograms();
    }
}

FilteringMode GfxRenderingAPIVK::GetTextureFilter() {
    return mCurrentFilterMode;
}

// Works in one direction: the first call turns the mode on and rebuilds existing programs, and
// while it stays on further calls change nothing.
void GfxRenderingAPIVK::SetSrgbMode() {
    const bool changed = !mSrgbMode;
    mSrgbMode = true;
    if (changed && ProgramCount() != 0) {
        InvalidatePrograms();
    }
}

void GfxRenderingAPIVK::SetDepthTestAndMask(bool depth_test, bool z_upd) {
    mCurrentDepthTest = depth_test ? 1 : 0;
    mCurrentDepthMask = z_upd ? 1 : 0;
}

void GfxRenderingAPIVK::SetZmodeDecal(bool zmode_decal) {
    mCurrentZmodeDecal = zmode_decal ? 1 : 0;
}

void GfxRenderingAPIVK::SetCurrentPrimDepth(float depth) {
    if (FloatStateDiffers(depth, mCurrentPrimDepth)) {
        mCurrentPrimDepth = depth;
        mPrimDepthDirty = true;
    }
}

void GfxRenderingAPIVK::SetViewport(int x, int y, int width, int height) {
    // The cast also catches a negative index: -1 becomes the largest size_t and fails the same
    // test.
    if (static_cast<size_t>(mCurrentFramebuffer) >= mRes.mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[mCurrentFramebuffer];
    // The flip is worked out from the target's height, so mRenderTargetHeight must be up to date
    // before this call.
    fb.mViewport = VkRules::FlippedViewport(x, y, width, height, mRenderTargetHeight);
    if (fb.mPassActive) {
        vkCmdSetViewport(fb.mCommandBuffer, 0, 1, &fb.mViewport);
    }
}

void GfxRenderingAPIVK::SetScissor(int x, int y, int width, int height) {
    if (static_cast<size_t>(mCurrentFramebuffer) >= mRes.mFramebuffers.size()) {
        return;
    }
    FramebufferVK& fb = mRes.mFramebuffers[mCurrentFramebuffer];
    const TextureDataVK& texture = mRes.mTextures[fb.mTextureId];
    // Depends on the texture's size as well as the target's height, so the scissor has to be set
    // again after either changes.
    fb.mScissor = VkRules::ScissorRect(x, y, width, height, texture.width, texture.height, mRenderTargetHeight);
    if (fb.mPassActive) {
        vkCmdSetScissor(fb.mCommandBuffer, 0, 1, &fb.mScissor);
    }
}

void GfxRenderingAPIVK::SetUseAlpha(bool use_alpha) {}

// Records one batch of triangles with the state stored by the setters. Without a built program, an
// active frame or a valid framebuffer the batch is dropped silently.
void GfxRenderingAPIVK::DrawTriangles(float buf_vbo[], size_t buf_vbo_len, size_t buf_vbo_num_tris) {
    ShaderProgramVK* program = mPipes.mShaderProgram;
    if (program == nullptr || program->built.vs == VK_NULL_HANDLE || !mFrame.mFrameActive ||
        static_cast<size_t>(mCurrentFramebuffer) >= mRes.mFramebuffers.size()) {
        return;
    }
    mFrame.EnsurePassActive(mCurrentFramebuffer);
    FramebufferVK& fb = mRes.mFramebuffers[mCurrentFramebuffer];
    // The call above may not have managed to open a pass, and draw commands are valid only inside
    // one.
    if (!fb.mPassActive) {
        return;
    }
    // Packs sample count, depth buffer, depth test, depth write and decal mode into one number,
    // which selects the program's pipeline and, below, the dynamic depth state.
    const uint32_t key = VkRules::PipelineKey(fb.mMsaaLevel, fb.mHasDepthBuffer, mCurrentDepthTest != 0,
                                              mCurrentDepthMask != 0, mCurrentZmodeDecal != 0);
    const VkPipeline pipeline = mPipes.GetPipelineForState(*program, key);
    if (pipeline == VK_NULL_HANDLE) {
        return;
    }
    VkCommandBuffer cmd = fb.mCommandBuffer;
    if (pipeline != fb.mLastPipeline) {
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        fb.mLastPipeline = pipeline;
    }
    // With dynamic depth state the pipeline does not fix these values, so they are recorded
    // separately. Comparing one packed word saves three commands when nothing has changed.
    if (mDev.mDynamicDepth) {
        const VkRules::DepthState depth = VkRules::DepthStateOf(key);
        const uint32_t word = VkRules::DepthStateWord(depth);
        if (word != fb.mLastDepthState) {
            vkCmdSetDepthTestEnableEXT(cmd, depth.testEnable ? VK_TRUE : VK_FALSE);
            vkCmdSetDepthWriteEnableEXT(cmd, depth.writeEnable ? VK_TRUE : VK_FALSE);
            vkCmdSetDepthCompareOpEXT(cmd, depth.compareOp);
            fb.mLastDepthState = word;
        }
    }
    const int zMode = mConsoleVariable ? mConsoleVariable->Get(kCVarZFightingMode) : kCVarZFightingMode.Default;
    const float slope = VkRules::DecalSlope(mCurrentZmodeDecal != 0, zMode, mRenderTargetHeight);
    if (FloatStateDiffers(slope, fb.mLastDepthBias)) {
        // Only the slope factor is used; the constant bias and the clamp stay 0.
        vkCmdSetDepthBias(cmd, 0.0f, 0.0f, slope);
        fb.mLastDepthBias = slope;
    }

    // All six bindings get a view and a sampler, with the dummy texture where the program uses
    // none. This also avoids needless updates: if a program reads only tile 0, a new texture on
    // tile 3 leaves `changed` false.
    VkImageView views[6];
    VkSampler samplers[6];
    bool changed = false;
    for (int b = 0; b < 6; b++) {
        const uint32_t id = mCurrentTextureIds[b];
        const TextureDataVK* texture = id < mRes.mTextures.size() ? &mRes.mTextures[id] : nullptr;
        if (program->usedTextures[b] && texture != nullptr && texture->view != VK_NULL_HANDLE) {
            views[b] = texture->view;
            samplers[b] = texture->sampler != VK_NULL_HANDLE ? texture->sampler : mRes.mDummyTexture.sampler;
        } else {
            views[b] = mRes.mDummyTexture.view;
            samplers[b] = mRes.mDummyTexture.sampler;
        }
        changed = changed || views[b] != fb.mLastBoundViews[b] || samplers[b] != fb.mLastBoundSamplers[b];
    }
    if (changed) {
        // A set that recorded commands still use must not be rewritten, so each change takes a new
        // one.
        const VkDescriptorSet set = mFrame.AllocateTextureSet(mPipes.mTextureSetLayout);
        if (set == VK_NULL_HANDLE) {
            return;
        }
        VkDescriptorImageInfo images[6];
        VkWriteDescriptorSet writes[6];
        for (uint32_t b = 0; b < 6; b++) {
            // `writes` points into `images`, so both arrays must live until
            // vkUpdateDescriptorSets, which reads them before it returns.
            images[b] = {samplers[b], views[b], VK_IMAGE_LAYOUT_GENERAL};
            writes[b] = VkWriteDescriptorSet{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[b].dstSet = set;
            writes[b].dstBinding = b;
            writes[b].descriptorCount = 1;
            writes[b].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            writes[b].pImageInfo = &images[b];
        }
        vkUpdateDescriptorSets(mDev.mDevice, 6, writes, 0, nullptr);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, mPipes.mPipelineLayout, 0, 1, &set, 0, nullptr);
        // Remembered only after the bind. If no set could be allocated, the old record stays and
        // the next draw tries again.
        std::copy(views, views + 6, fb.mLastBoundViews);
        std::copy(samplers, samplers + 6, fb.mLastBoundSamplers);
    }

    // Sent with every draw, without comparing. Filtering goes along for tiles 0 and 1 only, and an
    // id outside the list counts as 0, the linear value.
    VulkanPushConstants push{};
    push.frameCount = mFrame.mFrameCount;
    push.noiseScale = mNoiseScale;
    push.primDepth = mCurrentPrimDepth;
    for (int i = 0; i < 2; i++) {
        const uint32_t id = mCurrentTextureIds[i];
        push.textureFiltering[i] = id < mRes.mTextures.size() ? static_cast<int32_t>(mRes.mTextures[id].filtering) : 0;
    }
    vkCmdPushConstants(cmd, mPipes.mPipelineLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(push), &push);
    mPrimDepthDirty = false;

    // The length counts floats and BindVertices takes bytes: 96 floats are 384 bytes.
    if (!mFrame.BindVertices(cmd, buf_vbo, buf_vbo_len * sizeof(float))) {
        return;
    }
    // There is no index buffer, so each triangle brings its own three vertices: 2 triangles draw
    // 6.
    vkCmdDraw(cmd, static_cast<uint32_t>(buf_vbo_num_tris * 3), 1, 0, 0);
}

void* GfxRenderingAPIVK::GuiHandle(TextureDataVK& texture, bool nearest) {
    if (texture.view == VK_NULL_HANDLE) {
        return nullptr;
    }
    // A reference into the texture, so the set made below is kept there and later calls return the
    // same handle. Each filter has its own set, since the sampler is part of it.
    VkDescriptorSet& set = nearest ? texture.imguiSetNearest : texture.imguiSet;
    if (set == VK_NULL_HANDLE) {
        set = mGui.AddTexture(nearest ? mRes.mImGuiSamplerNearest : mRes.mImGuiSampler, texture.view,
                              VK_IMAGE_LAYOUT_GENERAL);
    }
    return reinterpret_cast<void*>(set);
}

void* GfxRenderingAPIVK::GetFramebufferTextureId(int fb_id) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mRes.mFramebuffers.size()) {
        return nullptr;
    }
    // Goes from the framebuffer to its texture's id and then to that entry. The result is null
    // while the texture has no view.
    return GuiHandle(mRes.mTextures[mRes.mFramebuffers[fb_id].mTextureId], false);
}

void* GfxRenderingAPIVK::GetFramebufferTextureIdNearest(int fbId) {
    if (fbId < 0 || static_cast<size_t>(fbId) >= mRes.mFramebuffers.size()) {
        return nullptr;
    }
    return GuiHandle(mRes.mTextures[mRes.mFramebuffers[fbId].mTextureId], true);
}

void* GfxRenderingAPIVK::GetTextureById(int id) {
    if (id < 0 || static_cast<size_t>(id) >= mRes.mTextures.size()) {
        return nullptr;
    }
    return GuiHandle(mRes.mTextures[id], false);
}

void GfxRenderingAPIVK::SelectTextureFb(int fb_id) {
    if (fb_id < 0 || static_cast<size_t>(fb_id) >= mRes.mFramebuffers.size()) {
        return;
    }
    // Tile 0 becomes the current tile as well, so an upload without another SelectTexture would go
    // to this framebuffer's texture.
    mCurrentTile = 0;
    mCurrentTextureIds[0] = mRes.mFramebuffers[fb_id].mTextureId;
}

} // namespace Rastra
