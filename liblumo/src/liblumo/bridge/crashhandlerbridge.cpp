#include "liblumo/bridge/crashhandlerbridge.h"

#include <mutex>
#include <utility>

namespace {
std::mutex sCrashHandlerLock;
std::shared_ptr<Lumo::CrashHandler> sCrashHandler; // guarded by sCrashHandlerLock
} // namespace

void CrashHandlerSetComponent(std::shared_ptr<Lumo::CrashHandler> crashHandler) {
    std::shared_ptr<Lumo::CrashHandler> previous;
    {
        std::lock_guard lock(sCrashHandlerLock);
        previous = std::exchange(sCrashHandler, std::move(crashHandler));
    }
    // The previous handler, if this was its last owner, goes here, outside the lock.
}

std::shared_ptr<Lumo::CrashHandler> CrashHandlerGetComponent() {
    std::lock_guard lock(sCrashHandlerLock);
    return sCrashHandler;
}

extern "C" void CrashHandlerRegisterCallback(Lumo::CrashHandlerCallback callback) {
    if (const auto handler = CrashHandlerGetComponent()) {
        handler->RegisterCallback(callback);
    }
}
