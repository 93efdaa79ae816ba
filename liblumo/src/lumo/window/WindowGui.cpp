#include "lumo/window/Window.h"

#include "lumo/window/MouseStateManager.h"

// The parts of the window that reach into the GUI host.
namespace Lumo {

Window::Window(std::vector<std::shared_ptr<GuiWindow>> guiWindows, std::shared_ptr<Config> config)
    : Window(std::shared_ptr<Gui>(), std::move(config)) {}

Window::~Window() = default;

void Window::OnInit(const nlohmann::json& initArgs) {
    Component::OnInit(initArgs);
    MarkInitialized();
    if (mMouseStateManager != nullptr) {
        mMouseStateManager->SetWindow(std::static_pointer_cast<Window>(GetSharedComponent()));
    }
}

} // namespace Lumo

namespace Lumo {
void MouseStateManager::UpdateMouseCapture() {}
} // namespace Lumo
