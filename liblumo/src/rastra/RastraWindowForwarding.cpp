/*
 * Routes input from the window backend to the current window's control deck and shortcuts, and
 * passes window operations on to the backend or the interpreter. The callbacks are static, so they
 * start from Interpreter::GetCurrentWindow; the other methods use the members of their own window.
 * Operations that reach the backend need OnInit to have made it first, and IsRunning alone tests
 * for that. Sizes and positions are asked of the backend on each call and not stored here.
 */
#include "rastra/RastraWindow.h"

#include "lumo/config/Config.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo_box/Env.h"
#include "rastra/backends/GfxWindowBackend.h"
#include "rastra/interpreter/Interpreter.h"

#include <cstdlib>

// The renderer window's backend callbacks and the Lumo::Window operations it hands to the window backend or the
// interpreter.
namespace Rastra {

// Backend callbacks: each finds the current renderer window first and does nothing without one.

bool RastraWindow::KeyDown(int32_t scancode) {
    const auto window = Interpreter::GetCurrentWindow();
    if (!window) {
        return false;
    }
    // The result tells the backend whether the control deck used the key; recording the scancode
    // does not affect it.
    const bool used = window->GetControlDeck()->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN,
                                                                     static_cast<Lumo::KbScancode>(scancode));
    window->SetLastScancode(scancode);
    return used;
}

bool RastraWindow::KeyUp(int32_t scancode) {
    const auto window = Interpreter::GetCurrentWindow();
    if (!window) {
        return false;
    }
    // Shortcuts act on release, so a held key that repeats its down event toggles once.
    if (scancode == window->GetFullscreenScancode()) {
        window->ToggleFullscreen();
    }
    if (scancode == window->GetMouseCaptureScancode() && window->GetMouseStateManager()) {
        window->GetMouseStateManager()->ToggleMouseCaptureOverride();
    }
    // -1 marks that no key is down any more; KeyDown stores the real scancode.
    window->SetLastScancode(-1);
    // A shortcut key's release still goes to the deck, which was also told of its press.
    return window->GetControlDeck()->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_UP,
                                                          static_cast<Lumo::KbScancode>(scancode));
}

void RastraWindow::AllKeysUp() {
    if (const auto window = Interpreter::GetCurrentWindow()) {
        window->GetControlDeck()->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_ALL_KEYS_UP,
                                                       static_cast<Lumo::KbScancode>(0));
    }
}

bool RastraWindow::MouseButtonDown(int button) {
    const auto window = Interpreter::GetCurrentWindow();
    // Without a current window the deck is not asked, and the button counts as unused.
    return window && window->GetControlDeck()->ProcessMouseButtonEvent(true, static_cast<Lumo::MouseBtn>(button));
}

bool RastraWindow::MouseButtonUp(int button) {
    const auto window = Interpreter::GetCurrentWindow();
    return window && window->GetControlDeck()->ProcessMouseButtonEvent(false, static_cast<Lumo::MouseBtn>(button));
}

void RastraWindow::OnFullscreenChanged(bool isNowFullscreen) {
    if (const auto window = Interpreter::GetCurrentWindow()) {
        // Keeps the setting in step with the window, whoever caused the change; OnInit reads the
        // same key to choose the start-up mode.
        window->GetConfig()->Set(Lumo::kConfigFullscreenEnabled, isNowFullscreen);
    }
}

// Lumo::Window

void RastraWindow::Close() {
    mWindowManagerApi->Close();
}

void RastraWindow::RunGuiOnly() {
    mInterpreter->RunGuiOnly();
}

void RastraWindow::StartFrame() {
    mInterpreter->StartFrame();
}

void RastraWindow::EndFrame() {
    mInterpreter->EndFrame();
}

bool RastraWindow::IsFrameReady() {
    // Lets the window backend skip a picture that is not due instead of drawing every one.
    static constinit Lumo::EnvSwitch sAllowDrop("PORT_ALLOW_FRAME_DROP");
    // With the switch unset every picture counts as due and the backend is not asked, so
    // DrawAndRunGraphicsCommands drops nothing.
    return !sAllowDrop.IsSet() || mWindowManagerApi->IsFrameReady();
}

void RastraWindow::HandleEvents() {
    mWindowManagerApi->HandleEvents();
}

void RastraWindow::SetCursorVisibility(bool visible) {
    mWindowManagerApi->SetCursorVisibility(visible);
}

// One backend query fills all four values. The single getters each make their own query, so two of
// them in a row can straddle a move or resize.
RastraWindow::Geometry RastraWindow::CurrentGeometry() {
    Geometry g;
    mWindowManagerApi->GetDimensions(&g.width, &g.height, &g.posX, &g.posY);
    return g;
}

uint32_t RastraWindow::GetWidth() {
    return CurrentGeometry().width;
}

uint32_t RastraWindow::GetHeight() {
    return CurrentGeometry().height;
}

