#include "liblumo/bridge/windowbridge.h"

#include "lumo/utils/StateRecords.h"
#include "lumo/window/Window.h"

#include <mutex>
#include <utility>

namespace {
// The registered window: installed at composition, taken out by its teardown.
struct WindowRegistration {
    std::mutex Mutex; // guards Window
    std::shared_ptr<Lumo::Window> Window;
};

WindowRegistration& TheWindowRegistration() {
    static WindowRegistration sWindow;
    return sWindow;
}

// The registration holds a lock, so freshness is read under it.
[[maybe_unused]] const bool kWindowRegistrationRegistered =
    Lumo::StateRecords::Register("console bridges, window", &TheWindowRegistration(), [] {
        std::lock_guard lock(TheWindowRegistration().Mutex);
        return TheWindowRegistration().Window == nullptr;
    });

// Each call works on its own strong copy, which keeps the window alive for the call even if it is replaced.
std::shared_ptr<Lumo::Window> LoadWindow() {
    WindowRegistration& registration = TheWindowRegistration();
    std::lock_guard lock(registration.Mutex);
    return registration.Window;
}

template <typename Result, typename Call> Result WithWindow(Result defaultValue, Call call) {
    const std::shared_ptr<Lumo::Window> window = LoadWindow();
    return window ? call(*window) : defaultValue;
}
} // namespace

void WindowSetWindowComponent(std::shared_ptr<Lumo::Window> window) {
    std::shared_ptr<Lumo::Window> previous;
    {
        WindowRegistration& registration = TheWindowRegistration();
        std::lock_guard lock(registration.Mutex);
        previous = std::exchange(registration.Window, std::move(window));
    }
    // The previous window may be the last reference: let it go outside the lock.
    previous.reset();
}

std::shared_ptr<Lumo::Window> WindowGetWindowComponent() {
    return LoadWindow();
}

extern "C" {

uint32_t WindowGetWidth(void) {
    return WithWindow<uint32_t>(0, [](Lumo::Window& window) { return window.GetWidth(); });
}

uint32_t WindowGetHeight(void) {
    return WithWindow<uint32_t>(0, [](Lumo::Window& window) { return window.GetHeight(); });
}

float WindowGetAspectRatio(void) {
    return WithWindow<float>(0.0f, [](Lumo::Window& window) { return window.GetCurrentAspectRatio(); });
}

bool WindowIsRunning(void) {
    return WithWindow<bool>(false, [](Lumo::Window& window) { return window.IsRunning(); });
}

int32_t WindowGetPosX(void) {
    return WithWindow<int32_t>(0, [](Lumo::Window& window) { return window.GetPosX(); });
}

int32_t WindowGetPosY(void) {
    return WithWindow<int32_t>(0, [](Lumo::Window& window) { return window.GetPosY(); });
}

bool WindowIsFullscreen(void) {
    return WithWindow<bool>(false, [](Lumo::Window& window) { return window.IsFullscreen(); });
}
}
