#include "rastra/bridge/GraphicsBridge.h"

#include "rastra/RastraWindow.h"
#include "rastra/interpreter/Interpreter.h"

#include <mutex>
#include <utility>

namespace {
std::mutex sWindowLock;
std::shared_ptr<Rastra::RastraWindow> sRastraWindow; // guarded by sWindowLock

// Each call holds its own reference, so the window cannot go away under it.
std::shared_ptr<Rastra::RastraWindow> Window() {
    std::lock_guard lock(sWindowLock);
    return sRastraWindow;
}
} // namespace

void GfxSetRastraWindow(std::shared_ptr<Rastra::RastraWindow> window) {
    std::shared_ptr<Rastra::RastraWindow> previous;
    {
        std::lock_guard lock(sWindowLock);
        previous = std::exchange(sRastraWindow, std::move(window));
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
