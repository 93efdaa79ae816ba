// The context's end: the standard services it holds are torn down in their order, so the context's destructor lives
// with the composition that knows them rather than in core.
#include "lumo/config/Config.h"
#include "lumo/core/Bridge.h"
#include "lumo/core/Context.h"
#include "lumo/log/Logger.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/window/Window.h"

#include <spdlog/spdlog.h>

#include <exception>

namespace Lumo {

Context::~Context() {
    // A destructor must not throw, and one failing step must not keep the others (above all the config save) from
    // running, so each call-out is guarded.
    try {
        if (const auto bridge = GetChildren().GetFirst<Bridge>()) {
            bridge->ClearCaches();
        }
    } catch (const std::exception& e) {
        LUMO_LOG(SPDLOG_ERROR, "Could not clear the bridge caches: {}", e.what());
    }
    LUMO_LOG(SPDLOG_TRACE, "destruct context");
    try {
        if (const auto window = GetChildren().GetFirst<Window>()) {
            window->SaveWindowToConfig();
        }
    } catch (const std::exception& e) {
        LUMO_LOG(SPDLOG_ERROR, "Could not write the window geometry into the config: {}", e.what());
    }

    // Held until the end: the config must outlive the other components to be saved last.
    const auto config = GetChildren().GetFirst<Config>();
    const auto logger = GetChildren().GetFirst<Logger>();
    if (logger) {
        GetChildren().Remove(logger, true);
    }
    GetChildren().Remove(true);

    if (config) {
        try {
            config->Save();
        } catch (const std::exception& e) {
            LUMO_LOG(SPDLOG_ERROR, "Could not save the config: {}", e.what());
        }
    }
}

} // namespace Lumo
