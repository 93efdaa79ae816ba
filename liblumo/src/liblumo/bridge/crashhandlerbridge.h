#pragma once

#include "lumo/debug/CrashHandler.h"

#include <memory>

// Lets code outside the framework reach the crash handler; every call does nothing while none is set.
void CrashHandlerSetComponent(std::shared_ptr<Lumo::CrashHandler> crashHandler);
std::shared_ptr<Lumo::CrashHandler> CrashHandlerGetComponent();

extern "C" {
void CrashHandlerRegisterCallback(Lumo::CrashHandlerCallback callback);
}
