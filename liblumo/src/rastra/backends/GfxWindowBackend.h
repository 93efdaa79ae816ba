#pragma once

// What the renderer asks of the window it draws into, whichever window library makes it.

#include <cstdint>
#include <functional>

namespace Rastra {

// A display's area in pixels (left and top are 0 for the desktop of one display).
struct MonitorRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// The window and its event pump, as the interpreter and the renderer window use them. Main thread only.
class GfxWindowBackend {
public:
    GfxWindowBackend() = default;
    virtual ~GfxWindowBackend() = default;
    GfxWindowBackend(const GfxWindowBackend&) = delete;
    GfxWindowBackend& operator=(const GfxWindowBackend&) = delete;

    // Window life. Init opens the window, titled with the game's and the rendering API's names; false (after logging
    // the reason) when the window or its graphics context could not be made. The kind of window, the one its rendering
    // API needs, is chosen where the two are paired.
    virtual bool Init(const char* gameName, const char* gfxApiName, bool startFullScreen, uint32_t width,
                      uint32_t height, int32_t posX, int32_t posY) = 0;
    virtual void Close() = 0;

    // Callbacks into the renderer window
    virtual void SetKeyboardCallbacks(std::function<bool(int)> onKeyDown, std::function<bool(int)> onKeyUp,
                                      std::function<void()> onAllKeysUp) = 0;
    virtual void SetMouseCallbacks(std::function<bool(int)> onButtonDown, std::function<bool(int)> onButtonUp) = 0;
    virtual void SetFullscreenChangedCallback(std::function<void(bool)> onChange) = 0;

    // Window state forwarded by the renderer window
    virtual void SetFullscreen(bool on) = 0;
    virtual void GetActiveWindowRefreshRate(uint32_t* refreshRate) = 0;
    virtual void SetCursorVisibility(bool visible) = 0;
    virtual void SetMousePos(int32_t x, int32_t y) = 0;
    virtual void GetMousePos(int32_t* x, int32_t* y) = 0;
    virtual void GetMouseDelta(int32_t* x, int32_t* y) = 0;
    virtual void GetMouseWheel(float* x, float* y) = 0;
    virtual bool GetMouseState(int button) = 0;
    virtual void SetMouseCapture(bool on) = 0;
    virtual bool IsMouseCaptured() = 0;
    virtual void GetDimensions(uint32_t* width, uint32_t* height, int32_t* posX, int32_t* posY) = 0;
    virtual void SetDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) = 0;
    virtual MonitorRect GetPrimaryMonitorRect() = 0;

    // Frame pacing and presentation
    virtual void HandleEvents() = 0;
    virtual bool IsFrameReady() = 0;
    virtual void SwapBuffersBegin() = 0;
    virtual void SwapBuffersEnd() = 0;
    virtual double GetTime() = 0;
    virtual int GetTargetFps() = 0;
    virtual void SetTargetFps(int fps) = 0;
    virtual void SetMaxFrameLatency(int latency) = 0;
    virtual const char* GetKeyName(int scancode) = 0;
    virtual bool CanDisableVsync() = 0;
    virtual bool IsRunning() = 0;
    virtual void Destroy() = 0;
    virtual bool IsFullscreen() = 0;

protected:
    std::function<void(bool)> mOnFullscreenChanged;
    std::function<bool(int)> mOnKeyDown;
    std::function<bool(int)> mOnKeyUp;
    std::function<bool(int)> mOnMouseButtonDown;
    std::function<bool(int)> mOnMouseButtonUp;
    uint32_t mTargetFps = 60;
    bool mFullScreen = false;
    bool mIsRunning = true;
    bool mVsyncEnabled = true;
};

} // namespace Rastra
