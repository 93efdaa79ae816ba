#include "liblumo/bridge/bridges.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/bridge/crashhandlerbridge.h"
#include "liblumo/bridge/eventbridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "liblumo/bridge/windowbridge.h"

namespace LibLumo::Bridges {

void Reset() {
    // The order in which the port lets them go at shutdown: the window first, the console variables it reads last.
    WindowSetWindowComponent(nullptr);
    EventSystemSetEvents(nullptr);
    CrashHandlerSetComponent(nullptr);
    ControllerSetControlDeck(nullptr);
    ResourceSetResourceManager(nullptr);
    CVarSetConsoleVariable(nullptr);
}

} // namespace LibLumo::Bridges
