#include "port/os/stop_frame.h"

#include "port/os/port_os.h"

#include <atomic>

namespace {
std::atomic<uint64_t> gStopAt{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the signal handler stores into it");
} // namespace

namespace Port {

uint64_t StopFrame() {
    return gStopAt.load();
}

void SetStopFrame(uint64_t routeTick) {
    gStopAt.store(routeTick);
}

} // namespace Port

extern "C" void Port_StopSoonSignal(int /*signal*/) {
    // Async-signal-safe: two lock-free atomic operations.
    gStopAt.store(Port_ViTick() + 1);
}
