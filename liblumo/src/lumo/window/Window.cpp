#include "lumo/window/Window.h"

#include "lumo/config/Config.h"

namespace Lumo {

Window::Window(std::shared_ptr<Config> config) : Component("Window", nullptr), mConfig(std::move(config)) {}

Window::~Window() = default;

void Window::SaveWindowToConfig() {}

} // namespace Lumo
