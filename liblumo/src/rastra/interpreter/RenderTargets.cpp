/*
 * Maps ranges of console memory to framebuffers, so that pictures drawn off screen can be sampled
 * directly and still end up as bytes in memory. A stamp written into a target's first pixels shows
 * whether the game has since overwritten that memory. Drawing starts in CreatePendingRenderTarget,
 * RttReadback begins an asynchronous copy, and RttFinishReadbacks stores it when a lookup or a
 * release needs it. Game threads touch only the locked forget queue, which the main thread drains
 * before it looks up or makes a target. Changes of the targets or reads bump miss.generation,
 * which invalidates cached misses.
 */
#include "rastra/interpreter/RenderTargets.h"

#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDiagnostics.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Rastra {

namespace RttMiss {
constinit std::atomic<bool> gForgetQueued{false};
} // namespace RttMiss

RenderTargetsState gRenderTargets;
// Defined after gRenderTargets, so the record is already constructed when it is registered during
// static initialization.
[[maybe_unused]] const bool kRenderTargetsRegistered =
    Lumo::StateRecords::Register("renderer render targets", gRenderTargets);

namespace {
constexpr uint8_t kStampMagic[8] = {0x54, 0x54, 0x52, 0x50, 0x21, 0x54, 0x54, 0x52};

// Guards gRenderTargets.forgetPending; a mutex, so kept beside the record.
std::mutex sRttForgetLock;
// PORT_NO_RTT_FORGET, read by game threads: -1 until read. Atomic, so kept beside the record.
std::atomic<int> sRttNoForget{-1};

// Ranges are half-open: [0, 16) and [16, 32) do not overlap. An empty range strictly inside the
// other one does count as overlapping.
bool Overlaps(uint64_t aStart, uint64_t aEnd, uint64_t bStart, uint64_t bEnd) {
    return aStart < bEnd && bStart < aEnd;
}

// Gives a target's framebuffer back to the pool. A read-back still in flight from it is finished first, and batched
// triangles that sample it are drawn first, since the framebuffer's pixels change with its next owner; the next
// triangle binds its textures afresh.
void ReleaseFramebuffer(int fb) {
    // Without an interpreter or a rendering API the id is not pooled, since nothing could resize
    // the framebuffer.
    Interpreter* gfx = gInstanceHandle.instance;
    if (gfx == nullptr || gfx->mRapi == nullptr) {
        return;
    }
    gfx->Flush();
    gfx->mZdp->textures_changed[0] = true;
    gfx->mZdp->textures_changed[1] = true;
    for (const RttPendingRead& read : gRenderTargets.rttPending) {
        if (read.fb == fb) {
            RttFinishReadbacks();
            // RttFinishReadbacks swaps the list away, so the loop's iterators are dead after the
            // call. It finishes all reads, so one call is enough.
            break;
        }
    }
    gfx->UpdateFramebuffer(fb, 1, 1, 1, true, true, true, true);
    const auto it = gfx->mTargets.mFrameBuffers.find(fb);
    if (it != gfx->mTargets.mFrameBuffers.end()) {
        it->second = FBInfo{1, 1, 1, 1, 1, 1, false, false};
    }
    gRenderTargets.freeFbs.push_back(fb);
}

// The entry leaves the map before its framebuffer is released, so a read-back finished during the
// release finds no target whose stamp it would update. The id is copied first because the erase
// destroys the entry; the caller's iterator is invalid afterwards.
void Erase(std::map<uint64_t, RttInfo>::iterator it) {
    const int fb = it->second.fb;
    gRenderTargets.offscreenFbs.erase(it);
    gRenderTargets.miss.generation++;
    ReleaseFramebuffer(fb);
}
} // namespace

bool PortNoRtt() {
    return Env::On(Env::Switch::NoRtt);
}

bool PortFixedNativeW() {
    return Env::On(Env::Switch::NativeW);
}