float RastraWindow::GetAspectRatio() {
    // Comes from the interpreter's current drawing dimensions, not from the window size that
    // GetWidth and GetHeight report.
    return mInterpreter->mView.mCurDimensions.aspect_ratio;
}

int32_t RastraWindow::GetPosX() {
    return CurrentGeometry().posX;
}

int32_t RastraWindow::GetPosY() {
    return CurrentGeometry().posY;
}

void RastraWindow::SetMousePos(Lumo::Coords pos) {
    mWindowManagerApi->SetMousePos(pos.x, pos.y);
}

Lumo::Coords RastraWindow::GetMousePos() {
    // Zeroed first, so the result is defined even if the backend writes nothing.
    Lumo::Coords pos{0, 0};
    mWindowManagerApi->GetMousePos(&pos.x, &pos.y);
    return pos;
}

Lumo::Coords RastraWindow::GetMouseDelta() {
    Lumo::Coords delta{0, 0};
    mWindowManagerApi->GetMouseDelta(&delta.x, &delta.y);
    return delta;
}

Lumo::CoordsF RastraWindow::GetMouseWheel() {
    Lumo::CoordsF wheel{0.0f, 0.0f};
    mWindowManagerApi->GetMouseWheel(&wheel.x, &wheel.y);
    return wheel;
}

bool RastraWindow::GetMouseState(Lumo::MouseBtn btn) {
    return mWindowManagerApi->GetMouseState(static_cast<int>(btn));
}

void RastraWindow::SetMouseCapture(bool capture) {
    mWindowManagerApi->SetMouseCapture(capture);
}

bool RastraWindow::IsMouseCaptured() {
    return mWindowManagerApi->IsMouseCaptured();
}

uint32_t RastraWindow::GetCurrentRefreshRate() {
    // Stays 0 if the backend reports no rate.
    uint32_t rate = 0;
    mWindowManagerApi->GetActiveWindowRefreshRate(&rate);
    return rate;
}

bool RastraWindow::SupportsWindowedFullscreen() {
    return GetWindowBackend() == RASTRA_SDL_OPENGL;
}

bool RastraWindow::CanDisableVerticalSync() {
    return mWindowManagerApi->CanDisableVsync();
}

void RastraWindow::SetResolutionMultiplier(float multiplier) {
    mInterpreter->SetResolutionMultiplier(multiplier);
}

void RastraWindow::SetMsaaLevel(uint32_t value) {
    mInterpreter->SetMsaaLevel(value);
}

void RastraWindow::SetFullscreen(bool isFullscreen) {
    // Saved before the switch, so that the configuration receives the window as it was and not the
    // geometry of the new mode.
    SaveWindowToConfig();
    mWindowManagerApi->SetFullscreen(isFullscreen);
}

bool RastraWindow::IsFullscreen() {
    return mWindowManagerApi->IsFullscreen();
}

bool RastraWindow::IsRunning() {
    // May be asked before InitWindowManager has made the backend, and then answers false.
    return mWindowManagerApi != nullptr && mWindowManagerApi->IsRunning();
}

std::string RastraWindow::GetKeyName(int32_t scancode) {
    const char* name = mWindowManagerApi->GetKeyName(scancode);
    // A std::string must not be built from a null pointer, so a key without a name becomes an
    // empty string.
    return name != nullptr ? name : "";
}

uintptr_t RastraWindow::GetGfxFrameBuffer() {
    return mInterpreter->mTargets.mGfxFrameBuffer;
}

void RastraWindow::SetCurrentDimensions(uint32_t width, uint32_t height) {
    // The backend sets size and position together, so the current position is read back to leave
    // the window where it is.
    mWindowManagerApi->SetDimensions(width, height, GetPosX(), GetPosY());
}

void RastraWindow::SetCurrentDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) {
    mWindowManagerApi->SetDimensions(width, height, posX, posY);
}

void RastraWindow::SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height) {
    SetFullscreen(isFullscreen);
    // The position is read after the switch, so it is the one the window has in the new mode.
    mWindowManagerApi->SetDimensions(width, height, GetPosX(), GetPosY());
}

void RastraWindow::SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height, int32_t posX,
                                        int32_t posY) {
    // The mode changes first, so the given size and position apply to the new mode.
    SetFullscreen(isFullscreen);
    mWindowManagerApi->SetDimensions(width, height, posX, posY);
}

Lumo::WindowRect RastraWindow::GetPrimaryMonitorRect() {
    const MonitorRect rect = mWindowManagerApi->GetPrimaryMonitorRect();
    // Filled by position, so the order left, top, right, bottom has to match the fields of
    // WindowRect.
    return Lumo::WindowRect{rect.Left, rect.Top, rect.Right, rect.Bottom};
}

std::string RastraWindow::GetWindowBackendName() {
    switch (GetWindowBackend()) {
    case RASTRA_SDL_VULKAN:
        return "Vulkan";
    case RASTRA_SDL_OPENGL:
        return "OpenGL";
    default:
        // Other backends have no name here; the start-up errors that append this name then end
        // without one.
        return "";
    }
}

} // namespace Rastra
