#include "rastra/bridge/GraphicsBridge.h"

#include "rastra/RastraWindow.h"
#include "rastra/interpreter/Interpreter.h"

#include "lumo/utils/StateRecords.h"

#include <mutex>
#include <utility>

namespace {
struct GraphicsBridgeState {
    // Installed at composition; the runtime's teardown takes it out again.
    std::shared_ptr<Rastra::RastraWindow> rastraWindow;
    bool operator==(const GraphicsBridgeState&) const = default;
};

// Guards sGraphicsBridge; a mutex, so kept beside the record.
std::mutex sWindowLock;
GraphicsBridgeState sGraphicsBridge;
[[maybe_unused]] const bool kGraphicsBridgeRegistered =
    Lumo::StateRecords::Register("window bridges, renderer window", sGraphicsBridge);

// Each call holds its own reference, so the window cannot go away under it.
std::shared_ptr<Rastra::RastraWindow> Window() {
    std::lock_guard lock(sWindowLock);
    return sGraphicsBridge.rastraWindow;
}
} // namespace

void GfxSetRastraWindow(std::shared_ptr<Rastra::RastraWindow> window) {
    std::shared_ptr<Rastra::RastraWindow> previous;
    {
        std::lock_guard lock(sWindowLock);
        previous = std::exchange(sGraphicsBridge.rastraWindow, std::move(window));
    }
    // The previous window is released outside the lock: its destructor may take locks of its own.
}

std::shared_ptr<Rastra::RastraWindow> GfxGetRastraWindow() {
    return Window();
}

void GfxSetNativeDimensions(uint32_t width, uint32_t height) {
    const auto window = Window();
    if (!window) {
        return;
    }
    if (const auto interpreter = window->GetInterpreterWeak().lock()) {
        interpreter->SetNativeDimensions(static_cast<float>(width), static_cast<float>(height));
    }
}

void GfxGetPixelDepthPrepare(float x, float y) {
    if (const auto window = Window()) {
        window->GetPixelDepthPrepare(x, y);
    }
}

uint16_t GfxGetPixelDepth(float x, float y) {
    const auto window = Window();
    return window ? window->GetPixelDepth(x, y) : 0;
}
