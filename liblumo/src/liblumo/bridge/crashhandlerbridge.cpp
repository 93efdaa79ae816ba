#include "liblumo/bridge/crashhandlerbridge.h"

#include "lumo/utils/StateRecords.h"

#include <mutex>
#include <utility>

namespace {
struct CrashHandlerBridgeState {
    // Installed at composition; the teardown takes it out again.
    std::shared_ptr<Lumo::CrashHandler> crashHandler;
    bool operator==(const CrashHandlerBridgeState&) const = default;
};

// Guards sCrashHandlerBridge; a mutex, so kept beside the record.
std::mutex sCrashHandlerLock;
CrashHandlerBridgeState sCrashHandlerBridge; // guarded by sCrashHandlerLock
[[maybe_unused]] const bool kCrashHandlerBridgeRegistered =
    Lumo::StateRecords::Register("console bridges, crash handler", sCrashHandlerBridge);
} // namespace

void CrashHandlerSetComponent(std::shared_ptr<Lumo::CrashHandler> crashHandler) {
    std::shared_ptr<Lumo::CrashHandler> previous;
    {
        std::lock_guard lock(sCrashHandlerLock);
        previous = std::exchange(sCrashHandlerBridge.crashHandler, std::move(crashHandler));
    }
    // The previous handler, if this was its last owner, goes here, outside the lock.
}

std::shared_ptr<Lumo::CrashHandler> CrashHandlerGetComponent() {
    std::lock_guard lock(sCrashHandlerLock);
    return sCrashHandlerBridge.crashHandler;
}

extern "C" void CrashHandlerRegisterCallback(Lumo::CrashHandlerCallback callback) {
    if (const auto handler = CrashHandlerGetComponent()) {
        handler->RegisterCallback(callback);
    }
}
