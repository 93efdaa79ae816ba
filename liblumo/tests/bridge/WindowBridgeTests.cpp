/*
 * Exercises the free window functions through which callers reach one registered window. Each test
 * registers its own fake window with WindowSetWindowComponent, changes that fake directly and
 * reads the change back through the getters. The registration is shared by the whole process and
 * outlives a test body, which is why the fixture clears it. The last test swaps the registration
 * on a second thread while the main thread queries it.
 */
#include "liblumo/bridge/windowbridge.h"

#include "lumo/window/Window.h"

#include "fakes/FakeWindow.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {
using Fakes::FakeWindow;

class WindowBridge : public ::testing::Test {
protected:
    // Runs even when a test body stops at a failed assertion, so the next test never starts with
    // this one's window.
    ~WindowBridge() override { WindowSetWindowComponent(nullptr); }

    static std::shared_ptr<FakeWindow> MakeWindow() {
        return std::make_shared<FakeWindow>(std::shared_ptr<Lumo::Config>());
    }
};

TEST_F(WindowBridge, AnswersZeroAndFalseWithoutAWindow) {
    WindowSetWindowComponent(nullptr);
    EXPECT_EQ(WindowGetWindowComponent(), nullptr);
    EXPECT_EQ(WindowGetWidth(), 0u);
    EXPECT_EQ(WindowGetHeight(), 0u);
    EXPECT_EQ(WindowGetAspectRatio(), 0.0f);
    // A frame loop that tests this stops at once.
    EXPECT_FALSE(WindowIsRunning());
    EXPECT_EQ(WindowGetPosX(), 0);
    EXPECT_EQ(WindowGetPosY(), 0);
    EXPECT_FALSE(WindowIsFullscreen());
}

TEST_F(WindowBridge, ForwardsToTheRegisteredWindow) {
    auto window = MakeWindow();
    window->SetCurrentDimensions(true, 1280, 720, -5, 12);
    WindowSetWindowComponent(window);
    EXPECT_EQ(WindowGetWindowComponent(), window);
    EXPECT_EQ(WindowGetWidth(), 1280u);
    EXPECT_EQ(WindowGetHeight(), 720u);
    EXPECT_FLOAT_EQ(WindowGetAspectRatio(), 16.0f / 9.0f);
    EXPECT_TRUE(WindowIsRunning());
    EXPECT_EQ(WindowGetPosX(), -5);
    EXPECT_EQ(WindowGetPosY(), 12);
    EXPECT_TRUE(WindowIsFullscreen());

    window->Close();
    EXPECT_FALSE(WindowIsRunning());
}

TEST_F(WindowBridge, ReplacingAndClearingTheWindow) {
    auto first = MakeWindow();
    auto second = MakeWindow();
    second->Width = 320;
    WindowSetWindowComponent(first);
    WindowSetWindowComponent(second);
    EXPECT_EQ(WindowGetWidth(), 320u);

    // The bridge lets go of a replaced window.
    std::weak_ptr<Lumo::Window> watch = second;
    // Once the local pointer is gone, the bridge holds the last strong reference, so the expiry
    // checked below proves that clearing gave it up.
    second.reset();
    WindowSetWindowComponent(nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(WindowGetWindowComponent(), nullptr);
    EXPECT_EQ(WindowGetWidth(), 0u);
}

TEST_F(WindowBridge, AMinimisedWindowKeepsAFiniteAspectRatio) {
    auto window = MakeWindow();
    WindowSetWindowComponent(window);
    window->SetCurrentDimensions(1000, 500);
    EXPECT_FLOAT_EQ(WindowGetAspectRatio(), 2.0f);
    // Writing the field skips SetCurrentDimensions. Dividing 1000 by 0 would give infinity; the
    // expected answer is still the earlier 1000 / 500 = 2.
    window->Height = 0;
    EXPECT_TRUE(std::isfinite(WindowGetAspectRatio()));
    EXPECT_FLOAT_EQ(WindowGetAspectRatio(), 2.0f);
}

TEST_F(WindowBridge, QueriesWhileTheWindowIsReplacedOnAnotherThread) {
    Fakes::Watchdog watchdog("window bridge");
    auto a = MakeWindow();
    auto b = MakeWindow();
    a->Width = 100;
    b->Width = 200;
    WindowSetWindowComponent(a);
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        // Some window is registered at every moment, so a width of 0 would mean a reader caught
        // the bridge empty between two windows.
        for (int i = 0; i < 2000; i++) {
            WindowSetWindowComponent(i % 2 == 0 ? b : a);
        }
        stop = true;
    });
    int odd = 0;
    while (!stop) {
        const uint32_t width = WindowGetWidth();
        odd += (width == 100 || width == 200) ? 0 : 1;
    }
    // Destroying a thread that is still joinable ends the process, and the lambda uses locals of
    // this test.
    swapper.join();
    EXPECT_EQ(odd, 0);
}

} // namespace
