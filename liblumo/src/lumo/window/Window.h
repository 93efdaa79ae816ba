#pragma once

// The window component: what the rest of the framework may ask of the program's window, whatever backend runs it.

#include "lumo/core/Component.h"
#include "lumo/window/KeyboardScancodes.h"
#include "lumo/window/WindowTypes.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Config;
class Gui;
class GuiWindow;
class MouseStateManager;

// The abstract window component. Owns the GUI host and the mouse-state manager, keeps the window backends this build
// can run and the one in use, the fullscreen and mouse-capture keys and the last key pressed, and writes the window's
// geometry and backend into the configuration. A concrete window implements the abstract operations.
//
// Main thread only, except GetCurrentAspectRatio, which the window bridge may call from elsewhere.
class Window : public Component {
public:
    // Construction. Each form makes what it is not given: a mouse-state manager, a GUI host from the GUI windows.
    Window(std::shared_ptr<Gui> gui, std::shared_ptr<MouseStateManager> mouseStateManager,
           std::shared_ptr<Config> config);
    Window(std::shared_ptr<Gui> gui, std::shared_ptr<Config> config);
    Window(std::vector<std::shared_ptr<GuiWindow>> guiWindows, std::shared_ptr<Config> config);
    explicit Window(std::shared_ptr<Config> config);
    ~Window() override;

    // Frame control
    virtual void Close() = 0;
    virtual void RunGuiOnly() = 0;
    virtual void StartFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool IsFrameReady() = 0;
    virtual void HandleEvents() = 0;

    // Cursor, size and position
    virtual void SetCursorVisibility(bool visible) = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual float GetAspectRatio() = 0;
    virtual int32_t GetPosX() = 0;
    virtual int32_t GetPosY() = 0;

    // Mouse
    virtual void SetMousePos(Coords pos) = 0;
    virtual Coords GetMousePos() = 0;
    virtual Coords GetMouseDelta() = 0;
    virtual CoordsF GetMouseWheel() = 0;
    virtual bool GetMouseState(MouseBtn btn) = 0;
    virtual void SetMouseCapture(bool capture) = 0;
    virtual bool IsMouseCaptured() = 0;

    // Display
    virtual uint32_t GetCurrentRefreshRate() = 0;
    virtual bool SupportsWindowedFullscreen() = 0;
    virtual bool CanDisableVerticalSync() = 0;
    virtual void SetResolutionMultiplier(float multiplier) = 0;
    virtual void SetMsaaLevel(uint32_t value) = 0;
    virtual void SetFullscreen(bool isFullscreen) = 0;
    virtual bool IsFullscreen() = 0;
    virtual bool IsRunning() = 0;
    virtual std::string GetKeyName(int32_t scancode) = 0;
    virtual uintptr_t GetGfxFrameBuffer() = 0;
    virtual void SetCurrentDimensions(uint32_t width, uint32_t height) = 0;
    virtual void SetCurrentDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) = 0;
    virtual void SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height) = 0;
    virtual void SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height, int32_t posX,
                                      int32_t posY) = 0;
    virtual WindowRect GetPrimaryMonitorRect() = 0;

    // "OpenGL", "Vulkan"... as the concrete window names its backends; empty here.
    virtual std::string GetWindowBackendName();

    // Companions
    std::shared_ptr<Gui> GetGui();
    std::shared_ptr<MouseStateManager> GetMouseStateManager();
    // Throws std::runtime_error when the configuration is missing or not initialised.
    std::shared_ptr<Config> GetConfig();

    // Keys
    int32_t GetLastScancode();
    void SetLastScancode(int32_t scanCode);
    int32_t GetFullscreenScancode();
    void SetFullscreenScancode(int32_t scancode);
    int32_t GetMouseCaptureScancode();
    void SetMouseCaptureScancode(int32_t scancode);

    // Fullscreen and geometry
    void ToggleFullscreen();
    // Width / height; while the window has no area (minimised) the last ratio it had, or 4:3 before it had one.
    float GetCurrentAspectRatio();
    // Writes fullscreen state, size and (when windowed) position into the configuration; does not save the file.
    // Virtual so that test windows can watch the context's teardown.
    virtual void SaveWindowToConfig();

    // Backends
    int32_t GetWindowBackend();
    // Selects any id, writes it and its name into the configuration and saves the file.
    void SetWindowBackend(int32_t backendId);
    std::shared_ptr<std::vector<int32_t>> GetAvailableWindowBackends();
    bool IsAvailableWindowBackend(int32_t backendId);
    void AddAvailableWindowBackend(int32_t backendId);
    // The saved id when this build can run it, else the first available one (-1 when none is).
    int32_t GetSavedWindowBackend();

    // Mouse rules, kept by the mouse-state manager
    bool ShouldAutoCaptureMouse();
    void SetAutoCaptureMouse(bool capture);
    bool ShouldForceCursorVisibility();
    void SetForceCursorVisibility(bool visible);

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    std::shared_ptr<Gui> mGui;
    int32_t mLastScancode = -1;
    int32_t mWindowBackend = WINDOW_BACKEND_NONE;
    std::shared_ptr<MouseStateManager> mMouseStateManager;
    std::shared_ptr<std::vector<int32_t>> mAvailableWindowBackends;
    std::shared_ptr<Config> mConfig;
    // -1 matches no key until the concrete window reads the configured ones.
    int32_t mFullscreenScancode = -1;
    int32_t mMouseCaptureScancode = -1;
    // Last width / height of a window with an area, for the minimised case.
    std::atomic<float> mLastAspectRatio = 4.0f / 3.0f;
};

} // namespace Lumo
