#pragma once

// The link between the window backend and the renderer's GUI, so that neither includes the other.

#include <string>

struct SDL_Window;
union SDL_Event;

namespace Rastra {

// What the renderer GUI needs to start its platform and rendering back ends on the window.
struct GuiWindowInitData {
    SDL_Window* Window = nullptr;
    void* GlContext = nullptr; // the SDL OpenGL context; null for Vulkan
};

// One window-system event on its way to the GUI.
struct WindowEvent {
    const SDL_Event* Sdl = nullptr;
};

// The renderer GUI as the window backend drives it: prepared before the window, started on the new window, then
// handed every event first.
class WindowGui {
public:
    virtual ~WindowGui() = default;
    // What the GUI can make ready before the window exists, done while the window's driver loads.
    virtual void PrepareBeforeWindow() {}
    virtual void Init(GuiWindowInitData data) = 0;
    virtual void HandleWindowEvents(WindowEvent event) = 0;
};

// Where a file dropped on the window goes.
class DroppedFileSink {
public:
    virtual ~DroppedFileSink() = default;
    virtual void SetDroppedFile(const std::string& path) = 0;
};

} // namespace Rastra
