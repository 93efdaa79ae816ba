/*
 * Drives the SDL window backend with a real window and an OpenGL context. The tests check what
 * exists after the start, push made-up SDL events through HandleEvents and record what reaches the
 * callbacks, and switch fullscreen on and off. SDL's event queue is shared by the whole process,
 * so events left over from the start are drained before a test pushes its own.
 */
#include "GlFixture.h"

#include <gmock/gmock.h>

#include <vector>

using namespace GlTest;
using ::testing::ElementsAre;

namespace {

using Window = GlFixture;

TEST_F(Window, OpensWithItsContextStartsTheGuiAndNamesKeys) {
    GL_FIXTURE_REQUIRED();
    Rastra::GfxWindowBackendSDL& window = mSession->mWindow;
    ASSERT_NE(window.GetSdlWindow(), nullptr);
    EXPECT_NE(window.GetGlContext(), nullptr);
    EXPECT_EQ(mSession->mGui->mInitWindow, window.GetSdlWindow());
    // Prepared once, while the driver loaded, before it was started on the window.
    EXPECT_EQ(mSession->mGui->mPrepares, 1);
    EXPECT_TRUE(mSession->mGui->mPreparedBeforeStart);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetSdlWindow()), "Quenlow test (OpenGL)");
    // epoxy gives the version as ten times the major number plus the minor, so 30 means OpenGL
    // 3.0.
    EXPECT_GE(epoxy_gl_version(), 30);
    uint32_t w = 0;
    uint32_t h = 0;
    int32_t x = 0;
    int32_t y = 0;
    window.GetDimensions(&w, &h, &x, &y);
    EXPECT_EQ(w, 320u);
    EXPECT_EQ(h, 240u);
    EXPECT_EQ(window.TranslateScancode(SDL_SCANCODE_KP_ENTER), 0x11C);
    // 600 lies beyond SDL's 512 scancodes, so it must give 0 and not index past a table.
    EXPECT_EQ(window.TranslateScancode(600), 0);
    EXPECT_STREQ(window.GetKeyName(0x148), SDL_GetScancodeName(SDL_SCANCODE_UP));
    EXPECT_GT(window.GetPrimaryMonitorRect().Right, 0);
    uint32_t rate = 0;
    window.GetActiveWindowRefreshRate(&rate);
    EXPECT_GT(rate, 0u);
}

TEST_F(Window, PumpDispatchesKeysAndCloseRequestsAndLeavesGamepadArrivalsQueued) {
    GL_FIXTURE_REQUIRED();
    Rastra::GfxWindowBackendSDL& window = mSession->mWindow;
    std::vector<int> downs;
    std::vector<int> ups;
    // push_back returns nothing, so the comma expression makes each callback return true.
    window.SetKeyboardCallbacks([&](int c) { return downs.push_back(c), true; },
                                [&](int c) { return ups.push_back(c), true; }, nullptr);
    window.HandleEvents(); // whatever the window system queued at start

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_UP;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e); // a repeat is passed like the first
    e.type = SDL_KEYUP;
    e.key.keysym.scancode = SDL_SCANCODE_KP_8;
    SDL_PushEvent(&e);
    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    other.window.event = SDL_WINDOWEVENT_CLOSE;
    // An id that differs from this window's, so the close request must be ignored.
    other.window.windowID = SDL_GetWindowID(window.GetSdlWindow()) + 100;
    SDL_PushEvent(&other);
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERDEVICEADDED;
    pad.cdevice.which = 7;
    SDL_PushEvent(&pad);
    const int eventsBefore = mSession->mGui->mEvents;
    window.HandleEvents();

    // The up arrow and keypad 8 share the low byte 0x48; the added 0x100 tells the arrow apart.
    EXPECT_THAT(downs, ElementsAre(0x148, 0x148));
    EXPECT_THAT(ups, ElementsAre(0x48));
    EXPECT_TRUE(window.IsRunning()) << "a close request for another window";
    // Two key presses, one release and one close request make four; the window system may add
    // events of its own.
    EXPECT_GE(mSession->mGui->mEvents - eventsBefore, 4);
    SDL_Event left{};
    // SDL_GETEVENT also removes the event, so the later HandleEvents call does not meet it.
    ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEADDED), 1);
    EXPECT_EQ(left.cdevice.which, 7);

    other.window.windowID = SDL_GetWindowID(window.GetSdlWindow());
    SDL_PushEvent(&other);
    window.HandleEvents();
    EXPECT_FALSE(window.IsRunning());
}

TEST_F(Window, FullscreenSwitchReportsOnceAndLeavingRestoresTheSavedSize) {
    GL_FIXTURE_REQUIRED();
    Rastra::GfxWindowBackendSDL& window = mSession->mWindow;
    std::vector<bool> reports;
    window.SetFullscreenChangedCallback([&](bool on) { reports.push_back(on); });
    window.SetFullscreen(true);
    // Asking for the state the window is already in must not report again.
    window.SetFullscreen(true);
    EXPECT_THAT(reports, ElementsAre(true));
    window.SetFullscreen(false);
    EXPECT_THAT(reports, ElementsAre(true, false));
    EXPECT_FALSE(window.IsFullscreen());
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window.GetSdlWindow(), &w, &h);
    EXPECT_EQ(w, 640) << "no configuration: the default size";
    EXPECT_EQ(h, 480);
}

} // namespace
