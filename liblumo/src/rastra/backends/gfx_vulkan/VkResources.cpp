/*
 * Creates and destroys the Vulkan objects the backend draws with. Images are moved to the GENERAL
 * layout once, when made, and stay there, so passes, copies and barriers need no layout tracking.
 * For a framebuffer, MakeFramebufferImages makes the depth and multisampled images first, then
 * MakeFramebufferPass joins their views with a cached render pass. Render passes and samplers
 * belong to the caches and live until DestroyCaches; framebuffers and textures only borrow them.
 * Some destroy calls act at once and need the GPU to be finished, while others hand the handles to
 * a frame slot's garbage.
 */
#include "rastra/backends/gfx_vulkan/VkBuilders.h"
#include "rastra/backends/gfx_vulkan/VkDeviceRecord.h"
#include "rastra/backends/gfx_vulkan/VkFrameRecord.h"
#include "rastra/backends/gfx_vulkan/VkResourceRecord.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"
#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Rastra {

namespace {

// Covers every kind of read and write, so barriers need not know what came before or comes after.
constexpr VkAccessFlags kAllMemory = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

} // namespace

// Returns index 0 when nothing fits, which is also a valid index; only `found` tells the two
// apart.
uint32_t VkResourceRecord::FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags props, bool* found) {
    const int type = VkBuild::MemoryType(mDev.mMemoryProps, typeBits, props);
    if (type < 0) {
        SPDLOG_ERROR("Vulkan: no suitable memory type (bits {:x}, props {:x})", typeBits, props);
    }
    if (found != nullptr) {
        *found = type >= 0;
    }
    return static_cast<uint32_t>(std::max(type, 0));
}

bool VkResourceRecord::CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkMemoryPropertyFlags props,
                                    VkBuffer& buffer, VkDeviceMemory& memory, uint8_t** mapped) {
    return VkBuild::Buffer(mDev.mDevice, mDev.mMemoryProps, size, usage, props, buffer, memory, mapped);
}

void VkResourceRecord::DestroyBuffer(VkBuffer& buffer, VkDeviceMemory& memory) {
    VkBuild::FreeBuffer(mDev.mDevice, buffer, memory);
}

// Gives both an image and its memory or neither: on failure both handles are null. The image has
// one mip level and one layer and starts in the UNDEFINED layout, so TransitionToGeneral must be
// recorded before its first use.
bool VkResourceRecord::CreateImage(uint32_t width, uint32_t height, VkSampleCountFlagBits samples, VkFormat format,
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
    VK_CHECK(vkCreateImage(mDev.mDevice, &info, nullptr, &image));
    if (image == VK_NULL_HANDLE) {
        return false;
    }
    VkMemoryRequirements req{};
    vkGetImageMemoryRequirements(mDev.mDevice, image, &req);
    VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    alloc.allocationSize = req.size;
    alloc.memoryTypeIndex = FindMemoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    VK_CHECK(vkAllocateMemory(mDev.mDevice, &alloc, nullptr, &memory));
    if (memory == VK_NULL_HANDLE) {
        // Without memory the image is useless, so it is destroyed here and callers need to test
        // only one result.
        vkDestroyImage(mDev.mDevice, image, nullptr);
        image = VK_NULL_HANDLE;
        return false;
    }
    VK_CHECK(vkBindImageMemory(mDev.mDevice, image, memory, 0));
    return true;
}

