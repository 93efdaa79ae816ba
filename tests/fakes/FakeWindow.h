/*
 * Stands in for a real window by keeping what it is told in public fields and answering queries
 * from them. A test writes a field and the code under test sees it through the matching getter; a
 * setter called by that code writes the same field, where the test reads it back. Frame, event and
 * rendering-quality calls do nothing, and queries with no field behind them give fixed answers.
 * The fields are plain and unlocked, so threads sharing a window must synchronise themselves.
 */
#pragma once

#include "lumo/window/Window.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Fakes {

// A window without a screen: its geometry, mouse and fullscreen state are plain fields that tests set and read,
// and the calls that change them are counted.
class FakeWindow : public Lumo::Window {
public:
    using Lumo::Window::Window;

    // State the tests set
    uint32_t Width = 640;
    uint32_t Height = 480;
    int32_t PosX = 100;
    int32_t PosY = 100;
    bool Fullscreen = false;
    // Close clears this and no method sets it again, so a test that reuses the window after
    // closing it must restore it.
    bool Running = true;
    bool MouseCaptured = false;
    bool CursorVisible = true;
    Lumo::Coords MousePos{0, 0};
    // Wheel motion handed out by the next GetMouseWheel, which then clears it as the SDL window does.
    Lumo::CoordsF MouseWheel{0.0f, 0.0f};
    std::string BackendName;

    // What the tests watch
    int CursorVisibilityCalls = 0;
    int MouseCaptureCalls = 0;
    int CloseCalls = 0;

    void Close() override {
        ++CloseCalls;
        Running = false;
    }
    void RunGuiOnly() override {}
    void StartFrame() override {}
    void EndFrame() override {}
    bool IsFrameReady() override { return true; }
    void HandleEvents() override {}
    // Counts the call even when the value stays the same, so a test can tell a redundant call from
    // none.
    void SetCursorVisibility(bool visible) override {
        ++CursorVisibilityCalls;
        CursorVisible = visible;
    }
    uint32_t GetWidth() override { return Width; }
    uint32_t GetHeight() override { return Height; }
    float GetAspectRatio() override { return GetCurrentAspectRatio(); }
    int32_t GetPosX() override { return PosX; }
    int32_t GetPosY() override { return PosY; }
    void SetMousePos(Lumo::Coords pos) override { MousePos = pos; }
    Lumo::Coords GetMousePos() override { return MousePos; }
    // Stays zero however MousePos changes: moving the pointer produces no relative motion.
    Lumo::Coords GetMouseDelta() override { return {0, 0}; }
    Lumo::CoordsF GetMouseWheel() override {
        // Copied before the reset: with MouseWheel at {0.0f, 1.5f}, the first call returns that
        // and the second {0.0f, 0.0f}.
        const Lumo::CoordsF wheel = MouseWheel;
        MouseWheel = {0.0f, 0.0f};
        return wheel;
    }
    bool GetMouseState(Lumo::MouseBtn) override { return false; }
    void SetMouseCapture(bool capture) override {
        ++MouseCaptureCalls;
        MouseCaptured = capture;
    }
    bool IsMouseCaptured() override { return MouseCaptured; }
    uint32_t GetCurrentRefreshRate() override { return 60; }
    bool SupportsWindowedFullscreen() override { return false; }
    bool CanDisableVerticalSync() override { return false; }
    void SetResolutionMultiplier(float) override {}
    void SetMsaaLevel(uint32_t) override {}
    // Changes the flag alone; Width and Height keep their values.
    void SetFullscreen(bool isFullscreen) override { Fullscreen = isFullscreen; }
    bool IsFullscreen() override { return Fullscreen; }
    bool IsRunning() override { return Running; }
    std::string GetKeyName(int32_t scancode) override { return "Key" + std::to_string(scancode); }
    uintptr_t GetGfxFrameBuffer() override { return 0; }
    // The other overloads end up here, through a virtual call that a subclass override would also
    // receive.
    void SetCurrentDimensions(uint32_t width, uint32_t height) override {
        Width = width;
        Height = height;
    }
    void SetCurrentDimensions(uint32_t width, uint32_t height, int32_t posX, int32_t posY) override {
        SetCurrentDimensions(width, height);
        PosX = posX;
        PosY = posY;
    }
    // Keeps the position: (true, 1920, 1080) on a fresh window leaves it at 100, 100.
    void SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height) override {
        Fullscreen = isFullscreen;
        SetCurrentDimensions(width, height);
    }
    void SetCurrentDimensions(bool isFullscreen, uint32_t width, uint32_t height, int32_t posX, int32_t posY) override {
        Fullscreen = isFullscreen;
        SetCurrentDimensions(width, height, posX, posY);
    }
    Lumo::WindowRect GetPrimaryMonitorRect() override { return {0, 0, 1920, 1080}; }
    std::string GetWindowBackendName() override { return BackendName; }
};

} // namespace Fakes
