/*
 * Exercises the on-screen controls by feeding fingers and SDL events in and checking the pad that
 * comes out. Held fingers go through ApplyFingers, single positions through Hit, and short taps
 * through OnEvent, which keeps them in gTaps until a later frame turns them into buttons. The code
 * under test works on globals (gVisible, gState, gTaps), so the fixture resets them before and
 * after each test. Positions are worked out in display pixels and divided by the display size
 * before they are passed on.
 */
#include "port/cvar_keys.h"
#include "port/input/touch_controls.h"

#include "fakes/FakeClock.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/ScopedEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Port::Touch;

constexpr float kW = 1600.0f;
constexpr float kH = 900.0f;

class TouchControls : public ::testing::Test {
protected:
    TouchControls() { Reset(); }
    ~TouchControls() override { Reset(); }

    // A frame with the feature on and these fingers down (positions in display pixels).
    OSContPad Frame(const std::vector<Finger>& fingers, OSContPad pad = {}) {
        // Setting the flag directly bypasses the environment switch, which has tests of its own.
        gVisible = true;
        std::vector<Finger> normalised;
        for (const Finger& finger : fingers) {
            // ApplyFingers takes fractions of the display, as SDL reports them: 400 px across
            // becomes 400 / 1600 = 0.25.
            normalised.push_back({finger.id, finger.x / kW, finger.y / kH});
        }
        ApplyFingers(&pad, kW, kH, normalised, Clock::now());
        return pad;
    }
    static Point At(const char* label) {
        for (const Control& control : kControls) {
            if (std::string(control.label) == label) {
                return Centre(control, kW, kH);
            }
        }
        // An unknown label gives the top-left corner, not a failure, so labels must match
        // kControls exactly.
        return {0, 0};
    }
    static float Radius(const char* label) {
        for (const Control& control : kControls) {
            if (std::string(control.label) == label) {
                // Sizes are fractions of the display height, so a control stays round whatever the
                // width.
                return control.r * kH;
            }
        }
        return 0;
    }
    // x and y are fractions from 0 to 1, not pixels.
    static SDL_Event FingerDown(float x, float y) {
        SDL_Event event{};
        event.type = SDL_FINGERDOWN;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }

