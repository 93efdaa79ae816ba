/*
 * Checks the rules behind the Vulkan backend as plain functions: hand-made capabilities, keys,
 * rectangles and result codes go in, and the choice that comes out is compared with worked values,
 * so most tests need no Vulkan device. The error and start-up tests also touch state shared by the
 * process, namely which thread counts as the render thread. They call Vulkan::Reset() before and
 * after their checks so that neither an earlier nor a later test sees a thread left registered.
 */
#include "rastra/backends/gfx_vulkan/GfxRenderingAPIVK.h"
#include "rastra/backends/gfx_vulkan/VkRules.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstring>
#include <string>
#include <vector>

using namespace Rastra;
using namespace Rastra::VkRules;

namespace {

// The current extent of 0xFFFFFFFF is Vulkan's way of saying that the surface has no size of its
// own and the swapchain decides it. A test that wants a fixed surface size overwrites that field.
// The uneven maximum of 4096 x 2048 shows whether width and height are clamped separately.
VkSurfaceCapabilitiesKHR Caps(uint32_t minImages, uint32_t maxImages) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageCount = minImages;
    caps.maxImageCount = maxImages;
    caps.currentExtent = {0xFFFFFFFFu, 0xFFFFFFFFu};
    caps.minImageExtent = {16, 16};
    caps.maxImageExtent = {4096, 2048};
    return caps;
}

// The wanted count is the larger of minimum + 1 and 3, then cut to the maximum. A minimum of 3
// gives 4; a minimum of 1 gives 3, but a maximum of 2 cuts that to 2. A maximum of 0 means no
// limit in Vulkan, so it must not be used as a cap.
TEST(VulkanSwapchainChoice, ImageCountIsOneAboveTheMinimumAtLeastThreeWithinTheMaximum) {
    EXPECT_EQ(ChooseImageCount(Caps(2, 3)), 3u);
    EXPECT_EQ(ChooseImageCount(Caps(3, 8)), 4u);
    EXPECT_EQ(ChooseImageCount(Caps(1, 0)), 3u);
    EXPECT_EQ(ChooseImageCount(Caps(1, 2)), 2u);
}

