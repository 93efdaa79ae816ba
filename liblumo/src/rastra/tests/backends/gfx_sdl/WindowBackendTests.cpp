/*
 * Covers the SDL window backend without opening a window: key code translation, frame pacing on a
 * fake clock, failure of video start-up, and events passed straight to HandleSingleEvent. Backend
 * objects are built with null callbacks and never successfully initialized, so the tests need no
 * display. Pacing is a free function that takes the previous frame time and returns the next one,
 * which callers have to feed back in.
 */
#include "rastra/backends/gfx_sdl/FramePacing.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/backends/gfx_sdl/KeyTables.h"
#include "rastra/interpreter/Interpreter.h"

#include "fakes/FakeClock.h"
#include "fakes/LogCapture.h"
#include "fakes/RecordingRenderingApi.h"
#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::ElementsAre;

TEST(KeyTable, ExtendedKeysGetTheirOwnCodes) {
    int table[512];
    Rastra::BuildSdlToVessaTable(table);
    struct Row {
        SDL_Scancode sdl;
        int code;
    };
    // Keys that share a base code are told apart by 0x100: Return is 0x1C and keypad Enter 0x11C,
    // keypad 8 is 0x48 and Up 0x148. A key without a code, such as F20, reads as 0.
    const Row rows[] = {
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_KP_ENTER, 0x11C},
        {SDL_SCANCODE_UP, 0x148},
        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_PRINTSCREEN, 0x137},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},
        {SDL_SCANCODE_RALT, 0x138},
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_UNKNOWN, 0x7F},
        {SDL_SCANCODE_F20, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(table[row.sdl], row.code) << SDL_GetScancodeName(row.sdl);
    }
    // A scancode outside the table names no key.
    const Rastra::GfxWindowBackendSDL window(Rastra::SdlWindowKind::OpenGL, nullptr, nullptr, nullptr, nullptr);
    // 512 is the first index past the table, so it catches a bound that is off by one.
    for (int outside : {-1, 512, 600}) {
        EXPECT_EQ(window.TranslateScancode(outside), 0) << outside;
    }
}

TEST(FramePacing, KeepsTheCadenceWhenWakingWithinAMillisecond) {
    // Ticks are 100 ns: 5000000 ticks is half a second.
    Fakes::FakeClock clock(Fakes::FakeClock::Mode::SleepersMoveTime, 500'000'000);
    // The first frame after start (previous 0) is long overdue: no sleep, the cadence starts now.
    uint64_t previous = Rastra::PaceFrame(0, 60, clock);
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_EQ(previous, 5000000u);

    clock.SetOversleepNs(500'000); // 0.5 ms late
    // At 60 frames a second the step is 10000000 / 60 = 166666 ticks, or 16666600 ns. Waking 0.5
    // ms late still returns the planned time, not the actual one, so small delays do not add up
    // from frame to frame.
    previous = Rastra::PaceFrame(previous, 60, clock);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(clock.Sleeps()[0].second - clock.Sleeps()[0].first, 166666 * 100);
    EXPECT_EQ(previous, 5000000u + 166666u);

    clock.SetOversleepNs(2'000'000); // 2 ms late: restart from the wake-up
    // Beyond the tolerance the planned time is given up and the wake-up becomes the new base;
    // otherwise the following frames would be shortened to catch up.
    previous = Rastra::PaceFrame(previous, 60, clock);
    EXPECT_EQ(previous, static_cast<uint64_t>(clock.NowNs()) / 100);
    EXPECT_EQ(10000000u / 64u, 156250u);
}

TEST(WindowBackendSdl, VideoFailureIsReportedToTheInterpreterWhichStopsThere) {
    Fakes::ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    Fakes::ScopedEnv noBox("PORT_NO_MESSAGEBOX", "1");
    Fakes::LogCapture log;
    Rastra::GfxWindowBackendSDL window(Rastra::SdlWindowKind::OpenGL, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(window.Init("Test", "OpenGL", false, 320, 240, 0, 0));
    EXPECT_TRUE(log.Contains("SDL video initialization failed: "));
    EXPECT_EQ(window.GetSdlWindow(), nullptr);

    Fakes::FakeWindowBackend failing;
    // Interpreter::Init has to return false before touching the rendering API, which the empty log
    // shows.
    failing.mInitResult = false;
    Fakes::RecordingRenderingApi api;
    Rastra::Interpreter gfx;
    EXPECT_FALSE(gfx.Init(&failing, &api, "Test", false, 320, 240, 0, 0, nullptr, nullptr));
    EXPECT_TRUE(api.mLog.empty()) << "no rendering-API call without a window";
}

TEST(WindowBackendSdl, MouseWheelIsReadOnceAndEventsReachTheCallbacks) {
    Fakes::LogCapture log;
    Rastra::GfxWindowBackendSDL window(Rastra::SdlWindowKind::OpenGL, nullptr, nullptr, nullptr, nullptr);
    std::vector<int> downs;
    std::vector<int> ups;
    std::vector<int> buttons;
    // The comma records the code and then returns true, since push_back itself returns nothing.
    window.SetKeyboardCallbacks([&](int c) { return downs.push_back(c), true; },
                                [&](int c) { return ups.push_back(c), true; }, nullptr);
    window.SetMouseCallbacks([&](int b) { return buttons.push_back(b), true; }, nullptr);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = -1.0f;
    e.wheel.preciseY = 2.0f;
    window.HandleSingleEvent(e);
    float x = 0;
    float y = 0;
    window.GetMouseWheel(&x, &y);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 2.0f);
    // Reading the wheel also clears it, so one movement is not reported twice.
    window.GetMouseWheel(&x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    // SDL counts buttons from 1 and the callback from 0, so 1, 3 and 5 arrive as 0, 2 and 4, while
    // 6 is dropped.
    for (int sdlButton : {1, 3, 5, 6}) {
        e.button.button = static_cast<Uint8>(sdlButton);
        window.HandleSingleEvent(e);
    }
    EXPECT_THAT(buttons, ElementsAre(0, 2, 4)) << "only the first five buttons";

    e = {};
    e.type = SDL_QUIT;
    EXPECT_TRUE(window.IsRunning());
    window.HandleSingleEvent(e);
    EXPECT_FALSE(window.IsRunning());
    // No renderer GUI: every event says so.
    EXPECT_EQ(log.Count("gfx_sdl: Gui is not a RastraGui; cannot dispatch window event"), 6u);
}

} // namespace
