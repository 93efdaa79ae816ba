#include "port/os/stop_frame.h"

#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"

#include <atomic>

namespace {
std::atomic<uint64_t> gStopAt{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the signal handler stores into it");
// A lone atomic, not a copyable record: the register looks at what it holds.
[[maybe_unused]] const bool kStopFrameRegistered =
    Lumo::StateRecords::Register("stop frame", &gStopAt, [] { return gStopAt.load() == 0; });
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
