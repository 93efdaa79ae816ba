#pragma once

// Cursor visibility and mouse capture, decided in one place for the whole window.

#include "lumo/window/WindowTypes.h"

#include <cstdint>
#include <memory>

namespace Lumo {

class Window;

// Decides when the cursor shows and when the window captures the mouse: hides the cursor after a number of frames
// without movement, shows it on the next movement, releases the capture while the menu is open and toggles it on the
// capture key. Held by the window; main thread only.
class MouseStateManager {
public:
    MouseStateManager();
    virtual ~MouseStateManager();

    // Ticking, once per drawn frame before the GUI frame starts
    virtual void StartFrame();

    // Rules
    virtual bool ShouldAutoCaptureMouse();
    virtual void SetAutoCaptureMouse(bool capture);
    virtual bool ShouldForceCursorVisibility();
    virtual void SetForceCursorVisibility(bool visible);

    // Capture
    virtual void ToggleMouseCaptureOverride();
    virtual void UpdateMouseCapture();

    // Cursor timer
    virtual void ResetCursorVisibilityTimer();

    // The window whose cursor is managed. Kept as a weak link: the window owns this manager.
    void SetWindow(std::shared_ptr<Window> window);
    void SetCursorVisibilityTimeTicks(uint32_t ticks);
    uint32_t GetCursorVisibilityTimeTicks();
    void CursorVisibilityTimeoutTick();

protected:
    // The window, or empty when it is gone or was never set.
    std::shared_ptr<Window> GetWindow() const;

    std::weak_ptr<Window> mWindow;
    bool mAutoCaptureMouse = false;
    bool mForceCursorVisibility = false;
    uint32_t mCursorVisibleTicks = 180;
    uint32_t mCursorVisibleTicksCounter = 180;
};

namespace MousePosition {
// Takes the mouse position that every manager compares against back to (0, 0), its value at program start.
void Reset();
} // namespace MousePosition

} // namespace Lumo
