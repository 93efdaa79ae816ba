/*
 * Counts still frames to decide when the cursor hides, and applies the capture rules to the
 * window. StartFrame drives one step of the countdown; UpdateMouseCapture sets the capture and
 * restarts that countdown while the menu is visible. The pointer position used to detect movement
 * is shared by all managers, while the countdown and the rules belong to each one. Without a
 * window, both operations do nothing.
 */
#include "lumo/window/MouseStateManager.h"

#include "lumo/utils/StateRecords.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"

#include <limits>
#include <utility>

namespace Lumo {

namespace {
struct MousePositionState {
    // Shared by every manager and both ticking operations. Main thread only.
    Coords previous = {0, 0};
    bool operator==(const MousePositionState&) const = default;
};

MousePositionState sMousePosition;
// The initialiser runs for the effect of the call, and nothing reads the flag. It stays below
// sMousePosition because it passes that object.
[[maybe_unused]] const bool kMousePositionRegistered =
    Lumo::StateRecords::Register("framework's process state, mouse position", sMousePosition);
} // namespace

void MousePosition::Reset() {
    sMousePosition = {};
}

MouseStateManager::MouseStateManager() = default;

MouseStateManager::~MouseStateManager() = default;

void MouseStateManager::SetWindow(std::shared_ptr<Window> window) {
    mWindow = std::move(window);
}

std::shared_ptr<Window> MouseStateManager::GetWindow() const {
    return mWindow.lock();
}

void MouseStateManager::StartFrame() {
    CursorVisibilityTimeoutTick();
}

void MouseStateManager::CursorVisibilityTimeoutTick() {
    // Both early returns leave the stored position alone, so movement made meanwhile counts on the
    // first tick that gets through.
    if (ShouldForceCursorVisibility()) {
        return;
    }
    const auto window = GetWindow();
    if (window == nullptr || window->IsMouseCaptured()) {
        return;
    }

    const Coords mousePos = window->GetMousePos();
    Coords& previous = sMousePosition.previous;
    const bool moved = mousePos.x != previous.x || mousePos.y != previous.y;
    previous = mousePos;

    if (moved) {
        window->SetCursorVisibility(true);
        ResetCursorVisibilityTimer();
        return;
    }
    // With the default 180, a move sets the counter to 180, the next 180 still frames bring it to
    // 0 and the 181st hides the cursor.
    if (mCursorVisibleTicksCounter != 0) {
        --mCursorVisibleTicksCounter;
        return;
    }
    window->SetCursorVisibility(false);
    // Parked far away so that the hide is not repeated on every still frame.
    mCursorVisibleTicksCounter = std::numeric_limits<uint32_t>::max();
}

bool MouseStateManager::ShouldAutoCaptureMouse() {
    return mAutoCaptureMouse;
}

void MouseStateManager::SetAutoCaptureMouse(bool capture) {
    mAutoCaptureMouse = capture;
}

bool MouseStateManager::ShouldForceCursorVisibility() {
    return mForceCursorVisibility;
}

void MouseStateManager::SetForceCursorVisibility(bool visible) {
    mForceCursorVisibility = visible;
}

// The flip holds until UpdateMouseCapture next applies the menu and auto-capture rules.
void MouseStateManager::ToggleMouseCaptureOverride() {
    if (const auto window = GetWindow()) {
        window->SetMouseCapture(!window->IsMouseCaptured());
    }
}

void MouseStateManager::UpdateMouseCapture() {
    const auto window = GetWindow();
    if (window == nullptr) {
        return;
    }
    const auto gui = window->GetGui();
    // The menu needs the pointer, whatever the auto-capture rule says.
    if (gui != nullptr && gui->GetMenuOrMenubarVisible()) {
        window->SetMouseCapture(false);
        ResetCursorVisibilityTimer();
        return;
    }
    window->SetMouseCapture(ShouldAutoCaptureMouse());
}

void MouseStateManager::ResetCursorVisibilityTimer() {
    mCursorVisibleTicksCounter = mCursorVisibleTicks;
}

// Takes effect at the next timer reset; a countdown already running keeps its value.
void MouseStateManager::SetCursorVisibilityTimeTicks(uint32_t ticks) {
    mCursorVisibleTicks = ticks;
}

uint32_t MouseStateManager::GetCursorVisibilityTimeTicks() {
    return mCursorVisibleTicks;
}

} // namespace Lumo