size_t RttOwnedBytes(const void* addr, uint32_t w, uint32_t h) {
    // A console address the port could not resolve is no memory the renderer may touch.
    if (!IsHostAddress(addr)) {
        return 0;
    }
    // Widening w first keeps the product out of 32-bit arithmetic. A 320 x 240 image wants 153600
    // bytes; an owner size of 0 means no block size is known, and then only PortReadableBytes
    // limits it.
    const size_t wanted = size_t{w} * h * 2;
    const size_t owner = PortPoolBlockSize(addr);
    // Console data ends where the port's memory map says: a read-back written there must stop at that end too.
    return PortReadableBytes(addr, owner != 0 ? std::min(wanted, owner) : wanted);
}

// Compares memory with the bytes last put there by the renderer, which are the stamp itself or,
// after a finished read-back, the first 16 bytes of the picture. A target under 16 bytes never
// passes, so the first lookup that gets this far erases it.
bool RttStampValid(uint64_t addr, const RttInfo& info) {
    if (info.bytes < kRttStampBytes) {
        return false;
    }
    return std::memcmp(reinterpret_cast<const void*>(addr), info.stamp, kRttStampBytes) == 0;
}

void RttStamp(uint64_t addr, RttInfo& info) {
    uint8_t stamp[kRttStampBytes];
    std::memcpy(stamp, kStampMagic, sizeof(kStampMagic));
    const int32_t id = info.fb;
    // The complement ties the last two words together: framebuffer 5 is followed by 0xFFFFFFFA.
    const int32_t inverse = ~id;
    std::memcpy(stamp + 8, &id, 4);
    std::memcpy(stamp + 12, &inverse, 4);
    std::memcpy(info.stamp, stamp, kRttStampBytes);
    // A target of fewer than eight pixels cannot hold the stamp, so memory past its end is left
    // alone and only info.stamp is filled.
    if (info.bytes >= kRttStampBytes) {
        std::memcpy(reinterpret_cast<void*>(addr), stamp, kRttStampBytes);
    }
}

void RttFinishReadbacks() {
    if (gRenderTargets.rttPending.empty()) {
        return;
    }
    std::vector<RttPendingRead> reads;
    // The list is emptied before any read is finished, so a nested call finds nothing to do and no
    // token is finished twice.
    reads.swap(gRenderTargets.rttPending);
    gRenderTargets.miss.generation++;
    std::vector<uint16_t>& readbackBuffer = gRenderTargets.readbackBuffer;
    for (const RttPendingRead& read : reads) {
        const size_t pixels = size_t{read.w} * read.h;
        readbackBuffer.assign(pixels, 0);
        if (gRenderTargets.rttPendingApi != nullptr) {
            // The token is finished even if the stamp test below then drops the pixels, so no
            // begun read stays open.
            gRenderTargets.rttPendingApi->FinishReadFramebuffer(read.token, readbackBuffer.data());
        }
        auto* dst = reinterpret_cast<uint8_t*>(read.addr);
        // A differing stamp means the game has written here since the read began. Its bytes are
        // newer than the picture and must not be overwritten.
        if (read.bytes < kRttStampBytes || std::memcmp(dst, read.stamp, kRttStampBytes) != 0) {
            continue;
        }
        if (Env::TexLog()) {
            size_t coloured = 0;
            size_t opaque = 0;
            for (const uint16_t px : readbackBuffer) {
                // Bit 0 is alpha, so a value above 1 has some colour bit set.
                coloured += px > 1 ? 1 : 0;
                opaque += px & 1;
            }
            std::fprintf(stderr, "[rtt] readback %p %ux%u: %zu coloured, %zu opaque pixels\n", static_cast<void*>(dst),
                         read.w, read.h, coloured, opaque);
        }
        // The target may own less memory than its w x h pixels need; the excess pixels are
        // dropped.
        const size_t stored = std::min(pixels, read.bytes / 2);
        const uint16_t* src = readbackBuffer.data();
        size_t i = 0;
#if defined(__SSE2__)
        // Eight pixels a swap: the picture is stored back every frame a target is sampled.
        for (; i + 8 <= stored; i += 8) {
            // Swaps the bytes of each 16-bit lane: 0x1234 becomes 0x3400 | 0x0012 = 0x3412, which
            // a little-endian host stores as 12 34. With 20 pixels, two rounds cover 16 and the
            // scalar loop below stores the last four.
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                             _mm_or_si128(_mm_slli_epi16(px, 8), _mm_srli_epi16(px, 8)));
        }
#endif
        for (; i < stored; i++) {
            Lumo::StoreBe16(dst + 2 * i, src[i]);
        }
        const auto it = gRenderTargets.offscreenFbs.find(read.addr);
        if (it != gRenderTargets.offscreenFbs.end()) {
            // The picture has just replaced the stamp in memory. Without taking its first 16 bytes
            // as the new stamp, RttStampValid would fail and the next lookup would drop a target
            // that is still good.
            std::memcpy(it->second.stamp, dst, kRttStampBytes);
        }
    }
}

