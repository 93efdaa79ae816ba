#pragma once

#include "rastra/interpreter/Diagnostics.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Render-to-texture: colour images that the screen does not show are drawn into framebuffers of their own, read back
// into console memory in the console's 16-bit pixels when something needs the bytes, and sampled directly by later
// textures. Main thread only, except Port_GfxForgetRenderTargets.
namespace Rastra {

class GfxRenderingAPI;

// The 16 bytes a target's first pixels hold while the renderer owns them: "TTRP!TTR", the framebuffer id (host
// order) and its complement.
constexpr size_t kRttStampBytes = 16;

struct RttInfo {
    int fb = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    uint32_t stamp[4] = {};
    // Console bytes from the key that the target stands for: w × h × 2, or less when the image's owner holds less.
    size_t bytes = 0;
    bool operator==(const RttInfo&) const = default;
};

struct RttPendingRead {
    uint64_t addr = 0;
    uint32_t w = 0;
    uint32_t h = 0;
    uint32_t stamp[4] = {};
    void* token = nullptr;
    int fb = 0;
    size_t bytes = 0;
    bool operator==(const RttPendingRead&) const = default;
};

// What the last lookup found no target for, read by every textured triangle.
struct RttMissCache {
    // Counts every change of the targets and of the pending read-backs: a lookup that found nothing still finds
    // nothing while the count stands.
    uint64_t generation = 0;
    const uint8_t* addr = nullptr;
    uint64_t addrGeneration = 0;
    bool operator==(const RttMissCache&) const = default;
};

struct RenderTargetsState {
    // Render targets by console address. They never share a byte, so the one that contains an address is the nearest
    // one at or below it.
    std::map<uint64_t, RttInfo> offscreenFbs;
    std::vector<RttPendingRead> rttPending;
    GfxRenderingAPI* rttPendingApi = nullptr;
    // The target announced by a colour image and made by the next scissor.
    uint32_t pendingOffscreenWidth = 0;
    bool pendingOffscreenPreserve = false;
    // The target being drawn to (0 = none).
    uintptr_t curOffscreenAddr = 0;
    // Released framebuffers of forgotten and stale targets, shrunk to 1 × 1 until a new target takes one.
    std::vector<int> freeFbs;
    // The read-back conversion buffer, reused by every read.
    std::vector<uint16_t> readbackBuffer;
    OccurrenceLimit boundedTargets{3};
    // Ranges written by game threads, forgotten at the next run. Guarded by the forget queue's lock, which is kept
    // beside the record.
    std::vector<std::pair<uint64_t, uint64_t>> forgetPending;
    // The queue's other buffer, empty between drains (main thread only).
    std::vector<std::pair<uint64_t, uint64_t>> forgetDrain;
    RttMissCache miss;
    bool operator==(const RenderTargetsState&) const = default;
};
// Main thread only, but for forgetPending.
extern RenderTargetsState gRenderTargets;

// Colour-image classification: a 320- or 640-wide image the video interface does not show, and any image that is
// drawn into a render target.
bool IsUnshownScreenImage(uint32_t pixelWidth, const void* address);
bool IsRenderTargetImage(uint32_t pixelWidth, const void* address);

// Cached switches.
bool PortNoRtt();
bool PortFixedNativeW();

namespace RttMiss {
// Set with the queue under its lock, by any thread; lets the per-triangle lookup skip the lock while nothing is queued.
// Atomic, so kept beside the record.
extern std::atomic<bool> gForgetQueued;
} // namespace RttMiss

// Whether game threads have queued ranges that are not applied yet.
inline bool RttForgetsQueued() {
    return RttMiss::gForgetQueued.load(std::memory_order_acquire);
}

// Whether a lookup of `addr` would find no target and change nothing, as the last one of it did: no target and no
// pending read-back has come or gone since, and no forget is queued. Inline, so that the check is a few loads.
inline bool RttKnownMiss(const uint8_t* addr) {
    const RttMissCache& miss = gRenderTargets.miss;
    return addr == miss.addr && miss.addrGeneration == miss.generation && !RttForgetsQueued();
}

bool RttStampValid(uint64_t addr, const RttInfo& info);
void RttStamp(uint64_t addr, RttInfo& info);

// Writes every pending read-back into console memory (reads whose memory the game changed meanwhile are dropped).
void RttFinishReadbacks();
// Ends every pending read-back with the API that began it, storing nothing: that API and the memory the reads
// were for are going away.
void RttDropReadbacks();
// Finishes all pending read-backs when one of them overlaps [p, p + n).
void RttFinishIfPending(const void* p, size_t n);
// Erases every target that shares a byte with [start, end); their framebuffers go back to the pool.
void RttForgetOverlapping(uint64_t start, uint64_t end);
// Takes the ranges queued by game threads and forgets the targets in them.
void RttApplyForgets();

// A framebuffer for a w × h target: a released one when there is one, else a new one.
int RttAcquireFramebuffer(uint32_t w, uint32_t h);
// The console bytes a target of w × h pixels at addr may cover.
size_t RttOwnedBytes(const void* addr, uint32_t w, uint32_t h);

// The framebuffers given back by forgotten and stale targets, waiting for reuse (tests, diagnostics).
const std::vector<int>& RttFreeFramebuffers();

namespace RenderTargets {
// Forgets every target, pending read, free framebuffer and queued range without touching the rendering API.
void Reset();
} // namespace RenderTargets

// The ranges [start, end) queued by Port_GfxForgetRenderTargets and not yet applied (tests).
std::vector<std::pair<uint64_t, uint64_t>> RttQueuedForgetsForTesting();

} // namespace Rastra

// Game threads: the memory [start, start + size) is being given to a new owner; render targets in it are forgotten
// the next time the renderer looks one up or makes one. Any thread.
void Port_GfxForgetRenderTargets(const void* start, size_t size);

// Framebuffers made by game code, and console addresses whose textures are sampled from framebuffers.
int gfx_create_framebuffer(uint32_t width, uint32_t height, uint32_t native_width, uint32_t native_height,
                           uint8_t resize, bool forceFixedAspect);
void gfx_register_fb_texture(uintptr_t cpuAddr, int fbId);
void gfx_unregister_fb_texture(uintptr_t cpuAddr);
