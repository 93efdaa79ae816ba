#pragma once

// The frame cycle: the frames in flight with their command buffers, fences, semaphores, rings and garbage, the
// swapchain, the submission and presentation of a frame, read-backs and the kept screen.

#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Rastra {

class ImGuiRendererVK;
class VkDeviceRecord;
class VkResourceRecord;

constexpr uint32_t VK_FRAMES_IN_FLIGHT = 3;

struct VkFrameSlot {
    VkFence fence = VK_NULL_HANDLE;
    bool fenceInFlight = false;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> commandBuffers;
    size_t commandBuffersUsed = 0;
    std::vector<VkDescriptorPool> descriptorPools;
    size_t descriptorPoolIndex = 0;
    VkSemaphore imageAvailable = VK_NULL_HANDLE;
    VkSemaphore renderFinished = VK_NULL_HANDLE;
    VkBuffer vertexBuffer = VK_NULL_HANDLE;
    VkDeviceMemory vertexMemory = VK_NULL_HANDLE;
    uint8_t* vertexMapped = nullptr;
    size_t vertexCapacity = 0;
    VkBuffer stagingBuffer = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
    uint8_t* stagingMapped = nullptr;
    size_t stagingCapacity = 0;
    std::vector<std::pair<VkImage, VkDeviceMemory>> garbageImages;
    std::vector<VkImageView> garbageViews;
    std::vector<VkBuffer> garbageBuffers;
    std::vector<VkDeviceMemory> garbageMemory;
    std::vector<VkPipeline> garbagePipelines;
    std::vector<VkShaderModule> garbageModules;
    std::vector<VkDescriptorSet> garbageGuiSets;
};

struct VkReadbackBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    size_t capacity = 0;
    bool coherent = true;
};

class VkFrameRecord {
public:
    static constexpr size_t kVertexRingBytes = 4915200;
    static constexpr size_t kStagingBytes = size_t{32} << 20;

    VkFrameRecord(VkDeviceRecord& device, VkResourceRecord& resources) : mDev(device), mRes(resources) {}

    // Frame slots and command buffers (VkFrameSlots.cpp)
    bool CreateFrameSlots();
    VkFrameSlot& Current() { return mFrames[mFrameSlot]; }
    VkCommandBuffer AcquireCommandBuffer();
    VkCommandBuffer BeginOneShot();
    void EndOneShot(VkCommandBuffer cmd);
    void EnsureUploadCmd();
    // Copies the bytes into the current slot's staging ring, grown when they do not fit, 256-byte aligned; where
    // they went, or false when the ring could not grow.
    bool Stage(const uint8_t* data, size_t bytes, VkBuffer& buffer, size_t& offset);
    // Copies the vertices into the current slot's ring, grown when they do not fit, and binds them; false when the
    // ring could not grow.
    bool BindVertices(VkCommandBuffer cmd, const float* vertices, size_t bytes);
    VkDescriptorPool CreateDescriptorPool();
    VkDescriptorSet AllocateTextureSet(VkDescriptorSetLayout layout);
    void CollectGarbage(VkFrameSlot& slot, ImGuiRendererVK& gui);
    // Waits for the current slot's last submission, frees its garbage and resets its pools and rings.
    void RecycleSlot(ImGuiRendererVK& gui);

    // Swapchain (VkSwapchain.cpp)
    void DestroySwapchainViews();
    bool SurfaceHasNoArea() const;
    // True when the colour format changed: what was made for the old one must be made again.
    bool CreateSwapchain(uint32_t width, uint32_t height);
    void RebuildScreenFramebuffer();
    VkResult AcquireImage(VkFrameSlot& slot);
    // Ends the run for a lost surface (swapchain error) or device (fatal error); returns for any other result.
    void EndIfLost(VkResult result, const char* operation, int line);