void RttDropReadbacks() {
    std::vector<RttPendingRead> reads;
    reads.swap(gRenderTargets.rttPending);
    gRenderTargets.miss.generation++;
    std::vector<uint16_t>& scratch = gRenderTargets.readbackBuffer;
    for (const RttPendingRead& read : reads) {
        if (gRenderTargets.rttPendingApi != nullptr) {
            // The API still needs somewhere to write the pixels while it ends the read, so they go
            // to the scratch buffer and are ignored.
            scratch.assign(size_t{read.w} * read.h, 0);
            gRenderTargets.rttPendingApi->FinishReadFramebuffer(read.token, scratch.data());
        }
    }
}

void RttFinishIfPending(const void* p, size_t n) {
    if (gRenderTargets.rttPending.empty()) {
        return;
    }
    const auto start = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    const uint64_t end = start + n;
    for (const RttPendingRead& read : gRenderTargets.rttPending) {
        if (Overlaps(read.addr, read.addr + read.bytes, start, end)) {
            RttFinishReadbacks();
            // Returning at once matters: the call above has emptied the list being iterated.
            return;
        }
    }
}

void RttForgetOverlapping(uint64_t start, uint64_t end) {
    if (gRenderTargets.offscreenFbs.empty() || start >= end) {
        return;
    }
    // The first candidate is the nearest target at or below `start`; after it, targets in key order until `end`.
    auto it = gRenderTargets.offscreenFbs.upper_bound(start);
    // upper_bound gives the first key above start, so a target that begins earlier but reaches
    // into the range is one step back. With a target of 0x800 bytes at 0x1000 and a range from
    // 0x1400, the step back finds it. One step is enough because targets never share bytes.
    if (it != gRenderTargets.offscreenFbs.begin()) {
        --it;
    }
    while (it != gRenderTargets.offscreenFbs.end() && it->first < end) {
        if (Overlaps(it->first, it->first + it->second.bytes, start, end)) {
            // Erase invalidates only its own iterator, so the successor is taken beforehand.
            const auto next = std::next(it);
            Erase(it);
            it = next;
        } else {
            ++it;
        }
    }
}

void RttApplyForgets() {
    if (!RttForgetsQueued()) {
        return;
    }
    // The queue and this drain trade buffers, so that once both have grown, queueing a forget allocates nothing.
    std::vector<std::pair<uint64_t, uint64_t>>& ranges = gRenderTargets.forgetDrain;
    {
        std::lock_guard lock(sRttForgetLock);
        ranges.swap(gRenderTargets.forgetPending);
        // Cleared under the same lock as the swap. Otherwise a range queued in between could have
        // its flag wiped and wait unnoticed.
        RttMiss::gForgetQueued.store(false, std::memory_order_release);
    }
    // Forgetting can flush triangles and finish reads, so it runs after the lock is released and
    // game threads can go on queueing.
    for (const auto& [start, end] : ranges) {
        RttForgetOverlapping(start, end);
    }
    // Keeps the capacity, and leaves the buffer empty so that the next swap hands game threads an
    // empty queue.
    ranges.clear();
}

