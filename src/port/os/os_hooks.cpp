#include "port/os/os_hooks.h"

#include "lumo/log/Logger.h"
#include "lumo/utils/GuardedLog.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <atomic>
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

void LogRunEnd(int status) {
    static std::atomic<bool> sLogged{false};
    if (sLogged.exchange(true)) {
        return;
    }
    if (spdlog::logger* logger = Lumo::DefaultLoggerOrNull()) {
        SPDLOG_LOGGER_INFO(logger, "Quenlow ends with status {}", status);
        Lumo::Logger::FlushAndWait();
    }
}

void ExitProcessNow(int status) {
    LogRunEnd(status);
    std::fflush(stderr);
    if (sHooks.exitProcess) {
        sHooks.exitProcess(status);
    }
    _exit(status);
}

} // namespace Port
