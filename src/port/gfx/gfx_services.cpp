#include "port/gfx/gfx_services.h"

#include "port/os/env_switch.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Port {
namespace {

EnvSwitch sNoRttForget("PORT_NO_RTT_FORGET");

struct WordArray {
    uintptr_t start;
    size_t bytes;
    int wordSize;
};

constexpr size_t kMaxForgotten = 4096;

std::mutex sLock;
std::vector<std::pair<uintptr_t, size_t>> sForgotten; // guarded by sLock
std::vector<WordArray> sWordArrays;                    // guarded by sLock
bool sWordArraysSorted = true;                         // guarded by sLock
std::atomic<GfxCacheFlush> sFlush{nullptr};
std::atomic<GfxCacheFlush> sMapsChanged{nullptr};
std::atomic<uint64_t> sFlushCount{0};

} // namespace

std::vector<std::pair<uintptr_t, size_t>> TakeForgottenRanges() {
    std::lock_guard lock(sLock);
    std::vector<std::pair<uintptr_t, size_t>> taken;
    taken.swap(sForgotten);
    return taken;
}

void SetGfxCacheFlush(GfxCacheFlush flush) {
    sFlush.store(flush);
}

void SetInterpMapsChanged(GfxCacheFlush changed) {
    sMapsChanged.store(changed);
}

uint64_t GfxFlushCount() {
    return sFlushCount.load();
}

int WordArraySizeAt(const void* address) {
    const auto a = reinterpret_cast<uintptr_t>(address);
    std::lock_guard lock(sLock);
    if (!sWordArraysSorted) {
        std::sort(sWordArrays.begin(), sWordArrays.end(),
                  [](const WordArray& x, const WordArray& y) { return x.start < y.start; });
        sWordArraysSorted = true;
    }
    auto it = std::upper_bound(sWordArrays.begin(), sWordArrays.end(), a,
                               [](uintptr_t value, const WordArray& w) { return value < w.start; });
    if (it == sWordArrays.begin()) {
        return 0;
    }
    --it;
    return a - it->start < it->bytes ? it->wordSize : 0;
}

size_t WordArrayCount() {
    std::lock_guard lock(sLock);
    return sWordArrays.size();
}

void ResetGfxServicesForTesting() {
    std::lock_guard lock(sLock);
    sForgotten.clear();
    sWordArrays.clear();
    sWordArraysSorted = true;
    sFlush.store(nullptr);
    sMapsChanged.store(nullptr);
    sFlushCount.store(0);
}

} // namespace Port

extern "C" void Port_GfxForgetRenderTargets(const void* start, size_t size) {
    if (Port::sNoRttForget.IsSet() || size == 0) {
        return;
    }
    std::lock_guard lock(Port::sLock);
    const auto begin = reinterpret_cast<uintptr_t>(start);
    if (Port::sForgotten.size() >= Port::kMaxForgotten) {
        // Nobody has taken the list for a long while: fold it into one covering range so it stays small; dropping
        // a few more render targets than needed is harmless.
        uintptr_t low = begin;
        uintptr_t high = begin + size;
        for (const auto& [s, n] : Port::sForgotten) {
            low = std::min(low, s);
            high = std::max(high, s + n);
        }
        Port::sForgotten.assign(1, {low, high - low});
        return;
    }
    Port::sForgotten.emplace_back(begin, size);
}

extern "C" void Port_GfxFlushCache(void) {
    if (const Port::GfxCacheFlush changed = Port::sMapsChanged.load()) {
        changed();
    }
    if (const Port::GfxCacheFlush flush = Port::sFlush.load()) {
        flush();
    }
    Port::sFlushCount.fetch_add(1);
}

extern "C" void Port_RegisterWordArray(const void* start, size_t bytes, int wordSize) {
    if (start == nullptr || bytes == 0 || (wordSize != 2 && wordSize != 4)) {
        return;
    }
    std::lock_guard lock(Port::sLock);
    Port::sWordArrays.push_back({reinterpret_cast<uintptr_t>(start), bytes, wordSize});
    Port::sWordArraysSorted = false;
}