// Requires a live interpreter. The framebuffer released last is reused first, and both the API's
// size and the FBInfo entry are restored from the 1 x 1 it was shrunk to.
int RttAcquireFramebuffer(uint32_t w, uint32_t h) {
    Interpreter& gfx = *gInstanceHandle.instance;
    std::vector<int>& freeFbs = gRenderTargets.freeFbs;
    if (freeFbs.empty()) {
        return gfx.CreateFrameBuffer(w, h, w, h, 0, false);
    }
    const int id = freeFbs.back();
    freeFbs.pop_back();
    gfx.UpdateFramebuffer(id, w, h, 1, true, true, true, true);
    gfx.mTargets.mFrameBuffers[id] = FBInfo{w, h, w, h, w, h, false, false};
    return id;
}

const std::vector<int>& RttFreeFramebuffers() {
    return gRenderTargets.freeFbs;
}

std::vector<std::pair<uint64_t, uint64_t>> RttQueuedForgetsForTesting() {
    // Returns a copy made under the lock, since game threads may append at any time.
    std::lock_guard lock(sRttForgetLock);
    return gRenderTargets.forgetPending;
}

void RenderTargets::Reset() {
    // Back to unread, so the next forget request reads the switch again.
    sRttNoForget.store(-1);
    std::lock_guard lock(sRttForgetLock);
    gRenderTargets = {};
    RttMiss::gForgetQueued.store(false, std::memory_order_release);
}

// Finds the target containing addr and reports the framebuffer with the texel offset inside it.
// The order matters: reads land first, then queued forgets are applied, and only then is the map
// searched and the miss recorded.
bool Interpreter::RttLookup(const uint8_t* addr, RttHit* hit) {
    if (addr != nullptr) {
        RttFinishIfPending(addr, 1);
    }
    // No read may land in memory that is being given away after its target is forgotten.
    if (!gRenderTargets.rttPending.empty() && RttForgetsQueued()) {
        RttFinishReadbacks();
    }
    RttApplyForgets();
    // From here nothing changes unless a target is found.
    gRenderTargets.miss.addr = addr;
    // Recorded after the steps above, which may themselves bump the generation; an earlier value
    // would make the cached miss useless at once.
    gRenderTargets.miss.addrGeneration = gRenderTargets.miss.generation;
    if (addr == nullptr || gRenderTargets.offscreenFbs.empty()) {
        return false;
    }
    const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(addr));
    auto it = gRenderTargets.offscreenFbs.upper_bound(a);
    if (it == gRenderTargets.offscreenFbs.begin()) {
        return false;
    }
    --it;
    const uint64_t key = it->first;
    const RttInfo& info = it->second;
    if (a >= key + info.bytes) {
        return false;
    }
    // An address inside a target is not cached as a miss, even when false is returned below: the
    // game can change the stamped memory without moving the generation, so it must be tested each
    // time.
    gRenderTargets.miss.addr = nullptr;
    // The switches only after the address is found in a target: most textured triangles sample none.
    if (PortNoRtt() || Env::On(Env::Switch::NoRttSample)) {
        return false;
    }
    if (!RttStampValid(key, info)) {
        if (Env::TexLog()) {
            std::fprintf(stderr, "[rtt] dropped stale target at %p\n", reinterpret_cast<void*>(key));
        }
        // Destroys the entry that info refers to, so neither may be used after this.
        Erase(it);
        return false;
    }
    // Turns the byte offset into whole rows and pixels. For a 320-wide target a row is 640 bytes,
    // so offset 1284 gives offT 2 and offS 2.
    const uint64_t off = a - key;
    const uint64_t row = 2 * uint64_t{info.w};
    hit->fb = info.fb;
    hit->w = info.w;
    hit->h = info.h;
    hit->offT = static_cast<float>(off / row);
    hit->offS = static_cast<float>((off % row) / 2);
    return true;
}

void Interpreter::RttFinishReadbacks() {
    // The qualification selects the free function; an unqualified call would recurse into this
    // member.
    Rastra::RttFinishReadbacks();
}