    // Recording, submission and presentation (VkFrameEnd.cpp)
    void EnsurePassActive(int fbId);
    void SubmitFramebufferAndWait(int fbId);
    // The upload and offscreen command buffers of this frame, ended, in the order they are submitted.
    std::vector<VkCommandBuffer> EndDrawnCommandBuffers();
    // Ends the screen's command buffer for presentation, submits it after `submission` once the image is acquired,
    // presents the image and moves to the next slot.
    void SubmitAndPresent(VkCommandBuffer screenCmd, VkImage screen, std::vector<VkCommandBuffer>& submission);
    void FlushPrintStats();

    // Read-backs (VkReadback.cpp)
    bool EnsureReadbackBuffer(VkReadbackBuffer& rb, size_t size);
    uint8_t* ReadbackData(VkReadbackBuffer& rb);
    void ReadFramebuffer(int fbId, uint32_t width, uint32_t height, uint16_t* rgba16);
    // The screen read-back asked for, into the screen's command buffer before it is presented.
    void RecordScreenReadback(VkCommandBuffer cmd, VkImage screen);

    // The kept screen (VkKeptScreen.cpp): the copies are recorded when the frame ends. The screen's size is the
    // swapchain's.
    bool KeepScreen();
    bool PresentKeptScreen();
    void DropKeptScreen();
    void RecordKeptScreenCopy(VkCommandBuffer cmd, VkImage screen);

    // At the device's end (VkFrameSlots.cpp): the kept image, then the swapchain, slots and read-back buffers.
    void DestroyKeptImage();
    void Destroy();

    // Swapchain
    VkFormat mSwapchainFormat = VK_FORMAT_B8G8R8A8_UNORM;
    VkExtent2D mSwapchainExtent{0, 0};
    std::vector<VkImage> mSwapchainImages;
    std::vector<VkImageView> mSwapchainViews;
    std::vector<VkFramebuffer> mSwapchainFramebuffers;
    uint32_t mSwapchainImageIndex = 0;
    bool mSwapchainNeedsRecreate = false;
    bool mVsync = true;

    // Frames
    bool mFrameActive = false;
    VkFrameSlot mFrames[VK_FRAMES_IN_FLIGHT];
    uint32_t mFrameSlot = 0;
    int32_t mFrameCount = 0;
    size_t mStagingOffset = 0;
    VkCommandBuffer mUploadCmd = VK_NULL_HANDLE;
    std::vector<int> mDrawnFramebuffers;
    int mStatFrames = 0;

    // The read-back buffer of offscreen colour and depth reads
    VkReadbackBuffer mReadback;

private:
    void GrowStaging(VkFrameSlot& slot, size_t needed);

    VkDeviceRecord& mDev;
    VkResourceRecord& mRes;

    VkSwapchainKHR mSwapchain = VK_NULL_HANDLE;
    std::vector<bool> mSwapchainImageUsed;
    // Where this frame's next vertices go in the current slot's ring
    size_t mVertexRingOffset = 0;
    size_t mVertexRingCapacity = 0;

    // Read-backs: a fence of their own, and the screen's copy, asked for a frame before it is read
    VkFence mReadbackFence = VK_NULL_HANDLE;
    VkReadbackBuffer mScreenReadback;
    uint32_t mScreenReadbackWidth = 0;
    uint32_t mScreenReadbackHeight = 0;
    bool mScreenReadbackRequested = false;
    bool mScreenReadbackDataReady = false;
    uint32_t mScreenReadbackSlot = 0;

    // The kept screen: an image of the swapchain's size and format, in the general layout once made.
    VkImage mKeptImage = VK_NULL_HANDLE;
    VkDeviceMemory mKeptMemory = VK_NULL_HANDLE;
    VkExtent2D mKeptExtent{0, 0};
    VkFormat mKeptFormat = VK_FORMAT_UNDEFINED;
    bool mKeptValid = false;
    bool mKeepRequested = false;
    bool mPresentKeptRequested = false;
};

} // namespace Rastra
