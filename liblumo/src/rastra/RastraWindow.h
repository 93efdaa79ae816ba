#pragma once

// The program's window component: the window, the renderer behind it and the drawing of each picture.

#include "lumo/window/Window.h"
#include "rastra/RastraBackendFactory.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/gui/GuiDrawRecord.h"
#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumo {
class Config;
class ConsoleVariable;
class ControlDeck;
class GuiWindow;
class MouseStateManager;
} // namespace Lumo

namespace Rastra {

class GfxDebugger;
class GfxRenderingAPI;
class GfxWindowBackend;
class Interpreter;
class RastraGui;

// Whether a display list draws nothing: its first record ends it.
bool DrawsNothing(const RastraGfx* commands);

// Steam Deck game mode: the first "VARIANT_ID" line of os-release names "steamdeck" and the desktop is "gamescope".
bool IsGameMode(std::istream& osRelease, const char* currentDesktop);

// The program's window component. Chooses the backend (OpenGL, or Vulkan when configured and supported), makes the
// window backend and rendering API, owns the interpreter (the process-wide instance) and opens the window through
// it, routes keys and mouse buttons to the control deck, adds the display-list debugger window to the GUI and draws
// one picture per DrawAndRunGraphicsCommands. Main thread only.
class RastraWindow : public Lumo::Window {
public:
    // Construction; the port shell passes the program's GUI windows.
    RastraWindow(std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                 std::shared_ptr<Lumo::ControlDeck> controlDeck);
    RastraWindow(std::vector<std::shared_ptr<Lumo::GuiWindow>> guiWindows, std::shared_ptr<Lumo::Config> config,
                 std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                 std::shared_ptr<Lumo::ControlDeck> controlDeck);
    RastraWindow(std::shared_ptr<RastraGui> gui, std::shared_ptr<Lumo::Config> config,
                 std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                 std::shared_ptr<Lumo::ControlDeck> controlDeck);
    RastraWindow(std::shared_ptr<RastraGui> gui, std::shared_ptr<Lumo::MouseStateManager> mouseStateManager,
                 std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> consoleVariables,
                 std::shared_ptr<Lumo::ControlDeck> controlDeck);
    // A window around a given interpreter, without a configuration; for tools and tests that only need the
    // interpreter's queries. It does not become the process-wide instance.
    explicit RastraWindow(std::shared_ptr<Interpreter> interpreter);
    ~RastraWindow() override;

    // Seams, set before Init: how backends are made and where os-release is read.
    void SetBackendFactory(RastraBackendFactory factory);
    void SetOsReleasePath(std::string path);

    // Frames. A frame of the GUI alone (a list that draws nothing, or DrawGuiOnlyFrame) whose GUI draw data is the
    // same as that of the picture kept last is presented as that picture, without drawing it again.
    bool DrawAndRunGraphicsCommands(RastraGfx* commands, const std::unordered_map<MtxS*, MtxF>& mtxReplacements);
    // A picture of the GUI alone, with no display list: the interpreter's frame around the GUI's drawing.
    void DrawGuiOnlyFrame();
    // GUI frames presented as the kept picture since the window opened.
    uint64_t GuiPicturesShownAgain() const { return mGuiPicturesShownAgain; }

    // Companions
    std::weak_ptr<Interpreter> GetInterpreterWeak();
    std::shared_ptr<Lumo::ControlDeck> GetControlDeck();
    std::shared_ptr<Lumo::ConsoleVariable> GetConsoleVariables();
    std::shared_ptr<GfxDebugger> GetGfxDebugger();
    GfxRenderingAPI* GetRenderingApi() const { return mRenderingApi.get(); }
    GfxWindowBackend* GetWindowManagerApi() const { return mWindowManagerApi.get(); }
    bool IsGameModeOn() const { return mGameMode; }

    // Settings forwarded to the interpreter and its rendering API
    int GetTargetFps();
    void SetTargetFps(int fps);
    void SetMaximumFrameLatency(int latency);
    void GetPixelDepthPrepare(float x, float y);
    uint16_t GetPixelDepth(float x, float y);
    void SetTextureFilter(FilteringMode mode);
    void EnableSRGBMode();
    void SetRendererUCode(uint32_t ucode);

    // Backend callbacks
    static bool KeyDown(int32_t scancode);
    static bool KeyUp(int32_t scancode);
    static void AllKeysUp();
    static bool MouseButtonDown(int button);
    static bool MouseButtonUp(int button);
    static void OnFullscreenChanged(bool isNowFullscreen);

    // Lumo::Window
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
    void InitWindowManager();

private:
    struct Geometry {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t posX = 0;
        int32_t posY = 0;
    };
    Geometry CurrentGeometry();
    BackendParts MakeBackendParts();
    std::shared_ptr<RastraGui> GetRastraGui();
    // One GUI-only frame (RastraWindowGuiFrame.cpp): the list is run (RunGuiOnly without one) only when the picture
    // is drawn.
    void DrawGuiFrame(RastraGui& gui, RastraGfx* commands, const std::unordered_map<MtxS*, MtxF>* mtxReplacements);
    // The kept picture no longer stands for the screen.
    void ForgetKeptPicture();

    std::unique_ptr<GfxRenderingAPI> mRenderingApi;
    std::unique_ptr<GfxWindowBackend> mWindowManagerApi;
    std::shared_ptr<Interpreter> mInterpreter;
    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariables;
    std::shared_ptr<Lumo::ControlDeck> mControlDeck;
    std::shared_ptr<GfxDebugger> mGfxDebugger;
    RastraBackendFactory mFactory;
    std::string mOsReleasePath = "/etc/os-release";
    bool mGameMode = false;
    bool mOpen = false;
    GuiDrawRecord mGuiRecord;
    uint64_t mGuiPicturesShownAgain = 0;
};

} // namespace Rastra