// Turns the announced colour image into a target, with its height taken from the scissor. The
// edges are in quarter pixels: uly 40 and lry 1000 give 240 rows.
void Interpreter::CreatePendingRenderTarget(uint32_t uly, uint32_t lry) {
    const uintptr_t addr = gRunFlags.pendingOffscreenAddr;
    const uint32_t w = std::max<uint32_t>(gRenderTargets.pendingOffscreenWidth, 1);
    // An inverted scissor must never size a target: only a lower edge at least one pixel below the upper one does.
    uint32_t h = lry > uly && lry - uly >= 4 ? (lry - uly) / 4 : 16;

    const auto* image = reinterpret_cast<const void*>(addr);
    const size_t owner = IsHostAddress(image) ? PortPoolBlockSize(image) : 0;
    if (owner != 0 && owner < size_t{w} * h * 2) {
        // Keeps the whole rows that fit: a 64-wide image in 5000 bytes gets 5000 / 128 = 39 rows.
        // At least one row remains even if the owner holds less, and RttOwnedBytes then limits the
        // bytes.
        const auto rows = static_cast<uint32_t>(std::max<size_t>(owner / (size_t{w} * 2), 1));
        if (gRenderTargets.boundedTargets.Take()) {
            SPDLOG_WARN("Render target at {} is {} x {}, but its memory holds {} bytes: kept to {} rows", image, w, h,
                        owner, rows);
        }
        h = rows;
    }
    const size_t bytes = RttOwnedBytes(image, w, h);

    // Queued ranges concern earlier owners of the memory. Applied after the new target is entered,
    // they could forget it instead.
    RttApplyForgets();
    // Removes older targets in this memory, which keeps the map free of overlaps. It runs before a
    // framebuffer is acquired, so one released here can be reused straight away. The minimum of
    // one byte keeps the range from being empty, so a target with the same key goes too.
    RttForgetOverlapping(addr, addr + std::max<size_t>(bytes, 1));
    const int id = RttAcquireFramebuffer(w, h);
    mRapi->SetFramebufferReadback(id);

    if (gRenderTargets.pendingOffscreenPreserve || Env::On(Env::Switch::RttInitAll)) {
        // Must come before RttStamp, which overwrites the first eight pixels in memory.
        RttInitialize(id, image, w, h);
    }
    SetFrameBuffer(id, 1.0f);
    ActivateFrameBuffer(id, true);
    // A read landing after the new stamp could overwrite it and make this target look stale.
    RttFinishIfPending(image, std::max<size_t>(bytes, 1));

    RttInfo& info = gRenderTargets.offscreenFbs[addr];
    gRenderTargets.miss.generation++;
    info = RttInfo{id, w, h, {}, bytes};
    RttStamp(addr, info);

    gRenderTargets.curOffscreenAddr = addr;
    gRunFlags.pendingOffscreenAddr = 0;
    if (Env::TexLog()) {
        std::fprintf(stderr, "[rtt] created fb %d for %ux%u\n", id, w, h);
    }
}

