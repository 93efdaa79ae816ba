/*
 * Picks Vulkan settings and computes keys, rectangles and pixels from its arguments alone, with no
 * state kept between calls. The pipeline key ties several functions together: PipelineKey packs
 * the draw state into bits, PipelineSlot drops the bits that dynamic depth makes needless,
 * WarmPipelineSlots sends recipes through the same reduction, and DepthStateOf unpacks the depth
 * bits again. A change to the bit layout has to reach all of these and BuiltinRecipe together.
 */
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace Rastra::VkRules {

// The driver's order decides between the two 8-bit formats. UNORM is wanted so that colour values
// are stored as written, without an sRGB encoding step. If neither is listed, the first entry is
// taken whatever it is.
VkSurfaceFormatKHR ChooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats) {
    for (const VkSurfaceFormatKHR& f : formats) {
        if ((f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM) &&
            f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            return f;
        }
    }
    VkSurfaceFormatKHR first = formats.empty() ? VkSurfaceFormatKHR{} : formats.front();
    // An undefined format means the surface has no preference. An empty list ends here too,
    // because the zeroed struct holds VK_FORMAT_UNDEFINED.
    if (first.format == VK_FORMAT_UNDEFINED) {
        first.format = VK_FORMAT_B8G8R8A8_UNORM;
    }
    return first;
}

VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& caps, uint32_t width, uint32_t height) {
    // A width of 0xFFFFFFFF means the swapchain decides the surface size; any other value has to
    // be used as it is. Only in the open case do the requested sizes count, clamped to the
    // surface's limits.
    if (caps.currentExtent.width != 0xFFFFFFFFu) {
        return caps.currentExtent;
    }
    VkExtent2D e{width, height};
    e.width = std::min(std::max(e.width, caps.minImageExtent.width), caps.maxImageExtent.width);
    e.height = std::min(std::max(e.height, caps.minImageExtent.height), caps.maxImageExtent.height);
    return e;
}

uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& caps) {
    // One image above the minimum leaves one to draw into while the driver holds its own. A
    // minimum of 2 gives 3, a minimum of 3 gives 4. A maximum of 0 means no limit, so it must not
    // be taken for a cap.
    uint32_t count = std::max<uint32_t>(caps.minImageCount + 1, 3);
    if (caps.maxImageCount != 0 && caps.maxImageCount < count) {
        count = caps.maxImageCount;
    }
    return count;
}