    // Starts at 100 s in nanoseconds. As a member it exists before the constructor's Reset and
    // outlives the destructor's.
    Fakes::FakeClock mClock{Fakes::FakeClock::Mode::Manual, 100'000'000'000};
};

struct TouchSwitchCase {
    const char* Name;
    // No value means that the variable is not set at all, which differs from an empty string.
    std::optional<std::string> Value;
};

class TouchSwitch : public TouchControls, public ::testing::WithParamInterface<TouchSwitchCase> {};

TEST_P(TouchSwitch, OffLeavesThePadAlone) {
    Fakes::ScopedEnv env("PORT_TOUCH_CONTROLS", GetParam().Value);
    OSContPad pad{};
    pad.button = 0x8000;
    pad.stick_x = 12;
    Port_TouchControlsApply(&pad, nullptr);
    EXPECT_EQ(pad.button, 0x8000);
    EXPECT_EQ(pad.stick_x, 12);
    EXPECT_FALSE(gVisible.load());
    SDL_Event tap = FingerDown(0.5f, 0.5f);
    // 1 is what an SDL event filter returns to let an event through, so the tap still reaches the
    // rest of the program.
    EXPECT_EQ(OnEvent(nullptr, &tap), 1);
    std::lock_guard lock(gTapLock);
    EXPECT_TRUE(gTaps.empty()) << "no taps are kept while the controls are off";
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchSwitch,
                         ::testing::Values(TouchSwitchCase{"Unset", std::nullopt}, TouchSwitchCase{"Zero", "0"},
                                           TouchSwitchCase{"Negative", "-2"}, TouchSwitchCase{"Text", "yes"}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(TouchControls, PositiveSwitchTurnsThemOn) {
    Fakes::ScopedEnv env("PORT_TOUCH_CONTROLS", std::string("1"));
    OSContPad pad{};
    Port_TouchControlsApply(&pad, nullptr);
    EXPECT_TRUE(gVisible.load());
}

TEST_F(TouchControls, FingerSlidingFarAwayKeepsFullDeflectionInItsDirection) {
    const Point stick = StickCentre(kH);
    // The first touch must land near the centre to claim the stick; from then on finger 7 owns it,
    // however far it slides.
    Frame({{7, stick.x + 10, stick.y}});
    OSContPad pad = Frame({{7, stick.x + 800, stick.y}});
    EXPECT_EQ(pad.stick_x, 80);
    EXPECT_EQ(pad.stick_y, 0);
    // The finger is about 707 px away, far beyond the stick's radius, so only its direction
    // counts: 80 * 0.7071 = 56.6, rounded to 57.
    pad = Frame({{7, stick.x + 500, stick.y - 500}});
    EXPECT_EQ(pad.stick_x, 57);
    EXPECT_EQ(pad.stick_y, 57) << "up on the screen is up on the stick";
    EXPECT_TRUE(gState.stickHeld);
}

TEST_F(TouchControls, FingerStartingFarFromTheStickDoesNotTakeIt) {
    const Point stick = StickCentre(kH);
    OSContPad real{};
    real.stick_x = -20;
    real.stick_y = 33;
    // One and a half radii from the centre is too far to claim the stick, so the values already in
    // the pad must pass through.
    const OSContPad pad = Frame({{1, stick.x + 1.5f * kStickR * kH, stick.y}}, real);
    EXPECT_EQ(pad.stick_x, -20) << "the real controllers' stick stays";
    EXPECT_EQ(pad.stick_y, 33);
    EXPECT_FALSE(gState.stickHeld);
}

TEST_F(TouchControls, SecondFingerOnTheStickPressesWhatLiesUnderIt) {
    const Point stick = StickCentre(kH);
    Frame({{1, stick.x, stick.y - 50}});
    const Point a = At("A");
    // The newcomer is listed first and lies nearer the centre, so neither order nor distance may
    // decide who holds the stick. Finger 1's height gives 80 * 50 / 117 = 34.2, hence 34.
    const OSContPad pad = Frame({{2, stick.x + 20, stick.y}, {1, stick.x, stick.y - 50}, {3, a.x, a.y}});
    EXPECT_EQ(gState.stickFinger, 1) << "the finger that held the stick keeps it";
    EXPECT_EQ(pad.stick_y, 34) << "50 px up of a 117 px stick";
    EXPECT_EQ(pad.button, 0x8000);
}

TEST_F(TouchControls, DiagonalOnTheClusterPressesTwoDirections) {
    const Point c = At("C");
    const float rr = Radius("C");
    // 0.8 radii from the middle at 45 degrees, or about 0.57 radii along each axis, which is
    // enough for both directions to count.
    const float d = 0.8f * rr / std::sqrt(2.0f);
    EXPECT_EQ(Frame({{1, c.x + d, c.y - d}}).button, 0x0008 | 0x0001);
    const Point dpad = At("D");
    const float dr = Radius("D");
    EXPECT_EQ(Frame({{1, dpad.x, dpad.y + 0.9f * dr}}).button, 0x0400);
    EXPECT_EQ(Frame({{1, c.x + 0.2f * rr, c.y}}).button, 0) << "the cluster's middle presses nothing";
    EXPECT_EQ(Frame({{1, c.x + 1.3f * rr, c.y}}).button, 0);
}

TEST_F(TouchControls, ButtonsAndPillsHaveTheirOwnReach) {
    // Hit is given just a point, so the display size has to be in gState beforehand; no frame has
    // run here to put it there.
    gState.width = kW;
    gState.height = kH;
    const Point a = At("A");
    EXPECT_EQ(Hit(a), 0x8000);
    // A round button reaches a little past its drawn edge: 1.2 radii still hits and 1.3 misses.
    EXPECT_EQ(Hit({a.x + 1.2f * Radius("A"), a.y}), 0x8000);
    EXPECT_EQ(Hit({a.x + 1.3f * Radius("A"), a.y}), 0);
    const Point start = At("START");
    EXPECT_FLOAT_EQ(start.x, 0.5f * kW) << "START is placed by the width";
    // A pill reaches further sideways than a round button: 1.8 radii across hits even when 1.2
    // down, while 2.0 misses.
    EXPECT_EQ(Hit({start.x + 1.8f * Radius("START"), start.y + 1.2f * Radius("START")}), 0x1000);
    EXPECT_EQ(Hit({start.x + 2.0f * Radius("START"), start.y}), 0);
    const Point r = At("R");
    EXPECT_FLOAT_EQ(r.x, kW - 0.12f * kH) << "negative x counts from the right edge";
    EXPECT_EQ(Hit(r), 0x0010);
}

TEST_F(TouchControls, ShortTapPressesItsButtonFor70Milliseconds) {
    // Taps are dropped while the controls are off, so this must come before the event.
    gVisible = true;
    const Point b = At("B");
    SDL_Event tap = FingerDown(b.x / kW, b.y / kH);
    EXPECT_EQ(OnEvent(nullptr, &tap), 1);
    // No finger is down in this frame, so the button can come from the stored tap alone.
    EXPECT_EQ(Frame({}).button, 0x4000);
    // Exactly 70 ms after the tap the button is still pressed; one more millisecond ends it and
    // removes the tap from gTaps.
    mClock.Advance(70'000'000);
    EXPECT_EQ(Frame({}).button, 0x4000);
    mClock.Advance(1'000'000);
    EXPECT_EQ(Frame({}).button, 0);
    std::lock_guard lock(gTapLock);
    EXPECT_TRUE(gTaps.empty());
}

TEST_F(TouchControls, TouchedButtonsAddToTheRealOnes) {
    OSContPad real{};
    real.button = 0x0001;
    const Point z = At("Z");
    // The touched 0x2000 is ORed into the 0x0001 already held.
    EXPECT_EQ(Frame({{4, z.x, z.y}}, real).button, 0x2001);
}

TEST_F(TouchControls, VisibilityIsSafeToReadFromTheEventThread) {
    Fakes::ScopedEnv env("PORT_TOUCH_CONTROLS", std::string("1"));
    std::atomic<bool> stop{false};
    // Events arrive here while the main thread applies 200 frames, so both touch gVisible at once.
    // A data race would show under a thread sanitizer rather than in the final check.
    std::thread events([&] {
        SDL_Event tap = FingerDown(0.9f, 0.9f);
        while (!stop.load()) {
            OnEvent(nullptr, &tap);
        }
    });
    for (int frame = 0; frame < 200; ++frame) {
        OSContPad pad{};
        Port_TouchControlsApply(&pad, nullptr);
    }
    // Must be set before the join, or the loop would not end.
    stop = true;
    events.join();
    EXPECT_TRUE(gVisible.load());
}

TEST_F(TouchControls, WindowDrawsOnlyWhileOn) {
    Fakes::ImGuiHeadless imgui;
    TouchControlsWindow window(Port::kCVarTouchControlsOpen.Name, "Touch controls");
    const auto foregroundVertices = [&] {
        int count = 0;
        imgui.Frame([&] {
            window.Draw();
            // Counted inside the frame, because ImGui clears this draw list when the next one
            // begins.
            count = ImGui::GetForegroundDrawList(ImGui::GetMainViewport())->VtxBuffer.Size;
        });
        return count;
    };
    EXPECT_EQ(foregroundVertices(), 0);
    gVisible = true;
    // No finger frame has run to set the display size, so the window needs it from here.
    gState.width = 640;
    gState.height = 480;
    EXPECT_GT(foregroundVertices(), 0);
}

} // namespace
