#include "liblumo/bridge/crashhandlerbridge.h"

#include <utility>

namespace {
std::shared_ptr<Lumo::CrashHandler> sCrashHandler;
} // namespace

void CrashHandlerSetComponent(std::shared_ptr<Lumo::CrashHandler> crashHandler) {
    sCrashHandler = std::move(crashHandler);
}

std::shared_ptr<Lumo::CrashHandler> CrashHandlerGetComponent() {
    return sCrashHandler;
}

extern "C" void CrashHandlerRegisterCallback(Lumo::CrashHandlerCallback callback) {
    if (sCrashHandler) {
        sCrashHandler->RegisterCallback(callback);
    }
}
