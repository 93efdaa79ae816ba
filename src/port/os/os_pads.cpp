#include "port/os/os_pads.h"

#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <cstring>
#include <mutex>

namespace Port::Os {

namespace {
std::mutex gPadLock;
// Guarded by gPadLock.
OSContPad gPadSnapshot[MAXCONTROLLERS] = {};
OSContPad gPadLatched[MAXCONTROLLERS] = {};
} // namespace

void LatchPads(uint64_t route) {
    OSContPad pads[MAXCONTROLLERS];
    {
        std::lock_guard lock(gPadLock);
        std::memcpy(pads, gPadSnapshot, sizeof pads);
    }
    if (Hooks().filterLatchedPads) {
        Hooks().filterLatchedPads(route, pads);
    }
    std::lock_guard lock(gPadLock);
    std::memcpy(gPadLatched, pads, sizeof pads);
}

void ResetPadsForTesting() {
    std::lock_guard lock(gPadLock);
    std::memset(gPadSnapshot, 0, sizeof gPadSnapshot);
    std::memset(gPadLatched, 0, sizeof gPadLatched);
}

} // namespace Port::Os

void Port::PublishPads(const void* pads) {
    std::lock_guard lock(Os::gPadLock);
    std::memcpy(Os::gPadSnapshot, pads, sizeof Os::gPadSnapshot);
}

extern "C" void port_osContGetReadData(OSContPad* pads) {
    std::lock_guard lock(Port::Os::gPadLock);
    std::memcpy(pads, Port_Lockstep() ? Port::Os::gPadLatched : Port::Os::gPadSnapshot,
                sizeof(OSContPad) * MAXCONTROLLERS);
}
