#include "port/os/os_hooks.h"

#include "port/os/port_os.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace Port {

namespace {
OsHooks sHooks;
} // namespace

const OsHooks& Hooks() {
    return sHooks;
}

void SetOsHooks(const OsHooks& hooks) {
    sHooks = hooks;
}

uint64_t RouteTick() {
    return sHooks.routeTick ? sHooks.routeTick() : Port_ViTick();
}

void InputFinish() {
    if (sHooks.inputFinish) {
        sHooks.inputFinish();
    }
}

void ExitProcessNow(int status) {
    std::fflush(stderr);
    if (sHooks.exitProcess) {
        sHooks.exitProcess(status);
    }
    _exit(status);
}

} // namespace Port
