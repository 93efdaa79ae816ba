/*
 * Holds the window state that does not depend on the backend and leaves the rest to the virtual
 * operations of the concrete class. Size, position and fullscreen state are asked for whenever
 * needed, while backend ids, key codes and the last valid aspect ratio are stored. Access to the
 * configuration goes through GetConfig, which throws until a configuration is present and
 * initialised. The cursor and capture rules are forwarded to the mouse-state manager, so the
 * window keeps no second copy.
 */
#include "lumo/window/Window.h"

#include "lumo/config/Config.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/WindowConfigKeys.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Lumo {

Window::Window(std::shared_ptr<Gui> gui, std::shared_ptr<MouseStateManager> mouseStateManager,
               std::shared_ptr<Config> config)
    : Component("Window", nullptr), mGui(std::move(gui)), mMouseStateManager(std::move(mouseStateManager)),
      mAvailableWindowBackends(std::make_shared<std::vector<int32_t>>()), mConfig(std::move(config)) {}

Window::Window(std::shared_ptr<Gui> gui, std::shared_ptr<Config> config)
    : Window(std::move(gui), std::make_shared<MouseStateManager>(), std::move(config)) {}

Window::Window(std::shared_ptr<Config> config) : Window(std::vector<std::shared_ptr<GuiWindow>>(), std::move(config)) {}

std::string Window::GetWindowBackendName() {
    return "";
}

std::shared_ptr<Gui> Window::GetGui() {
    return mGui;
}

std::shared_ptr<MouseStateManager> Window::GetMouseStateManager() {
    return mMouseStateManager;
}

std::shared_ptr<Config> Window::GetConfig() {
    if (mConfig == nullptr) {
        throw std::runtime_error("Window requires Config dependency");
    }
    if (!mConfig->IsInitialized()) {
        throw std::runtime_error("Window requires Config to be initialized");
    }
    return mConfig;
}

int32_t Window::GetLastScancode() {
    return mLastScancode;
}

void Window::SetLastScancode(int32_t scanCode) {
    mLastScancode = scanCode;
}

int32_t Window::GetFullscreenScancode() {
    return mFullscreenScancode;
}

void Window::SetFullscreenScancode(int32_t scancode) {
    mFullscreenScancode = scancode;
}

int32_t Window::GetMouseCaptureScancode() {
    return mMouseCaptureScancode;
}

void Window::SetMouseCaptureScancode(int32_t scancode) {
    mMouseCaptureScancode = scancode;
}

void Window::ToggleFullscreen() {
    SetFullscreen(!IsFullscreen());
}

float Window::GetCurrentAspectRatio() {
    const uint32_t width = GetWidth();
    const uint32_t height = GetHeight();
    // A minimised window has no area; a ratio of 0 or infinity would break every projection built from it.
    if (width == 0 || height == 0) {
        return mLastAspectRatio.load(std::memory_order_relaxed);
    }
    // Both operands are cast first, since whole-number division would turn 1280 x 800 into 1
    // instead of 1.6. Relaxed order is enough because the stored float guards no other data.
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    mLastAspectRatio.store(ratio, std::memory_order_relaxed);
    return ratio;
}

void Window::SaveWindowToConfig() {
    const auto config = GetConfig();
    const bool isFullscreen = IsFullscreen();
    config->Set(kConfigFullscreenEnabled, isFullscreen);
    // Each mode keeps its own geometry, so leaving fullscreen restores the windowed size and place.
    if (isFullscreen) {
        config->Set(kConfigFullscreenWidth, static_cast<int32_t>(GetWidth()));
        config->Set(kConfigFullscreenHeight, static_cast<int32_t>(GetHeight()));
    } else {
        config->Set(kConfigWindowWidth, static_cast<int32_t>(GetWidth()));
        config->Set(kConfigWindowHeight, static_cast<int32_t>(GetHeight()));
        config->Set(kConfigWindowPositionX, GetPosX());
        config->Set(kConfigWindowPositionY, GetPosY());
    }
}

int32_t Window::GetWindowBackend() {
    return mWindowBackend;
}

// The id is stored before GetWindowBackendName is called, so an override that looks at the current
// backend names the new one. The id is not checked against the available list;
// GetSavedWindowBackend does that when it is read back.
void Window::SetWindowBackend(int32_t backendId) {
    mWindowBackend = backendId;
    const auto config = GetConfig();
    config->Set(kConfigWindowBackendId, backendId);
    config->Set(kConfigWindowBackendName, GetWindowBackendName());
    config->Save();
}

// Hands out the vector itself, so a caller that changes it changes what IsAvailableWindowBackend
// and GetSavedWindowBackend see.
std::shared_ptr<std::vector<int32_t>> Window::GetAvailableWindowBackends() {
    return mAvailableWindowBackends;
}

bool Window::IsAvailableWindowBackend(int32_t backendId) {
    // Keeps WINDOW_BACKEND_NONE (-1) from counting as available, even if it was added to the list.
    if (backendId < 0) {
        return false;
    }
    return std::find(mAvailableWindowBackends->begin(), mAvailableWindowBackends->end(), backendId) !=
           mAvailableWindowBackends->end();
}

// Order matters: the first id added is the fallback of GetSavedWindowBackend. Duplicates are kept.
void Window::AddAvailableWindowBackend(int32_t backendId) {
    mAvailableWindowBackends->push_back(backendId);
}

int32_t Window::GetSavedWindowBackend() {
    const int32_t id = GetConfig()->Get(kConfigWindowBackendId);
    // With 2 and 5 available, a saved 5 is returned as it is and a saved 7 gives 2.
    if (IsAvailableWindowBackend(id)) {
        return id;
    }
    SPDLOG_TRACE("Could not find available WindowBackend matching id from config file ({}). Returning default "
                 "WindowBackend.",
                 id);
    return mAvailableWindowBackends->empty() ? WINDOW_BACKEND_NONE : mAvailableWindowBackends->front();
}

// This and the three methods below dereference the manager, so the one given to the constructor
// must not be null when they are used.
bool Window::ShouldAutoCaptureMouse() {
    return mMouseStateManager->ShouldAutoCaptureMouse();
}

void Window::SetAutoCaptureMouse(bool capture) {
    mMouseStateManager->SetAutoCaptureMouse(capture);
}

bool Window::ShouldForceCursorVisibility() {
    return mMouseStateManager->ShouldForceCursorVisibility();
}

void Window::SetForceCursorVisibility(bool visible) {
    mMouseStateManager->SetForceCursorVisibility(visible);
}

} // namespace Lumo
