#include "port/gfx/gfx_services.h"

#include <atomic>

namespace Port {
namespace {

std::atomic<GfxCacheFlush> sFlush{nullptr};
std::atomic<GfxCacheFlush> sMapsChanged{nullptr};
std::atomic<uint64_t> sFlushCount{0};

} // namespace

void SetGfxCacheFlush(GfxCacheFlush flush) {
    sFlush.store(flush);
}

void SetInterpMapsChanged(GfxCacheFlush changed) {
    sMapsChanged.store(changed);
}

uint64_t GfxFlushCount() {
    return sFlushCount.load();
}

void ResetGfxServicesForTesting() {
    Rastra::ResetRenderTargetsForTesting();
    Rastra::ClearWordRangesForTesting();
    sFlush.store(nullptr);
    sMapsChanged.store(nullptr);
    sFlushCount.store(0);
}

} // namespace Port

extern "C" void Port_GfxFlushCache(void) {
    if (const Port::GfxCacheFlush changed = Port::sMapsChanged.load()) {
        changed();
    }
    if (const Port::GfxCacheFlush flush = Port::sFlush.load()) {
        flush();
    }
    Port::sFlushCount.fetch_add(1);
}
