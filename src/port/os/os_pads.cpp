#include "port/os/os_pads.h"

#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

#include <cstring>
#include <mutex>

namespace Port::Os {

namespace {

// Guarded by gPadLock, which is not copyable and stays beside the record.
struct PadsState {
    OSContPad padSnapshot[MAXCONTROLLERS] = {}; // the live pads the main thread published
    OSContPad padLatched[MAXCONTROLLERS] = {};  // what the game reads in lockstep
    bool operator==(const PadsState&) const = default;
};

std::mutex gPadLock;
PadsState gPads;
[[maybe_unused]] const bool kPadsRegistered = Lumo::StateRecords::Register("pads", gPads);

} // namespace

void LatchPads(uint64_t route) {
    OSContPad pads[MAXCONTROLLERS];
    {
        std::lock_guard lock(gPadLock);
        std::memcpy(pads, gPads.padSnapshot, sizeof pads);
    }
    if (Hooks().filterLatchedPads) {
        Hooks().filterLatchedPads(route, pads);
    }
    std::lock_guard lock(gPadLock);
    std::memcpy(gPads.padLatched, pads, sizeof pads);
}

void Pads::Reset() {
    std::lock_guard lock(gPadLock);
    gPads = {};
}

} // namespace Port::Os

void Port::PublishPads(const void* pads) {
    std::lock_guard lock(Os::gPadLock);
    std::memcpy(Os::gPads.padSnapshot, pads, sizeof Os::gPads.padSnapshot);
}

extern "C" void port_osContGetReadData(OSContPad* pads) {
    using namespace Port::Os;
    std::lock_guard lock(gPadLock);
    std::memcpy(pads, Port_Lockstep() ? gPads.padLatched : gPads.padSnapshot, sizeof(OSContPad) * MAXCONTROLLERS);
}