// Fills the framebuffer from big-endian console pixels with five bits per colour and one of alpha.
// Pixels beyond the readable memory stay transparent black.
void Interpreter::RttInitialize(int id, const void* address, uint32_t width, uint32_t height) {
    const auto start = Lumo::MonotonicClock::now();
    const size_t pixels = size_t{width} * height;
    const size_t readable = RttOwnedBytes(address, width, height) / 2;
    const auto* src = static_cast<const uint8_t*>(address);
    std::vector<uint8_t> rgba(pixels * 4, 0);
    for (size_t i = 0; i < readable; i++) {
        const uint16_t px = Lumo::LoadBe16(src + 2 * i);
        // Scales 0..31 to 0..255, rounding down: 31 gives 255 and 16 gives 131. The pixel 0xF801
        // becomes opaque red.
        rgba[4 * i] = static_cast<uint8_t>((px >> 11) * 255 / 31);
        rgba[4 * i + 1] = static_cast<uint8_t>(((px >> 6) & 0x1F) * 255 / 31);
        rgba[4 * i + 2] = static_cast<uint8_t>(((px >> 1) & 0x1F) * 255 / 31);
        rgba[4 * i + 3] = (px & 1) != 0 ? 255 : 0;
    }
    mRapi->InitializeFramebuffer(id, width, height, rgba.data());
    if (Env::On(Env::Switch::TraceRttInit)) {
        const double ms = std::chrono::duration<double, std::milli>(Lumo::MonotonicClock::now() - start).count();
        std::fprintf(stderr, "[rtt-init] %ux%u %.3f ms\n", width, height, ms);
    }
    if (!Env::On(Env::Switch::CheckRttInit)) {
        return;
    }
    StartDrawingToFramebuffer(id, 1.0f);
    mRapi->ClearFramebuffer(false, true);
    std::vector<uint16_t> back(pixels, 0);
    mRapi->ReadFramebufferToCPU(id, width, height, back.data());
    // Only the readable pixels are compared, since the rest had no source. The first difference is
    // printed and all are counted.
    size_t mismatches = 0;
    for (size_t i = 0; i < readable; i++) {
        const uint16_t expected = Lumo::LoadBe16(src + 2 * i);
        if (back[i] != expected) {
            if (mismatches == 0) {
                std::fprintf(stderr, "[rtt-init-check] first difference at %zu: expected %04x, got %04x\n", i, expected,
                             back[i]);
            }
            mismatches++;
        }
    }
    std::fprintf(stderr, "[rtt-init-check] %ux%u: %zu mismatches of %zu pixels\n", width, height, mismatches, readable);
}

void Interpreter::RttReadback() {
    // Batched triangles must reach the framebuffer before it is read.
    Flush();
    if (gRenderTargets.curOffscreenAddr != 0) {
        // Finishes an earlier read of this target first, so it never has two pending. Storing the
        // first would change the stamped bytes, and the second would then be dropped as outdated.
        RttFinishIfPending(reinterpret_cast<const void*>(gRenderTargets.curOffscreenAddr), 1);
    }
    if (Env::On(Env::Switch::NoRttReadback) || mCycle.mReplayPass || gRenderTargets.curOffscreenAddr == 0) {
        return;
    }
    const auto it = gRenderTargets.offscreenFbs.find(gRenderTargets.curOffscreenAddr);
    // The game has taken the memory back, so no read is started; the entry stays until a lookup or
    // a forget erases it.
    if (it == gRenderTargets.offscreenFbs.end() || !RttStampValid(it->first, it->second)) {
        return;
    }
    const RttInfo& info = it->second;
    RttPendingRead read;
    read.addr = it->first;
    read.w = info.w;
    read.h = info.h;
    // The read keeps its own copy of the stamp, so it can still be checked after its target has
    // been erased.
    std::memcpy(read.stamp, info.stamp, kRttStampBytes);
    read.token = mRapi->BeginReadFramebuffer(info.fb, info.w, info.h);
    read.fb = info.fb;
    read.bytes = info.bytes;
    // Remembered because RttFinishReadbacks and RttDropReadbacks are free functions and must end
    // the token with the API that issued it.
    gRenderTargets.rttPendingApi = mRapi;
    gRenderTargets.rttPending.push_back(read);
    gRenderTargets.miss.generation++;
    if (Env::On(Env::Switch::RttReadbackSync)) {
        Rastra::RttFinishReadbacks();
    }
}

} // namespace Rastra

// Only queues the range, because the map and the framebuffers belong to the main thread. A size of
// 0 queues an empty range, which RttForgetOverlapping ignores.
void Port_GfxForgetRenderTargets(const void* start, size_t size) {
    int off = Rastra::sRttNoForget.load(std::memory_order_relaxed);
    if (off < 0) {
        off = Rastra::Env::NoRttForget() ? 1 : 0;
        Rastra::sRttNoForget.store(off, std::memory_order_relaxed);
    }
    if (off != 0) {
        return;
    }
    const auto first = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(start));
    std::lock_guard lock(Rastra::sRttForgetLock);
    Rastra::gRenderTargets.forgetPending.emplace_back(first, first + size);
    // Set while the lock is still held, so the flag and the queue change together for a drain on
    // the main thread.
    Rastra::RttMiss::gForgetQueued.store(true, std::memory_order_release);
}
