#pragma once

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The decisions of the Vulkan backend that depend on nothing but their inputs: choices from what the driver offers,
// keys of the caches and pipelines, rectangles and pixel conversions. Kept apart so they are tested without a device.
namespace Rastra::VkRules {

// Swapchain
VkSurfaceFormatKHR ChooseSurfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats);
VkExtent2D ChooseExtent(const VkSurfaceCapabilitiesKHR& caps, uint32_t width, uint32_t height);
uint32_t ChooseImageCount(const VkSurfaceCapabilitiesKHR& caps);
VkPresentModeKHR ChoosePresentMode(bool vsync, const std::vector<VkPresentModeKHR>& modes);
// The lowest supported composite-alpha bit, 0 when none is.
VkCompositeAlphaFlagBitsKHR LowestCompositeAlpha(VkCompositeAlphaFlagsKHR supported);

// Devices: discrete GPUs first, the enumeration order kept otherwise.
std::vector<size_t> DiscreteFirst(const std::vector<VkPhysicalDeviceType>& types);

// Instance layers: the validation layer only when asked for and installed.
std::vector<const char*> InstanceLayers(bool wantValidation, const std::vector<std::string>& available,
                                        bool* missingValidation);

// Multisampling. Sample counts above 8 do not fit a pipeline key's four bits, so nothing goes above 8.
constexpr uint32_t kMaxSamples = 8;
uint32_t ClampMsaa(uint32_t level, VkSampleCountFlags supported);

// Pipeline keys: sample count in bits 0-3, depth buffer 0x10, depth test 0x20, depth writes 0x40, decal 0x80.
uint32_t PipelineKey(uint32_t samples, bool hasDepth, bool depthTest, bool depthMask, bool decal);
uint32_t PipelineSlot(uint32_t key, bool dynamicDepth);
std::vector<uint32_t> WarmPipelineSlots(const std::vector<uint32_t>& recipes, uint32_t warmMsaa, bool dynamicDepth);
// A built-in recipe state: kept when its sample bits mean one sample (1) or the warm-up count (0), else cleared.
uint32_t BuiltinRecipe(uint32_t state);

struct DepthState {
    bool testEnable;
    bool writeEnable;
    VkCompareOp compareOp;
};
// The pipeline's depth state for a key (also what dynamic depth sets per draw).
DepthState DepthStateOf(uint32_t key);
// The word the drawing code compares to skip repeated dynamic depth state.
uint32_t DepthStateWord(const DepthState& state);
// The slope factor of the decal depth bias: kCVarZFightingMode 2 and 1 scale with the target's height.
float DecalSlope(bool decal, int zFightingMode, float renderTargetHeight);

// Samplers
uint32_t SamplerKey(bool linear, uint32_t cms, uint32_t cmt, FilteringMode mode);
VkSamplerAddressMode AddressMode(uint32_t cm, bool hasMirrorClampToEdge);

// Viewport and scissor of a target of `width` x `height` whose rows are counted from the top (interface rectangles
// have their origin at the bottom left).
VkViewport FlippedViewport(int x, int y, int width, int height, float renderTargetHeight);
// The scissor intersected with the target, as OpenGL clips it.
VkRect2D ScissorRect(int x, int y, int width, int height, uint32_t targetWidth, uint32_t targetHeight,
                     float renderTargetHeight);
// The depth clear of ClearDepthRegion; zero extent when nothing is left.
VkRect2D DepthClearRect(int x, int y, int w, int h, uint32_t fbWidth, uint32_t fbHeight, float renderTargetHeight);
// The pixel of a depth read: x truncated and clamped, y counted from the top.
VkOffset2D DepthReadPixel(float x, float y, uint32_t width, uint32_t height);

// Memory: the type of a read-back buffer among the allowed `typeBits`: host-visible, coherent and cached first, then
// cached, then coherent; -1 when none of the three is offered (the CPU could not read the pixels).
int ReadbackMemoryType(const VkPhysicalDeviceMemoryProperties& props, uint32_t typeBits);

// Results of the frame cycle that no later frame recovers from: a lost surface or device.
enum class LostKind { None, Surface, Device };
LostKind LostKindOf(VkResult result);

// Pixels
void ConvertToRgba16(const uint8_t* px, size_t count, bool bgr, uint16_t* out);

// Pipeline cache files: the standard header (length, version 1, vendor, device, UUID) must name this driver.
enum class CacheFileState { None, Unreadable, Matches, Foreign };
CacheFileState CheckPipelineCacheHeader(const std::vector<char>& data, uint32_t vendorId, uint32_t deviceId,
                                        const uint8_t uuid[VK_UUID_SIZE]);
const char* CacheFileStateText(CacheFileState state);

// Prebuild workers: PORT_SHADER_THREADS (1 to 32) or half the hardware threads when that is at least 3, else 2; at
// most 6 without the switch.
unsigned PrebuildWorkerCount(const std::string& envText, unsigned hardwareThreads);

// The noise frame counter: 0 to 150, then 0 again.
int32_t NextFrameCount(int32_t count);

// Hash of a shader id pair: the Cantor pairing in wrapping 64-bit arithmetic.
uint64_t VkCantor(uint64_t a, uint64_t b);

} // namespace Rastra::VkRules