// Passes a null image on as a null view, so a failed CreateImage carries through to the view check
// in MakeFramebufferPass without tests in between.
VkImageView VkResourceRecord::CreateImageView(VkImage image, VkFormat format, VkImageAspectFlags aspect) {
    if (image == VK_NULL_HANDLE) {
        return VK_NULL_HANDLE;
    }
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    info.subresourceRange = {aspect, 0, 1, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    VK_CHECK(vkCreateImageView(mDev.mDevice, &info, nullptr, &view));
    return view;
}

// For newly made images only: the old layout UNDEFINED lets the driver discard whatever the image
// held. With no earlier use there is nothing to wait for, hence the empty source access and the
// top-of-pipe stage.
void VkResourceRecord::TransitionToGeneral(VkCommandBuffer cmd, VkImage image, VkImageAspectFlags aspect) {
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

// Makes all earlier commands finish, and their writes visible, before any later command starts. As
// images stay in GENERAL, a global memory barrier is enough and no image has to be named.
// ReadFramebuffer places one on each side of its copy.
void VkResourceRecord::FullBarrier(VkCommandBuffer cmd) {
    if (cmd == VK_NULL_HANDLE) {
        return;
    }
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = kAllMemory;
    barrier.dstAccessMask = kAllMemory;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0,
                         nullptr, 0, nullptr);
}

// The attachments are colour, then resolve when multisampled, then depth, and MakeFramebufferPass
// must list its views in the same order. With 4 samples and depth they are 0 colour, 1 resolve, 2
// depth; with 1 sample and depth they are 0 colour, 1 depth.
VkRenderPass VkResourceRecord::GetRenderPass(uint32_t msaaLevel, bool hasDepth, VkFormat format) {
    std::lock_guard lock(mRenderPassMutex);
    // Keyed by the colour format too: a pass made for the old swapchain format never meets the new images.
    const auto key = std::make_tuple(msaaLevel, hasDepth, format);
    if (const auto it = mRenderPassCache.find(key); it != mRenderPassCache.end()) {
        return it->second;
    }
    // Vulkan's sample count flags equal the counts themselves (1, 2, 4, 8), so the level must be a
    // power of two.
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
    // Loading and storing the contents lets a pass be ended for a copy and begun again without
    // losing the picture. Any clearing has to be done by separate commands.
    attach(format, samples, VK_ATTACHMENT_LOAD_OP_LOAD);
    VkAttachmentReference color{0, VK_IMAGE_LAYOUT_GENERAL};
    VkAttachmentReference resolve{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_GENERAL};
    VkAttachmentReference depth{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_GENERAL};
    if (msaaLevel >= 2) {
        resolve.attachment = count;
        // The resolve overwrites this attachment in the render area, so its old contents need not
        // be loaded.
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
    const VkRenderPass pass = VkBuild::RenderPass(mDev.mDevice, attachments, count, subpass);
    // A failed pass is not cached, so the next request tries again instead of finding a null
    // handle.
    if (pass != VK_NULL_HANDLE) {
        mRenderPassCache[key] = pass;
    }
    return pass;
}

// One sampler is kept for each distinct key and shared by its users, so callers must not destroy
// it. Unlike GetRenderPass this takes no lock, so calls must not run at the same time.
VkSampler VkResourceRecord::GetSampler(bool linear, uint32_t cms, uint32_t cmt, FilteringMode mode) {
    const uint32_t key = VkRules::SamplerKey(linear, cms, cmt, mode);
    if (const auto it = mSamplerCache.find(key); it != mSamplerCache.end()) {
        return it->second;
    }
    // Linear filtering needs both the request and the linear mode. A linear request in three-point
    // mode gets a nearest sampler, because the shader built with threePoint does the blending
    // itself.
    const VkFilter filter = linear && mode == FilteringMode::FILTER_LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = filter;
    info.minFilter = filter;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = VkRules::AddressMode(cms, mDev.mHasMirrorClampToEdge);
    info.addressModeV = VkRules::AddressMode(cmt, mDev.mHasMirrorClampToEdge);
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    // The images made here have a single mip level, so there is nothing beyond level 0 to sample.
    info.maxLod = 0.0f;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    VkSampler sampler = VK_NULL_HANDLE;
    VK_CHECK(vkCreateSampler(mDev.mDevice, &info, nullptr, &sampler));
    if (sampler != VK_NULL_HANDLE) {
        mSamplerCache[key] = sampler;
    }
    return sampler;
}

// Call once per device, since a second call would overwrite the handles without freeing them.
void VkResourceRecord::CreateGuiSamplers() {
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = info.addressModeV = info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.maxLod = 0.0f;
    VK_CHECK(vkCreateSampler(mDev.mDevice, &info, nullptr, &mImGuiSampler));
    // Only magnification turns nearest; the second sampler still shrinks pictures with linear
    // filtering.
    info.magFilter = VK_FILTER_NEAREST;
    VK_CHECK(vkCreateSampler(mDev.mDevice, &info, nullptr, &mImGuiSamplerNearest));
}

// Takes the lock because GetRenderPass may be adding entries on another thread.
size_t VkResourceRecord::RenderPassCount() {
    std::lock_guard lock(mRenderPassMutex);
    return mRenderPassCache.size();
}

// Destroys at once, so no submitted work may still use these images. The handles are cleared,
// which makes a second call harmless. The main framebuffer and the colour texture are left alone.
void VkResourceRecord::DestroyFramebufferImages(FramebufferVK& fb) {
    auto destroy = [&](VkImage& image, VkDeviceMemory& memory, VkImageView& view) {
        if (view != VK_NULL_HANDLE) {
            vkDestroyImageView(mDev.mDevice, view, nullptr);
            vkDestroyImage(mDev.mDevice, image, nullptr);
            vkFreeMemory(mDev.mDevice, memory, nullptr);
        }
        image = VK_NULL_HANDLE;
        memory = VK_NULL_HANDLE;
        view = VK_NULL_HANDLE;
    };
    destroy(fb.mDepthImage, fb.mDepthMemory, fb.mDepthView);
    destroy(fb.mMsaaImage, fb.mMsaaMemory, fb.mMsaaView);
    destroy(fb.mMsaaDepthImage, fb.mMsaaDepthMemory, fb.mMsaaDepthView);
    // These two framebuffers refer to the views just destroyed, so they go too and are made again
    // on demand.
    for (VkFramebuffer* framebuffer : {&fb.mSeedFramebuffer, &fb.mDepthResolveFramebuffer}) {
        if (*framebuffer != VK_NULL_HANDLE) {
            vkDestroyFramebuffer(mDev.mDevice, *framebuffer, nullptr);
        }
        *framebuffer = VK_NULL_HANDLE;
    }
}

// The old images go at once, so the GPU must be done with them. The main framebuffer still refers
// to the old views afterwards, so MakeFramebufferPass has to follow before the next draw.
void VkResourceRecord::MakeFramebufferImages(VkCommandBuffer cmd, FramebufferVK& fb, uint32_t width, uint32_t height,
                                             uint32_t samples, bool hasDepth, VkFormat colorFormat) {
    DestroyFramebufferImages(fb);
    if (hasDepth) {
        // Depth is read back from here: with multisampling the resolve pass writes it.
        CreateImage(width, height, VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_D32_SFLOAT,
                    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, fb.mDepthImage,
                    fb.mDepthMemory);
        fb.mDepthView = CreateImageView(fb.mDepthImage, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT);
        TransitionToGeneral(cmd, fb.mDepthImage, VK_IMAGE_ASPECT_DEPTH_BIT);
    }
    // With depth and 4 samples there are three images in all: single-sample depth, 4-sample colour
    // and 4-sample depth. The single-sample colour is the texture itself.
    if (samples > 1) {
        // Transfer usage (not transient): copies between multisampled targets read and write these images.
        CreateImage(width, height, static_cast<VkSampleCountFlagBits>(samples), colorFormat,
                    VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                    fb.mMsaaImage, fb.mMsaaMemory);
        fb.mMsaaView = CreateImageView(fb.mMsaaImage, colorFormat, VK_IMAGE_ASPECT_COLOR_BIT);
        TransitionToGeneral(cmd, fb.mMsaaImage, VK_IMAGE_ASPECT_COLOR_BIT);
        if (hasDepth) {
            // Sampled usage lets a shader read the multisampled depth when it is resolved into the
            // single-sample image.
            CreateImage(width, height, static_cast<VkSampleCountFlagBits>(samples), VK_FORMAT_D32_SFLOAT,
                        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, fb.mMsaaDepthImage,
                        fb.mMsaaDepthMemory);
            fb.mMsaaDepthView = CreateImageView(fb.mMsaaDepthImage, VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT);
            TransitionToGeneral(cmd, fb.mMsaaDepthImage, VK_IMAGE_ASPECT_DEPTH_BIT);
        }
    }
}

// Reads the size, sample count, depth flag and views from `fb`, so those must be up to date first.
// The old framebuffer is destroyed at once and must no longer be in use.
void VkResourceRecord::MakeFramebufferPass(FramebufferVK& fb, const TextureDataVK& texture, VkFormat colorFormat) {
    if (fb.mFramebuffer != VK_NULL_HANDLE) {
        vkDestroyFramebuffer(mDev.mDevice, fb.mFramebuffer, nullptr);
        fb.mFramebuffer = VK_NULL_HANDLE;
    }
    // Only the handle is dropped; the pass itself stays in the cache for other framebuffers.
    fb.mRenderPass = VK_NULL_HANDLE;
    if (!fb.mRenderTarget) {
        return;
    }
    fb.mRenderPass = GetRenderPass(fb.mMsaaLevel, fb.mHasDepthBuffer, colorFormat);
    std::vector<VkImageView> attachments;
    // Without multisampling the draws go straight into the texture. Otherwise they go into the
    // multisampled image, and the texture comes second as the resolve target, matching the order
    // in GetRenderPass.
    if (fb.mMsaaLevel == 1) {
        attachments.push_back(texture.view);
        if (fb.mHasDepthBuffer) {
            attachments.push_back(fb.mDepthView);
        }
    } else {
        attachments.push_back(fb.mMsaaView);
        attachments.push_back(texture.view);
        if (fb.mHasDepthBuffer) {
            attachments.push_back(fb.mMsaaDepthView);
        }
    }
    if (std::find(attachments.begin(), attachments.end(), VK_NULL_HANDLE) != attachments.end()) {
        // An image could not be made (already logged): no pass, so its draws are dropped.
        fb.mRenderPass = VK_NULL_HANDLE;
        return;
    }
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    info.renderPass = fb.mRenderPass;
    info.attachmentCount = static_cast<uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.width = fb.mWidth;
    info.height = fb.mHeight;
    info.layers = 1;
    VK_CHECK(vkCreateFramebuffer(mDev.mDevice, &info, nullptr, &fb.mFramebuffer));
}

void VkResourceRecord::RemoveGuiSets(TextureDataVK& texture, VkFrameSlot& slot) {
    // A recorded GUI draw may still use the set: it goes when the current slot comes round again.
    for (VkDescriptorSet* set : {&texture.imguiSet, &texture.imguiSetNearest}) {
        if (*set != VK_NULL_HANDLE) {
            slot.garbageGuiSets.push_back(*set);
            *set = VK_NULL_HANDLE;
        }
    }
}

// The GUI sets, view, image and memory are released, and their handles cleared, so a second call
// finds nothing to free. The sampler is not touched, as it is shared through the cache.
void VkResourceRecord::DestroyTextureData(TextureDataVK& texture, VkFrameSlot& slot, bool deferred) {
    // An alias only borrows a swapchain image, which is not ours to destroy.
    if (texture.isSwapchainAlias) {
        return;
    }
    RemoveGuiSets(texture, slot);
    if (texture.view != VK_NULL_HANDLE) {
        if (deferred) {
            slot.garbageViews.push_back(texture.view);
            slot.garbageImages.emplace_back(texture.image, texture.memory);
        } else {
            vkDestroyImageView(mDev.mDevice, texture.view, nullptr);
            vkDestroyImage(mDev.mDevice, texture.image, nullptr);
            vkFreeMemory(mDev.mDevice, texture.memory, nullptr);
        }
    }
    texture.image = VK_NULL_HANDLE;
    texture.memory = VK_NULL_HANDLE;
    texture.view = VK_NULL_HANDLE;
}

// Expects both images in GENERAL with equal sample counts, and must be recorded outside a render
// pass. It adds no barriers, so the caller has to order the copy against other uses of the images.
void VkResourceRecord::CopyWholeImage(VkCommandBuffer cmd, VkImage src, VkImage dst, uint32_t w, uint32_t h) {
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.extent = {w, h, 1};
    vkCmdCopyImage(cmd, src, VK_IMAGE_LAYOUT_GENERAL, dst, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
}

// Forgets what was last bound, so the next draw binds everything again. This is needed when a
// command buffer starts afresh, because Vulkan carries no bindings over from an earlier one. The
// all-ones depth state stands for none set yet.
void VkResourceRecord::ResetBindState(FramebufferVK& fb) {
    fb.mLastPipeline = VK_NULL_HANDLE;
    fb.mLastDepthBias = 0.0f;
    fb.mLastDepthState = ~0u;
    std::fill(std::begin(fb.mLastBoundViews), std::end(fb.mLastBoundViews), VK_NULL_HANDLE);
    std::fill(std::begin(fb.mLastBoundSamplers), std::end(fb.mLastBoundSamplers), VK_NULL_HANDLE);
}

// May be called whether or not a pass is open; the flag keeps the end command from being recorded
// twice.
void VkResourceRecord::EndPass(FramebufferVK& fb) {
    if (fb.mPassActive) {
        vkCmdEndRenderPass(fb.mCommandBuffer);
        fb.mPassActive = false;
    }
}

// The images go at once, so the device must be idle. GUI sets still land in the slot's garbage,
// which therefore has to be emptied after this call.
void VkResourceRecord::DestroyImages(VkFrameSlot& slot) {
    for (TextureDataVK& texture : mTextures) {
        DestroyTextureData(texture, slot, false);
    }
    for (FramebufferVK& fb : mFramebuffers) {
        DestroyFramebufferImages(fb);
        // The first entry is the screen; its framebuffer handle is only cleared here, not
        // destroyed.
        if (fb.mFramebuffer != VK_NULL_HANDLE && &fb != &mFramebuffers.front()) {
            vkDestroyFramebuffer(mDev.mDevice, fb.mFramebuffer, nullptr);
        }
        fb.mFramebuffer = VK_NULL_HANDLE;
    }
    DestroyTextureData(mDummyTexture, slot, false);
}

// Takes no lock, so no other thread may still be asking for render passes. Framebuffers may still
// hold copies of the pass handles, so nothing may be drawn afterwards.
void VkResourceRecord::DestroyCaches() {
    for (auto& [key, pass] : mRenderPassCache) {
        vkDestroyRenderPass(mDev.mDevice, pass, nullptr);
    }
    mRenderPassCache.clear();
    for (auto& [key, sampler] : mSamplerCache) {
        vkDestroySampler(mDev.mDevice, sampler, nullptr);
    }
    mSamplerCache.clear();
    // Vulkan ignores a null sampler here, so this also works if CreateGuiSamplers never ran.
    vkDestroySampler(mDev.mDevice, mImGuiSampler, nullptr);
    vkDestroySampler(mDev.mDevice, mImGuiSamplerNearest, nullptr);
}

} // namespace Rastra
