/*
 * Works out how many bytes lie between an address and the end of the buffer holding it, and bounds
 * Kiv9 decoding with the result. BufferExtentOf tries the ROM image, the lifted data, the
 * registered buffers and then the providers, and the first non-zero answer wins. Kiv9Decode
 * measures both pointers this way before decoding, so a buffer has to be registered before it is
 * used there. One mutex guards the buffer and provider lists. The other console entry points
 * forward a call, print a message or do nothing.
 */
#include "port/app/host_routines.h"

#include "lumo/utils/StateRecords.h"
#include "port/devices/rom_image.h"
#include "port/lift/frist_lift.h"
#include "port/lift/kiv9.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace Port {
namespace {

// Guarded by HostRoutinesState::lock.
struct HostRoutinesRecord {
    std::vector<BufferExtent> providers;
    std::vector<std::pair<const uint8_t*, size_t>> buffers;
    bool operator==(const HostRoutinesRecord&) const = default;
};

// The lock and the atomic are not copyable and stay beside the record.
struct HostRoutinesState {
    std::mutex lock;
    HostRoutinesRecord record;
    std::atomic<bool> modelCallbackReported{false};
};

// Built on first use, so a static initializer elsewhere can register a buffer before this file's
// own statics are set up.
HostRoutinesState& TheHostRoutinesState() {
    static HostRoutinesState sState;
    return sState;
}

[[maybe_unused]] const bool kHostRoutinesRegistered =
    Lumo::StateRecords::Register("host routines", TheHostRoutinesState().record);

// The end is exclusive: in a 0x1000-byte image, offset 0xFF0 gives 16 and offset 0x1000 gives 0,
// which means not in the ROM.
size_t RomExtent(const void* address) {
    const auto* p = static_cast<const uint8_t*>(address);
    const uint8_t* rom = RomData();
    return rom != nullptr && p >= rom && p < rom + RomSize() ? static_cast<size_t>(rom + RomSize() - p) : 0;
}

} // namespace

void AddBufferExtentProvider(BufferExtent provider) {
    HostRoutinesState& state = TheHostRoutinesState();
    std::lock_guard lock(state.lock);
    if (std::find(state.record.providers.begin(), state.record.providers.end(), provider) ==
        state.record.providers.end()) {
        state.record.providers.push_back(provider);
    }
}

// Stores the pointer and size without copying the bytes, so the memory has to outlive its
// registration.
void RegisterBuffer(const void* start, size_t size) {
    HostRoutinesState& state = TheHostRoutinesState();
    std::lock_guard lock(state.lock);
    state.record.buffers.emplace_back(static_cast<const uint8_t*>(start), size);
}

size_t BufferExtentOf(const void* address) {
    if (address == nullptr) {
        return 0;
    }
    if (const size_t n = RomExtent(address)) {
        return n;
    }
    if (const size_t n = Lift::HostExtent(address)) {
        return n;
    }
    // Copied under the lock but called after its release: the mutex is not recursive, so a
    // provider that registered something while it was held would deadlock.
    std::vector<BufferExtent> providers;
    {
        HostRoutinesState& state = TheHostRoutinesState();
        std::lock_guard lock(state.lock);
        const auto* p = static_cast<const uint8_t*>(address);
        for (const auto& [start, size] : state.record.buffers) {
            if (p >= start && p < start + size) {
                return static_cast<size_t>(start + size - p);
            }
        }
        providers = state.record.providers;
    }
    for (BufferExtent provider : providers) {
        if (const size_t n = provider(address)) {
            return n;
        }
    }
    return 0;
}

} // namespace Port

void Port::HostRoutines::Reset() {
    HostRoutinesState& state = TheHostRoutinesState();
    std::lock_guard lock(state.lock);
    state.record = {};
    state.modelCallbackReported.store(false);
}

extern "C" {

// Zero covers both an unknown buffer and a refused stream; the log line tells them apart.
s32 Kiv9Decode(const void* src, void* dst) {
    const size_t srcSize = Port::BufferExtentOf(src);
    const size_t dstSize = Port::BufferExtentOf(dst);
    if (srcSize == 0 || dstSize == 0) {
        SPDLOG_ERROR("Kiv9: refused to decode {} into {}: {} buffer is not one the port knows", src, dst,
                     srcSize == 0 ? "the source" : "the destination");
        return 0;
    }
    const Port::Kiv9::Result r =
        Port::Kiv9::Decode(static_cast<const uint8_t*>(src), srcSize, static_cast<uint8_t*>(dst), dstSize);
    if (!r.ok) {
        SPDLOG_ERROR("Kiv9: stream at {} refused after {} bytes: {}", src, r.written, r.error);
        return 0;
    }
    return static_cast<s32>(r.written);
}

s32 func_800093E0(const void* src, void* dst) {
    return Kiv9Decode(src, dst);
}

s32 D_80048010(const void* src, void* dst) {
    return Kiv9Decode(src, dst);
}

s32 func_80048010(const void* src, void* dst) {
    return Kiv9Decode(src, dst);
}

void func_800093C0(u32 /*watchLo*/) {}

void func_80054AB0(OSPri /*pri*/, OSMesgQueue* /*cmdQ*/, OSMesg* /*cmdBuf*/, s32 /*cmdMsgCnt*/) {}

void func_8005BD80(OSPri pri) {
    port_osCreateViManager(pri);
}

void DurmBootGame(void* loadAddr) {
    std::fprintf(stderr, "[port] DurmBootGame(%p): no Durmdrive on the host\n", loadAddr);
}

s32 func_81001CE0(s32 /*event*/, void* /*node*/) {
    // exchange returns the old value, so one caller prints even if several threads arrive
    // together.
    if (!Port::TheHostRoutinesState().modelCallbackReported.exchange(true)) {
        std::fprintf(stderr, "[port] func_81001CE0 (model callback) is not ported yet\n");
    }
    return 0;
}

} // extern "C"
