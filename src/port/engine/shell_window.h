#pragma once

// The window the shell opens until the renderer's own window exists: an SDL window with an OpenGL context (the
// renderer's SDL window backend), the framework's GUI host drawn with ImGui's SDL2 and OpenGL 3 back ends, and a
// small menu bar that opens the console and statistics windows. It presents GUI-only pictures.

#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"
#include "rastra/backends/GfxWindowGui.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Lumo {
class ConsoleVariable;
} // namespace Lumo

namespace Rastra {
class GfxWindowBackendSDL;
} // namespace Rastra

namespace Port {

// The GUI host on ImGui's SDL2 and OpenGL 3 back ends; the window backend hands it every event.
class ShellGui : public Lumo::Gui, public Rastra::WindowGui {
public:
    ShellGui();

    // Rastra::WindowGui
    void Init(Rastra::GuiWindowInitData data) override;
    void HandleWindowEvents(Rastra::WindowEvent event) override;
    using Lumo::Gui::Init;

    void ImGuiWMInit() override;
    void ImGuiBackendInit() override;
    void ImGuiWMNewFrame() override;
    void ImGuiBackendNewFrame() override;
    void ImGuiWMShutdown() override;
    void ImGuiBackendShutdown() override;
    void ImGuiRenderDrawData(ImDrawData* data) override;

    // A line the overlay shows every frame, top left, until it is cleared.
    void SetBanner(std::string text);
    const std::string& GetBanner() const { return mBanner; }
    void DrawGame() override;

private:
    SDL_Window* mSdlWindow = nullptr;
    void* mGlContext = nullptr;
    bool mBackendsStarted = false;
    std::string mBanner;
};

class ShellWindow : public Lumo::Window {
public:
    ShellWindow(std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> consoleVariable);
    ~ShellWindow() override;

    std::shared_ptr<ShellGui> GetShellGui() { return mShellGui; }
    void SetTargetFps(int fps);

    void Close() override;
    void RunGuiOnly() override;
    void StartFrame() override;
    void EndFrame() override;
    bool IsFrameReady() override;
    void HandleEvents() override;
    void SetCursorVisibility(bool visible) override;
    uint32_t GetWidth() override;
    uint32_t GetHeight() override;
    float GetAspectRatio() override;
    int32_t GetPosX() override;
    int32_t GetPosY() override;
    void SetMousePos(Lumo::Coords pos) override;
    Lumo::Coords GetMousePos() override;
    Lumo::Coords GetMouseDelta() override;
    Lumo::CoordsF GetMouseWheel() override;
    bool GetMouseState(Lumo::MouseBtn btn) override;
    void SetMouseCapture(bool capture) override;
    bool IsMouseCaptured() override;
    uint32_t GetCurrentRefreshRate() override;
    bool SupportsWindowedFullscreen() override;
    bool CanDisableVerticalSync() override;
    void SetResolutionMultiplier(float multiplier) override;
    void SetMsaaLevel(uint32_t value) override;
    void SetFullscreen(bool isFullscreen) override;
    bool IsFullscreen() override;
    bool IsRunning() override;
    std::string GetKeyName(int32_t scancode) override;
    uintptr_t GetGfxFrameBuffer() override;
    void SetCurrentDimensions(uint32_t width, uint32_t height) override;
    void SetCurrentDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) override;
    void SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height) override;
    void SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height, int32_t posX, int32_t posY) override;
    Lumo::WindowRect GetPrimaryMonitorRect() override;
    std::string GetWindowBackendName() override;

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    std::shared_ptr<ShellGui> mShellGui;
    std::unique_ptr<Rastra::GfxWindowBackendSDL> mBackend;
    bool mOpen = false;
};

} // namespace Port
