#include "lumo/window/Window.h"

#include "lumo/utils/GuardedLog.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/GuiWindow.h"

#include <spdlog/spdlog.h>

#include <utility>

// The parts of the window that reach into the GUI host.
namespace Lumo {

Window::Window(std::vector<std::shared_ptr<GuiWindow>> guiWindows, std::shared_ptr<Config> config)
    : Window(std::make_shared<Gui>(std::move(guiWindows)), std::move(config)) {}

Window::~Window() {
    if (mGui != nullptr) {
        mGui->ShutDownImGui(this);
    }
    LUMO_LOG(SPDLOG_DEBUG, "destruct window");
}

void Window::OnInit(const nlohmann::json& initArgs) {
    Component::OnInit(initArgs);
    // The window counts as initialised from here on, before a concrete window finishes its own set-up.
    MarkInitialized();
    if (mGui != nullptr && !GetChildren().Has(mGui)) {
        GetChildren().Add(mGui);
    }
    if (mMouseStateManager != nullptr) {
        mMouseStateManager->SetWindow(std::static_pointer_cast<Window>(GetSharedComponent()));
    }
}

} // namespace Lumo
