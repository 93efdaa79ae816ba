#include "port/os/os_pads.h"

#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <cstring>
#include <mutex>

namespace Port::Os {

namespace {

struct PadsState {
    std::mutex padLock; // gPadLock
    // Guarded by padLock.
    OSContPad snapshot[MAXCONTROLLERS] = {}; // gPadSnapshot: the live pads the main thread published
    OSContPad latched[MAXCONTROLLERS] = {};  // gPadLatched: what the game reads in lockstep
};

PadsState& ThePadsState() {
    static PadsState sState;
    return sState;
}

} // namespace

void LatchPads(uint64_t route) {
    PadsState& state = ThePadsState();
    OSContPad pads[MAXCONTROLLERS];
    {
        std::lock_guard lock(state.padLock);
        std::memcpy(pads, state.snapshot, sizeof pads);
    }
    if (Hooks().filterLatchedPads) {
        Hooks().filterLatchedPads(route, pads);
    }
    std::lock_guard lock(state.padLock);
    std::memcpy(state.latched, pads, sizeof pads);
}

void Pads::Reset() {
    PadsState& state = ThePadsState();
    std::lock_guard lock(state.padLock);
    std::memset(state.snapshot, 0, sizeof state.snapshot);
    std::memset(state.latched, 0, sizeof state.latched);
}

} // namespace Port::Os

void Port::PublishPads(const void* pads) {
    auto& state = Os::ThePadsState();
    std::lock_guard lock(state.padLock);
    std::memcpy(state.snapshot, pads, sizeof state.snapshot);
}

extern "C" void port_osContGetReadData(OSContPad* pads) {
    auto& state = Port::Os::ThePadsState();
    std::lock_guard lock(state.padLock);
    std::memcpy(pads, Port_Lockstep() ? state.latched : state.snapshot, sizeof(OSContPad) * MAXCONTROLLERS);
}
