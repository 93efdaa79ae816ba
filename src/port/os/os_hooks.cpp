/*
 * Holds the single table of hooks, with wrappers for the callers that must cope with an empty one.
 * The rest settles how a run ends: the first path to arrive claims a one-time flag, and LogRunEnd
 * writes its line only if it won that claim. ExitProcessNow passes through the same step, so a
 * caller that has already logged a reason keeps its own line.
 */
#include "port/os/os_hooks.h"

#include "lumo/audio/AlsaMessages.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/log/Logger.h"
#include "lumo/utils/GuardedLog.h"
#include "port/os/port_os.h"
#include "port/userfiles/run_journal.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace Port {

namespace {
// A seam installed at composition, not run state; the runtime's teardown takes it out.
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

namespace {
// Lock-free: a signal handler claims it too.
constinit std::atomic<bool> sRunEndLogged{false};
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

bool ClaimRunEndLine() noexcept {
    // exchange returns the old value, so of several callers racing here exactly one gets true.
    return !sRunEndLogged.exchange(true);
}

void LogRunEnd(int status, std::string_view why) {
    if (!ClaimRunEndLine()) {
        return;
    }
    const std::string line = "Quenlow ends with status " + std::to_string(status) +
                             (why.empty() ? std::string() : " (" + std::string(why) + ")");
    // The journal gets the line even when there is no logger.
    RunJournal::Append(line);
    if (spdlog::logger* logger = Lumo::DefaultLoggerOrNull()) {
        Lumo::LogAlsaMessageRepeats();
        SPDLOG_LOGGER_INFO(logger, "{}", line);
        Lumo::Logger::FlushAndWait();
    }
}

const char* QuitSignalName(int sig) {
    switch (sig) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return nullptr;
    }
}

std::string NormalEndReason(std::string_view otherwise) {
    const int sig = Lumo::CrashHandler::GetQuitSignal();
    if (sig == 0) {
        return std::string(otherwise);
    }
    const char* name = QuitSignalName(sig);
    return name != nullptr ? name : "signal " + std::to_string(sig);
}

void ExitProcessNow(int status) {
    LogRunEnd(status);
    std::fflush(stderr);
    // A hook that returns falls through to _exit, which keeps the noreturn promise. _exit runs no
    // atexit handlers and flushes no stdio buffers, hence the fflush first.
    if (sHooks.exitProcess) {
        sHooks.exitProcess(status);
    }
    _exit(status);
}

} // namespace Port
