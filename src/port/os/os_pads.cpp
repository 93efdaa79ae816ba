#include "port/os/os_pads.h"

#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <cstring>
#include <mutex>

namespace Port::Os {

namespace {

std::mutex gPadLock;
OSContPad gPadSnapshot[MAXCONTROLLERS] = {}; // guarded by gPadLock: the live pads the main thread published
OSContPad gPadLatched[MAXCONTROLLERS] = {};  // guarded by gPadLock: what the game reads in lockstep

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

void Pads::Reset() {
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
    using namespace Port::Os;
    std::lock_guard lock(gPadLock);
    std::memcpy(pads, Port_Lockstep() ? gPadLatched : gPadSnapshot, sizeof(OSContPad) * MAXCONTROLLERS);
}
