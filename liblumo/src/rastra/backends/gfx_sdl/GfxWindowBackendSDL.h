#pragma once

// The program's window, made with SDL for either rendering API.

#include "rastra/backends/GfxWindowBackend.h"
#include "rastra/backends/GfxWindowGui.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace Lumo {
class Config;
class ConsoleVariable;
} // namespace Lumo

namespace Rastra {

// What the window is made for; whoever pairs it with a rendering API chooses.
enum class SdlWindowKind {
    OpenGL, // an OpenGL 3.0 compatibility context, current on the main thread
    Vulkan, // a window a Vulkan rendering API makes its surface on
};

namespace SdlWindow {
// Forgets the time of the last paced frame.
void Reset();
} // namespace SdlWindow

// The SDL window for both rendering APIs: an OpenGL 3.0 compatibility context (24-bit depth, 8-bit stencil, double
// buffered) or a Vulkan-capable window, its events, key translation, fullscreen and frame pacing. Main thread only.
class GfxWindowBackendSDL : public GfxWindowBackend {
public:
    GfxWindowBackendSDL(SdlWindowKind kind, std::shared_ptr<Lumo::Config> config,
                        std::shared_ptr<DroppedFileSink> fileDrop,
                        std::shared_ptr<Lumo::ConsoleVariable> consoleVariable, std::shared_ptr<WindowGui> rastraGui);
    ~GfxWindowBackendSDL() override;

    // Window life
    bool Init(const char* gameName, const char* gfxApiName, bool startFullScreen, uint32_t width, uint32_t height,
              int32_t posX, int32_t posY) override;
    void Close() override;

    // Callbacks into the renderer window
    void SetKeyboardCallbacks(std::function<bool(int)> onKeyDown, std::function<bool(int)> onKeyUp,
                              std::function<void()> onAllKeysUp) override;
    void SetMouseCallbacks(std::function<bool(int)> onButtonDown, std::function<bool(int)> onButtonUp) override;
    void SetFullscreenChangedCallback(std::function<void(bool)> onChange) override;

    // Window state forwarded by the renderer window
    void SetFullscreen(bool on) override;
    void GetActiveWindowRefreshRate(uint32_t* refreshRate) override;
    void SetCursorVisibility(bool visible) override;
    void SetMousePos(int32_t x, int32_t y) override;
    void GetMousePos(int32_t* x, int32_t* y) override;
    void GetMouseDelta(int32_t* x, int32_t* y) override;
    void GetMouseWheel(float* x, float* y) override;
    bool GetMouseState(int button) override;
    void SetMouseCapture(bool on) override;
    bool IsMouseCaptured() override;
    void GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) override;
    void SetDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) override;
    MonitorRect GetPrimaryMonitorRect() override;

    // Frame pacing and presentation
    void HandleEvents() override;
    bool IsFrameReady() override;
    void SwapBuffersBegin() override;
    void SwapBuffersEnd() override;
    double GetTime() override;
    int GetTargetFps() override;
    void SetTargetFps(int fps) override;
    void SetMaxFrameLatency(int latency) override;
    const char* GetKeyName(int scancode) override;
    bool CanDisableVsync() override;
    bool IsRunning() override;
    void Destroy() override;
    bool IsFullscreen() override;

    // Key translation and the inline halves of event dispatch
    int TranslateScancode(int sdlScancode) const;
    int UntranslateScancode(int code) const;
    void OnKeydown(int sdlScancode);
    void OnKeyup(int sdlScancode);
    void OnMouseButtonDown(int index);
    void OnMouseButtonUp(int index);
    // Handles one event as the pump does; tests feed synthetic ones.
    void HandleSingleEvent(const SDL_Event& event);
    // After the program resized the window itself: takes the new size at once, before its event comes. With OpenGL
    // a black picture is presented, because a software rasteriser reads the window's size again only after a swap:
    // without it the next picture, the first at the new size, would be drawn into a buffer of the old one.
    void TakeNewSize();

    // What was made
    SdlWindowKind Kind() const { return mKind; }
    SDL_Window* GetSdlWindow() const { return mWnd; }
    SDL_GLContext GetGlContext() const { return mCtx; }

private:
    void SetFullscreenImpl(bool on, bool callCallback);
    bool Fail(const std::string& reason);
    void ReadPixelSize();

    SdlWindowKind mKind;
    SDL_Window* mWnd = nullptr;
    SDL_Rect mCursorClip{};
    SDL_GLContext mCtx = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    int mSdlToVessaTable[512] = {};
    float mMouseWheelX = 0.0f;
    float mMouseWheelY = 0.0f;
    int mWindowWidth = 640;
    int mWindowHeight = 480;
    std::function<void()> mOnAllKeysUp;
    std::shared_ptr<Lumo::ConsoleVariable> mConsoleVariable;
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<DroppedFileSink> mFileDrop;
    std::shared_ptr<WindowGui> mRastraGui;
};

} // namespace Rastra