// Both 8-bit UNORM orders are acceptable, so the driver's order decides between them, while an
// _SRGB format is passed over even when listed first. For VK_FORMAT_UNDEFINED a real format is put
// in, because a swapchain cannot be created with an undefined one, and the colour space offered
// with it is kept.
TEST(VulkanSwapchainChoice, FirstUnormSrgbFormatInDriverOrderWins) {
    const VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    EXPECT_EQ(ChooseSurfaceFormat({{VK_FORMAT_R8G8B8A8_UNORM, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, srgb}}).format,
              VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(ChooseSurfaceFormat({{VK_FORMAT_B8G8R8A8_SRGB, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, srgb}}).format,
              VK_FORMAT_B8G8R8A8_UNORM);
    const VkSurfaceFormatKHR undefined =
        ChooseSurfaceFormat({{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT}});
    EXPECT_EQ(undefined.format, VK_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(undefined.colorSpace, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT);
}

// With the first argument true the answer is FIFO even if the list lacks it, as Vulkan requires
// every presentable surface to support FIFO. With false, mailbox beats immediate wherever it
// stands in the list, and FIFO is the fallback.
TEST(VulkanSwapchainChoice, PresentModeAndExtent) {
    EXPECT_EQ(ChoosePresentMode(true, {VK_PRESENT_MODE_MAILBOX_KHR}), VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_EQ(ChoosePresentMode(false, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}),
              VK_PRESENT_MODE_IMMEDIATE_KHR);
    EXPECT_EQ(ChoosePresentMode(false,
                                {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR}),
              VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_EQ(ChoosePresentMode(false, {VK_PRESENT_MODE_FIFO_KHR}), VK_PRESENT_MODE_FIFO_KHR);
    // The surface leaves the size open here, so the request is clamped per axis: width 8 rises to
    // 16 and height 5000 falls to 2048. When the surface states its own extent, as with 640 x 480
    // below, the request is ignored.
    const VkExtent2D clamped = ChooseExtent(Caps(2, 3), 8, 5000);
    EXPECT_EQ(clamped.width, 16u);
    EXPECT_EQ(clamped.height, 2048u);
    VkSurfaceCapabilitiesKHR fixed = Caps(2, 3);
    fixed.currentExtent = {640, 480};
    EXPECT_EQ(ChooseExtent(fixed, 100, 100).width, 640u);
    // Picks the lowest set bit of the mask: pre-multiplied is 0x2 and inherit is 0x8, so
    // pre-multiplied wins. An empty mask gives 0 and not some default bit.
    EXPECT_EQ(LowestCompositeAlpha(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR),
              VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR);
    EXPECT_EQ(LowestCompositeAlpha(0), 0);
}

// The result holds indices into the input, not types. The reordering must be stable: for discrete,
// CPU, discrete it is 0, 2, 1, so two discrete GPUs keep the order in which the driver listed
// them.
TEST(VulkanDeviceChoice, DiscreteGpusComeFirstOtherwiseEnumerationOrder) {
    using T = VkPhysicalDeviceType;
    EXPECT_EQ(DiscreteFirst({VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU}),
              (std::vector<size_t>{1, 0}));
    EXPECT_EQ(DiscreteFirst(std::vector<T>{VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, VK_PHYSICAL_DEVICE_TYPE_CPU,
                                           VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU}),
              (std::vector<size_t>{0, 2, 1}));
}

TEST(VulkanInstanceLayers, ValidationIsUsedOnlyWhenAskedForAndInstalled) {
    // Starts as true so that the first call has to write false; the flag is set on each outcome
    // and must not keep the value of an earlier call.
    bool missing = true;
    EXPECT_TRUE(InstanceLayers(false, {"VK_LAYER_KHRONOS_validation"}, &missing).empty());
    EXPECT_FALSE(missing);
    EXPECT_TRUE(InstanceLayers(true, {"VK_LAYER_MESA_overlay"}, &missing).empty());
    EXPECT_TRUE(missing) << "asked for but not installed: the start goes on without it";
    const auto layers = InstanceLayers(true, {"VK_LAYER_MESA_overlay", "VK_LAYER_KHRONOS_validation"}, &missing);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_STREQ(layers[0], "VK_LAYER_KHRONOS_validation");
    EXPECT_FALSE(missing);
}

// The result is the highest supported power of two that is not above the request, with 1 as the
// floor: 6 becomes 4, and 8 on a device with only 1 and 4 becomes 4, stepping over the missing 2.
// The upper limit is 8 whatever the device offers, because the sample count must fit the low four
// bits of a pipeline key.
TEST(VulkanMultisampling, SampleCountsAreClampedToWhatTheDeviceAndTheKeyTake) {
    const VkSampleCountFlags upTo4 = 1 | 2 | 4;
    const VkSampleCountFlags upTo64 = 1 | 2 | 4 | 8 | 16 | 32 | 64;
    EXPECT_EQ(ClampMsaa(0, upTo4), 1u);
    EXPECT_EQ(ClampMsaa(1, upTo4), 1u);
    EXPECT_EQ(ClampMsaa(6, upTo4), 4u);
    EXPECT_EQ(ClampMsaa(3, 1), 1u);
    EXPECT_EQ(ClampMsaa(16, upTo64), 8u) << "16 samples would overflow the key's four bits";
    EXPECT_EQ(ClampMsaa(1000, upTo64), 8u);
    EXPECT_EQ(ClampMsaa(8, 1 | 4), 4u);
}

// A key holds the sample count in its low four bits and four flags above them, so 4 samples with
// the first three flags is 0x70 + 4 = 0x74, and the last flag adds 0x80.
TEST(VulkanPipelineKeys, KeysSlotsAndRecipes) {
    EXPECT_EQ(PipelineKey(4, true, true, true, false), 0x74u);
    EXPECT_EQ(PipelineKey(4, true, true, true, true), 0xF4u);
    // With true, the slot drops the bits 0x20, 0x40 and 0x80, which hold the depth test, write and
    // compare choice, so 0x74 and 0xF4 share slot 0x14. With false the key is its own slot.
    EXPECT_EQ(PipelineSlot(0x74, true), 0x14u);
    EXPECT_EQ(PipelineSlot(0xF4, true), 0x14u);
    EXPECT_EQ(PipelineSlot(0xF4, false), 0xF4u);
    EXPECT_EQ(PipelineKey(16, false, false, false, false), 8u) << "never more samples than the key holds";
    // A recipe whose sample bits are 0 takes the sample count passed in, so 0x70 becomes 0x74 at 4
    // samples, while 0x71 stays at one sample. Two recipes that end in the same slot, such as 0x70
    // and 0x74, give one entry, so a pipeline is not listed twice.
    EXPECT_EQ(WarmPipelineSlots({0x70, 0x71}, 4, false), (std::vector<uint32_t>{0x74, 0x71}));
    EXPECT_EQ(WarmPipelineSlots({0x70, 0x71}, 4, true), (std::vector<uint32_t>{0x14, 0x11}));
    EXPECT_EQ(WarmPipelineSlots({0x70, 0x74}, 4, false), (std::vector<uint32_t>{0x74}));
    // Goes the other way: a multisampled key loses its count and becomes 0x70, so it can be filled
    // in again for another setting, and a single-sample key keeps its 1.
    EXPECT_EQ(BuiltinRecipe(0x74), 0x70u);
    EXPECT_EQ(BuiltinRecipe(0x71), 0x71u);
    EXPECT_EQ(BuiltinRecipe(0x70), 0x70u);
}

// Bit 0x10 stands for a depth buffer, 0x20 for testing, 0x40 for writing, and 0x80 turns LESS into
// LESS_OR_EQUAL. Vulkan writes no depth while the depth test is disabled, so key 0x51, which
// writes without testing, needs the test enabled with ALWAYS. Without the depth buffer bit, as in
// 0xE1, test and write are both off whatever the other bits ask for.
TEST(VulkanPipelineKeys, DepthStateFollowsTheKey) {
    struct Row {
        uint32_t key;
        bool test;
        bool write;
        VkCompareOp op;
    };
    const Row rows[] = {
        {0x51, true, true, VK_COMPARE_OP_ALWAYS}, // writes without test: written everywhere drawn
        {0x71, true, true, VK_COMPARE_OP_LESS},
        {0xF1, true, true, VK_COMPARE_OP_LESS_OR_EQUAL},
        {0xE1, false, false, VK_COMPARE_OP_LESS_OR_EQUAL}, // no depth buffer: nothing
        {0x31, true, false, VK_COMPARE_OP_LESS},
        {0x11, false, false, VK_COMPARE_OP_ALWAYS},
    };
    for (const Row& row : rows) {
        const DepthState s = DepthStateOf(row.key);
        EXPECT_EQ(s.testEnable, row.test) << std::hex << row.key;
        EXPECT_EQ(s.writeEnable, row.write) << std::hex << row.key;
        EXPECT_EQ(s.compareOp, row.op) << std::hex << row.key;
    }
    // These two states differ in the compare operation alone, so the packed word has to include
    // it; otherwise a change from one to the other would look like no change.
    EXPECT_NE(DepthStateWord(DepthStateOf(0x71)), DepthStateWord(DepthStateOf(0xF1)));
    EXPECT_FLOAT_EQ(DecalSlope(false, 2, 240), 0.0f);
    EXPECT_FLOAT_EQ(DecalSlope(true, 2, 240), -2.4f);
    EXPECT_FLOAT_EQ(DecalSlope(true, 1, 240), -2.0f);
    EXPECT_FLOAT_EQ(DecalSlope(true, 0, 480), -2.0f);
}

// The two wrap modes need separate places in the key, or (1, 0) and (0, 1) would share a sampler.
// Mode 3 asks for mirroring and clamping together, an optional Vulkan feature, and falls back to
// mirrored repeat when the second argument is false. A value outside 0 to 3 is not masked: 7 gives
// a plain clamp, not the result of 3.
TEST(VulkanSamplers, KeysAndAddressModes) {
    EXPECT_NE(SamplerKey(true, 0, 0, FilteringMode::FILTER_THREE_POINT),
              SamplerKey(true, 0, 0, FilteringMode::FILTER_LINEAR));
    EXPECT_NE(SamplerKey(true, 1, 0, FilteringMode::FILTER_LINEAR),
              SamplerKey(true, 0, 1, FilteringMode::FILTER_LINEAR));
    EXPECT_EQ(AddressMode(0, true), VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(AddressMode(1, true), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(AddressMode(2, true), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(AddressMode(3, true), VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(AddressMode(3, false), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(AddressMode(7, true), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
}

// Input rows count from the bottom and Vulkan's from the top, so the top edge is 240 - (y + h).
// For (0, 230, 50, 20) that is -10; cut to the target, rows 0 to 10 remain, which gives height 10.
// Clipping moves both edges, so x = -10 with width 50 leaves 40 pixels. Rectangles wholly outside,
// or with a negative width, get width 0 and an offset still inside 0 to 320, since Vulkan rejects
// negative scissor offsets.
TEST(VulkanRectangles, ScissorIsIntersectedWithTheTargetAsOpenGLClipsIt) {
    struct Row {
        int x, y, w, h;
        int ox, oy;
        uint32_t ew, eh;
    };
    // A 320 x 240 target whose rows count from the top.
    const Row rows[] = {
        {0, 0, 320, 240, 0, 0, 320, 240}, {-10, 0, 50, 20, 0, 220, 40, 20},  {300, 0, 50, 20, 300, 220, 20, 20},
        {0, 230, 50, 20, 0, 0, 50, 10},   {400, 0, 10, 10, 320, 230, 0, 10}, {-100, 0, 50, 20, 0, 220, 0, 20},
        {10, 10, -5, 20, 10, 210, 0, 20},
    };
    for (const Row& r : rows) {
        const VkRect2D s = ScissorRect(r.x, r.y, r.w, r.h, 320, 240, 240.0f);
        EXPECT_EQ(s.offset.x, r.ox) << r.x << "," << r.y;
        EXPECT_EQ(s.offset.y, r.oy) << r.x << "," << r.y;
        EXPECT_EQ(s.extent.width, r.ew) << r.x << "," << r.y;
        EXPECT_EQ(s.extent.height, r.eh) << r.x << "," << r.y;
    }
    const VkRect2D depth = DepthClearRect(-10, 0, 400, 20, 320, 240, 240.0f);
    EXPECT_EQ(depth.offset.x, 0);
    EXPECT_EQ(depth.offset.y, 220);
    EXPECT_EQ(depth.extent.width, 320u);
    EXPECT_EQ(depth.extent.height, 20u);
    // A negative height starting at the bottom row makes Vulkan draw with y upwards, matching the
    // bottom-up input.
    const VkViewport v = FlippedViewport(0, 0, 320, 240, 240.0f);
    EXPECT_EQ(v.y, 240.0f);
    EXPECT_EQ(v.height, -240.0f);
    // The row is flipped and then clamped, so y = 1000 ends at row 0 and y = 0 at row 239. The
    // clamp keeps a read-back copy inside the image for points off the screen.
    const VkOffset2D pixel = DepthReadPixel(-5.0f, 1000.0f, 320, 240);
    EXPECT_EQ(pixel.x, 0);
    EXPECT_EQ(pixel.y, 0);
    EXPECT_EQ(DepthReadPixel(319.9f, 0.0f, 320, 240).y, 239);
    // Past the right and bottom edges: the last column and row.
    const VkOffset2D far = DepthReadPixel(1000.0f, -5.0f, 320, 240);
    EXPECT_EQ(far.x, 319);
    EXPECT_EQ(far.y, 239);
}

// Packs red, green and blue at five bits each, then one coverage bit. The first pixel becomes 31,
// 16, 0 and coverage 1: 0xF800 + 0x0400 + 1 = 0xFC01. The second has only blue, 31 << 1 = 0x3E,
// and its alpha of 127 falls just short of setting the last bit.
TEST(VulkanPixels, ReadBackConvertsToTheConsolesSixteenBitColour) {
    const uint8_t rgba[8] = {255, 128, 0, 255, 0, 0, 255, 127};
    uint16_t out[2] = {};
    ConvertToRgba16(rgba, 2, false, out);
    EXPECT_EQ(out[0], 0xFC01);
    EXPECT_EQ(out[1], 0x003E) << "alpha below 128 leaves the coverage bit clear";
    const uint8_t bgra[4] = {0, 128, 255, 255};
    ConvertToRgba16(bgra, 1, true, out);
    EXPECT_EQ(out[0], 0xFC01);
}

TEST(VulkanPipelineCacheFile, OnlyDataForThisDriverAndDeviceIsHandedOver) {
    uint8_t uuid[VK_UUID_SIZE];
    for (uint32_t i = 0; i < VK_UUID_SIZE; i++) {
        uuid[i] = static_cast<uint8_t>(i * 7);
    }
    // Builds the standard 32-byte Vulkan pipeline cache header: header size, header version,
    // vendor and device in 16 bytes, then the 16-byte cache UUID. The extra bytes after it stand
    // for driver data, which the check does not need to understand.
    auto file = [&](uint32_t version, uint32_t vendor, uint32_t device, size_t extra) {
        std::vector<char> data(32 + extra, 'x');
        const uint32_t words[4] = {32, version, vendor, device};
        std::memcpy(data.data(), words, sizeof(words));
        std::memcpy(data.data() + 16, uuid, VK_UUID_SIZE);
        return data;
    };
    EXPECT_EQ(CheckPipelineCacheHeader({}, 1, 2, uuid), CacheFileState::None);
    // One byte short of a full header, so the fields cannot all be read. This is kept apart from
    // having no data at all, which is the normal first start.
    EXPECT_EQ(CheckPipelineCacheHeader(std::vector<char>(31, 0), 1, 2, uuid), CacheFileState::Unreadable);
    EXPECT_EQ(CheckPipelineCacheHeader(file(1, 1, 2, 100), 1, 2, uuid), CacheFileState::Matches);
    EXPECT_EQ(CheckPipelineCacheHeader(file(2, 1, 2, 100), 1, 2, uuid), CacheFileState::Foreign);
    EXPECT_EQ(CheckPipelineCacheHeader(file(1, 9, 2, 100), 1, 2, uuid), CacheFileState::Foreign);
    EXPECT_EQ(CheckPipelineCacheHeader(file(1, 1, 9, 100), 1, 2, uuid), CacheFileState::Foreign);
    auto otherUuid = file(1, 1, 2, 0);
    // Byte 31 is the last byte of the UUID, so this fails a comparison that stops early.
    otherUuid[31] ^= 1;
    EXPECT_EQ(CheckPipelineCacheHeader(otherUuid, 1, 2, uuid), CacheFileState::Foreign);
    EXPECT_STREQ(CacheFileStateText(CacheFileState::Unreadable), "unreadable (started empty)");
    EXPECT_STREQ(CacheFileStateText(CacheFileState::Foreign), "from another driver or device (started empty)");
}

// A number from the switch is held to 1 to 32 and is not limited by the hardware count, so 100
// gives 32 on 8 threads; text that is no number ends at 1. The count taken from the hardware is
// half the threads, rounded down and at most 6: 5 threads give 2, and 16 give 6 instead of 8.
TEST(VulkanPrebuildWorkers, CountFromTheSwitchOrTheHardware) {
    EXPECT_EQ(PrebuildWorkerCount("0", 8), 1u);
    EXPECT_EQ(PrebuildWorkerCount("-3", 8), 1u);
    EXPECT_EQ(PrebuildWorkerCount("abc", 8), 1u);
    EXPECT_EQ(PrebuildWorkerCount("100", 8), 32u);
    EXPECT_EQ(PrebuildWorkerCount("5", 8), 5u);
    EXPECT_EQ(PrebuildWorkerCount("", 4), 2u);
    EXPECT_EQ(PrebuildWorkerCount("", 5), 2u);
    EXPECT_EQ(PrebuildWorkerCount("", 6), 3u);
    EXPECT_EQ(PrebuildWorkerCount("", 8), 4u);
    EXPECT_EQ(PrebuildWorkerCount("", 16), 6u);
}

// The counter runs from 0 to 150 and then wraps, so 151 steps from 0 lead back to 0. VkCantor is
// the Cantor pairing, which gives two numbers one key: for (1, 2) it is 3 * 4 / 2 + 2 = 8.
TEST(VulkanFrameCounter, RunsThroughOneHundredFiftyOneValues) {
    int32_t count = 0;
    for (int i = 0; i < 151; i++) {
        count = NextFrameCount(count);
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(NextFrameCount(149), 150);
    EXPECT_EQ(VkCantor(1, 2), 8u);
}

TEST(VulkanErrors, OnlyTheFourFatalResultsOnTheRenderThreadThrow) {
    Vulkan::Reset();
    EXPECT_NO_THROW(VkCheckFailed(VK_ERROR_DEVICE_LOST, "vkWaitForFences(device)", 1)) << "no render thread yet";
    // Registers the calling thread; from here on a fatal result throws on this thread, while the
    // same call just above did not.
    SetVkRenderThread();
    try {
        VkCheckFailed(VK_ERROR_DEVICE_LOST, "vkWaitForFences(mDevice, 1, &fence)", 10);
        FAIL() << "no exception";
    } catch (const VulkanFatalError& error) {
        EXPECT_STREQ(error.what(),
                     "vkWaitForFences failed: the graphics driver stopped responding (VK_ERROR_DEVICE_LOST).");
    }
    EXPECT_NO_THROW(VkCheckFailed(VK_ERROR_OUT_OF_DATE_KHR, "vkQueuePresentKHR", 2));
    EXPECT_NO_THROW(VkCheckFailed(VK_ERROR_FORMAT_NOT_SUPPORTED, "vkCreateImage", 3));
    // The message takes the function's name out of the text of the call, even from the middle of
    // an assignment as below. Text without a call gets a general opening instead.
    EXPECT_EQ(VkFatalMessage(VK_ERROR_OUT_OF_DEVICE_MEMORY, "no call here"),
              "A Vulkan call failed: the graphics chip ran out of memory (VK_ERROR_OUT_OF_DEVICE_MEMORY).");
    EXPECT_EQ(VkFatalMessage(VK_ERROR_INITIALIZATION_FAILED, "x = vkCreateDevice(a)"),
              "vkCreateDevice failed: the graphics driver failed (VK_ERROR_INITIALIZATION_FAILED).");
    // The expectation has to sit inside the thread's function: an exception that leaves a
    // std::thread ends the whole process and could not be caught here.
    std::thread other([] { EXPECT_NO_THROW(VkCheckFailed(VK_ERROR_OUT_OF_HOST_MEMORY, "vkAllocateMemory", 4)); });
    other.join();
    try {
        // VK_SUBOPTIMAL_KHR is a positive code, not an error by Vulkan's own rules, yet this check
        // throws on it. It uses its own exception type, so a caller can tell a failed swapchain
        // from a fatal device error.
        CheckSwapchainResult(VK_SUBOPTIMAL_KHR, "vkCreateSwapchainKHR");
        FAIL() << "no exception";
    } catch (const VulkanSwapchainError& error) {
        EXPECT_STREQ(error.what(), "vkCreateSwapchainKHR failed (Vulkan error 1000001003).");
    }
    Vulkan::Reset();
}

// The position in the list is the memory type index, and bit i of a type mask refers to entry i.
// The Vulkan array is of fixed size, so the list must not be longer than VK_MAX_MEMORY_TYPES.
VkPhysicalDeviceMemoryProperties MemoryTypes(const std::vector<VkMemoryPropertyFlags>& flags) {
    VkPhysicalDeviceMemoryProperties props{};
    props.memoryTypeCount = static_cast<uint32_t>(flags.size());
    for (size_t i = 0; i < flags.size(); i++) {
        props.memoryTypes[i].propertyFlags = flags[i];
    }
    return props;
}

TEST(VulkanMemory, ReadBacksTakeCachedHostMemoryFirstAndRefuseMemoryTheCpuCannotRead) {
    constexpr VkMemoryPropertyFlags kLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    constexpr VkMemoryPropertyFlags kVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    constexpr VkMemoryPropertyFlags kCoherent = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    constexpr VkMemoryPropertyFlags kCached = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    // The best type stands last, so taking the first usable entry would fail. Each mask below
    // removes the current best: 0xf allows index 3, 0x7 leaves 2, 0x3 leaves 1, and 0x1 leaves
    // only device memory, for which the answer is -1.
    const VkPhysicalDeviceMemoryProperties mixed =
        MemoryTypes({kLocal, kVisible | kCoherent, kVisible | kCached, kVisible | kCoherent | kCached});
    EXPECT_EQ(ReadbackMemoryType(mixed, 0xf), 3) << "coherent and cached first";
    EXPECT_EQ(ReadbackMemoryType(mixed, 0x7), 2) << "then cached";
    EXPECT_EQ(ReadbackMemoryType(mixed, 0x3), 1) << "then coherent";
    EXPECT_EQ(ReadbackMemoryType(mixed, 0x1), -1) << "device memory alone is no read-back memory";
    EXPECT_EQ(ReadbackMemoryType(MemoryTypes({kLocal, kVisible}), 0x3), -1) << "visible but neither of the two";
}

// The other results listed can turn up in normal running, for instance out-of-date after a window
// is resized, and must not be taken for a loss.
TEST(VulkanFrameCycle, OnlyALostSurfaceOrDeviceEndsTheRun) {
    EXPECT_EQ(LostKindOf(VK_ERROR_SURFACE_LOST_KHR), LostKind::Surface);
    EXPECT_EQ(LostKindOf(VK_ERROR_DEVICE_LOST), LostKind::Device);
    for (VkResult recoverable : {VK_SUCCESS, VK_SUBOPTIMAL_KHR, VK_ERROR_OUT_OF_DATE_KHR, VK_TIMEOUT, VK_NOT_READY}) {
        EXPECT_EQ(LostKindOf(recoverable), LostKind::None) << recoverable;
    }
}

// Init() throws without a device, and the object must still answer afterwards: a prebuild is
// refused, and progress reads 1.0, so a caller waiting for it to finish is not held up.
TEST(VulkanStart, InitWithoutADeviceIsAStartUpFailure) {
    Fakes::LogCapture log;
    Vulkan::Reset();
    GfxRenderingAPIVK api(nullptr, nullptr);
    EXPECT_THROW(api.Init(), VulkanFatalError);
    EXPECT_TRUE(log.Contains("[critical] Vulkan: the device could not be created (see the errors above)"));
    EXPECT_FALSE(api.PrebuildShadersAsync({{1, 2}})) << "no device, no prebuild";
    EXPECT_FLOAT_EQ(api.ShaderPrebuildProgress(), 1.0f);
    Vulkan::Reset();
}

} // namespace