VkPresentModeKHR ChoosePresentMode(bool vsync, const std::vector<VkPresentModeKHR>& modes) {
    // FIFO is the one mode Vulkan guarantees, so it needs no look at the list and callers may pass
    // an empty one with vsync on.
    if (vsync) {
        return VK_PRESENT_MODE_FIFO_KHR;
    }
    // Mailbox comes first because it does not tear; immediate can.
    for (VkPresentModeKHR wanted : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}) {
        if (std::find(modes.begin(), modes.end(), wanted) != modes.end()) {
            return wanted;
        }
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

VkCompositeAlphaFlagBitsKHR LowestCompositeAlpha(VkCompositeAlphaFlagsKHR supported) {
    // Adding 1 to the complement gives the two's complement, which shares only the lowest set bit
    // with the input: 1100 & 0100 = 0100 in binary.
    return static_cast<VkCompositeAlphaFlagBitsKHR>(supported & (~supported + 1));
}

std::vector<size_t> DiscreteFirst(const std::vector<VkPhysicalDeviceType>& types) {
    std::vector<size_t> order(types.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The result holds indices into `types`, not types. The stable sort keeps equal devices in
    // place: integrated, discrete, CPU gives 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return types[a] == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU && types[b] != VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    });
    return order;
}

std::vector<const char*> InstanceLayers(bool wantValidation, const std::vector<std::string>& available,
                                        bool* missingValidation) {
    // The returned pointer refers to this literal, so it stays valid after the call, unlike one
    // into `available`.
    static constexpr const char* kValidation = "VK_LAYER_KHRONOS_validation";
    *missingValidation = false;
    if (!wantValidation) {
        return {};
    }
    if (std::find(available.begin(), available.end(), kValidation) == available.end()) {
        *missingValidation = true;
        return {};
    }
    return {kValidation};
}

// Rounds the level down to a power of two, then halves it until the device supports it; 1 means no
// multisampling. Level 6 becomes 4, and 2 if only 1 and 2 are supported.
uint32_t ClampMsaa(uint32_t level, VkSampleCountFlags supported) {
    if (level < 2) {
        return 1;
    }
    uint32_t samples = 1;
    while (samples * 2 <= std::min(level, kMaxSamples)) {
        samples *= 2;
    }
    // Each Vulkan sample-count flag has the value of its count, so the count itself serves as the
    // mask.
    while (samples >= 2 && (supported & samples) == 0) {
        samples /= 2;
    }
    return std::max<uint32_t>(samples, 1);
}

uint32_t PipelineKey(uint32_t samples, bool hasDepth, bool depthTest, bool depthMask, bool decal) {
    // The cap comes before the mask, since 16 & 0x0f would be 0. Four samples with depth buffer,
    // test and writes but no decal give 0x74.
    return (std::min(samples, kMaxSamples) & 0x0f) | (hasDepth ? 0x10u : 0u) | (depthTest ? 0x20u : 0u) |
           (depthMask ? 0x40u : 0u) | (decal ? 0x80u : 0u);
}

uint32_t PipelineSlot(uint32_t key, bool dynamicDepth) {
    // With dynamic depth the test, write and decal bits are set per draw, so keys differing only
    // there share a pipeline: 0x74 and 0x34 both become 0x14.
    return dynamicDepth ? (key & 0x1fu) : key;
}

std::vector<uint32_t> WarmPipelineSlots(const std::vector<uint32_t>& recipes, uint32_t warmMsaa, bool dynamicDepth) {
    std::vector<uint32_t> slots;
    for (uint32_t state : recipes) {
        // Sample bits of 1 stay single-sampled; other values take the warm-up count, which must
        // itself fit the four bits. The linear search drops duplicates and keeps first-seen order:
        // with a count of 4 and dynamic depth, 0x70 and 0x30 yield the single slot 0x14.
        const uint32_t samples = (state & 0x0f) == 1 ? 1 : warmMsaa;
        const uint32_t slot = PipelineSlot((state & ~0x0fu) | samples, dynamicDepth);
        if (std::find(slots.begin(), slots.end(), slot) == slots.end()) {
            slots.push_back(slot);
        }
    }
    return slots;
}

uint32_t BuiltinRecipe(uint32_t state) {
    return (state & 0x0f) <= 1 ? state : (state & ~0x0fu);
}

DepthState DepthStateOf(uint32_t key) {
    const bool depth = (key & 0x10) != 0;
    const bool test = (key & 0x20) != 0;
    const bool write = (key & 0x40) != 0;
    const bool decal = (key & 0x80) != 0;
    DepthState s{};
    // Vulkan writes depth only while the depth test is enabled. Writes without a test (0x50)
    // therefore enable it with the ALWAYS comparison, which lets each fragment pass.
    s.testEnable = depth && (test || write);
    s.writeEnable = depth && write;
    // Decals lie on surfaces already drawn, so equal depth has to pass for them.
    s.compareOp = test ? (decal ? VK_COMPARE_OP_LESS_OR_EQUAL : VK_COMPARE_OP_LESS) : VK_COMPARE_OP_ALWAYS;
    return s;
}

uint32_t DepthStateWord(const DepthState& state) {
    // Test is bit 0, write is bit 1 and the comparison starts at bit 2, so different states give
    // different words. Test, write and LESS (1) make 2 + 4 + 1 = 7.
    return (state.writeEnable ? 2u : 0u) + static_cast<uint32_t>(state.compareOp) * 4u + (state.testEnable ? 1u : 0u);
}

float DecalSlope(bool decal, int zFightingMode, float renderTargetHeight) {
    if (!decal) {
        return 0.0f;
    }
    // Negative slopes pull a decal towards the viewer, as smaller depth is nearer. A height of
    // 1200 gives -12 in mode 2 and -10 in mode 1.
    if (zFightingMode == 2) {
        return renderTargetHeight / -100.0f;
    }
    if (zFightingMode == 1) {
        return renderTargetHeight / -120.0f;
    }
    return -2.0f;
}

uint32_t SamplerKey(bool linear, uint32_t cms, uint32_t cmt, FilteringMode mode) {
    // `cms` starts at bit 1, `cmt` at bit 9 and the mode at bit 17, so keys stay distinct while
    // both wrap values are below 256. Linear with cms 2 and cmt 1 gives 5 | 512 = 517.
    return ((linear ? 1u : 0u) + cms * 2u) | (cmt << 9) | (static_cast<uint32_t>(mode) << 17);
}

VkSamplerAddressMode AddressMode(uint32_t cm, bool hasMirrorClampToEdge) {
    switch (cm) {
    case 0:
        return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case 1:
        return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case 3:
        // Mirrored repeat matches mirror-clamp for coordinates from -1 to 1 and differs only
        // beyond them, which makes it the nearest substitute.
        return hasMirrorClampToEdge ? VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE
                                    : VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    default:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    }
}

VkViewport FlippedViewport(int x, int y, int width, int height, float renderTargetHeight) {
    VkViewport v{};
    v.x = static_cast<float>(x);
    // A negative height flips the image, and y then names the bottom edge: a full 240-row target
    // gives y 240 and height -240.
    v.y = renderTargetHeight - static_cast<float>(y);
    v.width = static_cast<float>(width);
    v.height = -static_cast<float>(height);
    v.minDepth = 0.0f;
    v.maxDepth = 1.0f;
    return v;
}

VkRect2D ScissorRect(int x, int y, int width, int height, uint32_t targetWidth, uint32_t targetHeight,
                     float renderTargetHeight) {
    // Intersect the rectangle with the target: a clamped origin takes its overhang off the extent.
    const int64_t W = targetWidth;
    const int64_t H = targetHeight;
    const int64_t left = x;
    // 64-bit sums keep x + width and y + height from overflowing. In a 240-row target, y 10 and
    // height 20 start at row 210.
    const int64_t top = static_cast<int64_t>(renderTargetHeight) - y - height;
    const int64_t x0 = std::clamp<int64_t>(left, 0, W);
    const int64_t y0 = std::clamp<int64_t>(top, 0, H);
    // A rectangle from x -10 with width 50 covers 0 to 40. One wholly outside has both edges
    // clamped to the same border and ends with zero extent.
    const int64_t x1 = std::clamp<int64_t>(left + std::max(width, 0), 0, W);
    const int64_t y1 = std::clamp<int64_t>(top + std::max(height, 0), 0, H);
    VkRect2D r{};
    r.offset = {static_cast<int32_t>(x0), static_cast<int32_t>(y0)};
    r.extent = {static_cast<uint32_t>(std::max<int64_t>(x1 - x0, 0)),
                static_cast<uint32_t>(std::max<int64_t>(y1 - y0, 0))};
    return r;
}

VkRect2D DepthClearRect(int x, int y, int w, int h, uint32_t fbWidth, uint32_t fbHeight, float renderTargetHeight) {
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(static_cast<int64_t>(renderTargetHeight) - y - h, 0);
    // An origin beyond the right or bottom edge makes the size negative here, and the rectangle
    // then stays zero.
    const int64_t width = std::min<int64_t>(static_cast<int64_t>(fbWidth) - x0, w);
    const int64_t height = std::min<int64_t>(static_cast<int64_t>(fbHeight) - y0, h);
    VkRect2D r{};
    if (width > 0 && height > 0) {
        r.offset = {static_cast<int32_t>(x0), static_cast<int32_t>(y0)};
        r.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    }
    return r;
}

VkOffset2D DepthReadPixel(float x, float y, uint32_t width, uint32_t height) {
    auto clampTo = [](float v, uint32_t size) {
        // Written as a negated comparison so that NaN also lands on 0; converting NaN or an
        // out-of-range float to an integer is undefined.
        if (!(v > 0.0f)) {
            return int32_t{0};
        }
        if (v >= static_cast<float>(size)) {
            return static_cast<int32_t>(size) - 1;
        }
        return static_cast<int32_t>(v);
    };
    // y counts from the bottom: with 240 rows, y 0 reads row 239.
    const float row = static_cast<float>(height) - 1.0f - y;
    return {clampTo(x, width), clampTo(row, height)};
}

int ReadbackMemoryType(const VkPhysicalDeviceMemoryProperties& props, uint32_t typeBits) {
    constexpr VkMemoryPropertyFlags kVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    constexpr VkMemoryPropertyFlags kWishes[3] = {
        kVisible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT,
        kVisible | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, kVisible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT};
    // Wishes form the outer loop, so a better type at a high index beats a weaker one at a low
    // index. A cached type without coherence needs its range invalidated before the CPU reads.
    for (VkMemoryPropertyFlags wish : kWishes) {
        for (uint32_t i = 0; i < props.memoryTypeCount && i < 32; i++) {
            if ((typeBits & (1u << i)) != 0 && (props.memoryTypes[i].propertyFlags & wish) == wish) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

LostKind LostKindOf(VkResult result) {
    switch (result) {
    case VK_ERROR_SURFACE_LOST_KHR:
        return LostKind::Surface;
    case VK_ERROR_DEVICE_LOST:
        return LostKind::Device;
    // Other results, VK_ERROR_OUT_OF_DATE_KHR among them, are not counted as lost.
    default:
        return LostKind::None;
    }
}

void ConvertToRgba16(const uint8_t* px, size_t count, bool bgr, uint16_t* out) {
    for (size_t i = 0; i < count; i++) {
        const uint8_t* p = px + i * 4;
        const uint32_t r = bgr ? p[2] : p[0];
        const uint32_t g = p[1];
        const uint32_t b = bgr ? p[0] : p[2];
        const uint32_t a = p[3];
        // Packs 5-5-5-1 with red on top and alpha in bit 0, cutting off the low bits; alpha is set
        // from 128 up. Red 255, green 128, blue 0, alpha 255 gives 0xFC01.
        out[i] = static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7));
    }
}

CacheFileState CheckPipelineCacheHeader(const std::vector<char>& data, uint32_t vendorId, uint32_t deviceId,
                                        const uint8_t uuid[VK_UUID_SIZE]) {
    if (data.empty()) {
        return CacheFileState::None;
    }
    // Four 32-bit words and the 16-byte UUID make 32 bytes, so the reads below stay inside the
    // data.
    if (data.size() < 32) {
        return CacheFileState::Unreadable;
    }
    uint32_t words[4];
    std::memcpy(words, data.data(), sizeof(words));
    if (words[1] != VK_PIPELINE_CACHE_HEADER_VERSION_ONE || words[2] != vendorId || words[3] != deviceId ||
        std::memcmp(data.data() + 16, uuid, VK_UUID_SIZE) != 0) {
        return CacheFileState::Foreign;
    }
    return CacheFileState::Matches;
}

const char* CacheFileStateText(CacheFileState state) {
    switch (state) {
    case CacheFileState::None:
        return "none";
    case CacheFileState::Unreadable:
        return "unreadable (started empty)";
    case CacheFileState::Matches:
        return "matches this driver";
    case CacheFileState::Foreign:
        return "from another driver or device (started empty)";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

unsigned PrebuildWorkerCount(const std::string& envText, unsigned hardwareThreads) {
    if (!envText.empty()) {
        // A decimal number; text that is none counts as 0.
        const long n = std::strtol(envText.c_str(), nullptr, 10);
        return static_cast<unsigned>(std::clamp<long>(n, 1, 32));
    }
    // Zero hardware threads, the standard library's answer for an unknown count, gives 2 workers;
    // 8 gives 4 and 16 is capped at 6.
    const unsigned half = hardwareThreads / 2;
    return std::min(half >= 3 ? half : 2u, 6u);
}

int32_t NextFrameCount(int32_t count) {
    // The cycle is 151 calls long, and a count already above 150 also returns to 0.
    return count < 150 ? count + 1 : 0;
}

uint64_t VkCantor(uint64_t a, uint64_t b) {
    // Order matters: (2, 3) gives 18 and (3, 2) gives 17. Pairs are unique only until the
    // arithmetic wraps, so equal results do not prove equal pairs.
    return (a + b) * (a + b + 1) / 2 + b;
}

} // namespace Rastra::VkRules
