/*
 * Tests for hiding an idle mouse cursor and for capturing the mouse. A counter goes down on each
 * tick without movement, the cursor is hidden once it has run out, and movement shows the cursor
 * and restarts the count. Movement is judged against a previous position that all managers share,
 * so the fixture resets it before each test. A fake window records the cursor and capture calls,
 * and a derived manager exposes the counter and counts its resets.
 */
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/GuiWindow.h"

#include "fakes/FakeWindow.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <memory>

namespace {
using Fakes::FakeWindow;

// What an unsigned counter holds after stepping down from 0. The tests use it to recognise a
// time-out that has already fired.
constexpr uint32_t kParked = std::numeric_limits<uint32_t>::max();

// Exposes the running counter.
class InspectableMouseStateManager : public Lumo::MouseStateManager {
public:
    uint32_t Counter() const { return mCursorVisibleTicksCounter; }
    int Resets = 0;

    // Counts the call and then forwards it; without the base call the counter would not restart
    // and the tests would check something else.
    void ResetCursorVisibilityTimer() override {
        ++Resets;
        Lumo::MouseStateManager::ResetCursorVisibilityTimer();
    }
};

class MouseStateManagerTest : public ::testing::Test {
protected:
    MouseStateManagerTest() {
        mWindow->SetMouseCaptureScancode(Lumo::VESSA_KB_F2);
        mManager->SetWindow(mWindow);
        // The previous position is shared by every manager: start each test from the program-start one, then move.
        Lumo::MousePosition::Reset();
        mWindow->MousePos = {5, 5};
        // The mouse has gone from the reset position to (5, 5), so this frame counts as movement
        // and records (5, 5) as the previous position. It also causes a reset, which is why both
        // call counts are zeroed after it and not before.
        mManager->StartFrame();
        mManager->Resets = 0;
        mWindow->CursorVisibilityCalls = 0;
    }

    // The position stays untouched here, so ticks count as still if the last recorded position
    // equals the window's current one.
    void StillTicks(int count) {
        for (int i = 0; i < count; i++) {
            mManager->CursorVisibilityTimeoutTick();
        }
    }

    // Declared before the window because the window's initialiser takes the manager.
    std::shared_ptr<InspectableMouseStateManager> mManager = std::make_shared<InspectableMouseStateManager>();
    std::shared_ptr<FakeWindow> mWindow = std::make_shared<FakeWindow>(
        std::shared_ptr<Lumo::Gui>(std::make_shared<Lumo::Gui>()), mManager, std::shared_ptr<Lumo::Config>());
};

TEST_F(MouseStateManagerTest, EveryManagerComparesWithTheSamePreviousPosition) {
    // The fixture's manager saw the mouse reach (5, 5); another one that first looks finds it has not moved since.
    auto other = std::make_shared<InspectableMouseStateManager>();
    other->SetWindow(mWindow);
    other->CursorVisibilityTimeoutTick();
    EXPECT_EQ(other->Resets, 0);
    // One still tick from the starting 180. If each manager had its own previous position, the
    // first look would count as movement and cause a reset.
    EXPECT_EQ(other->Counter(), 179u);

    mWindow->MousePos = {6, 5};
    other->CursorVisibilityTimeoutTick();
    EXPECT_EQ(other->Resets, 1);
}

TEST_F(MouseStateManagerTest, AfterAResetAMouseAtTheOriginHasNotMoved) {
    // The reset puts the shared position at the origin, so a mouse at (0, 0) is seen as still and
    // the tick counts down to 179.
    Lumo::MousePosition::Reset();
    mWindow->MousePos = {0, 0};
    StillTicks(1);
    EXPECT_EQ(mManager->Resets, 0);
    EXPECT_EQ(mManager->Counter(), 179u);
}

TEST_F(MouseStateManagerTest, StartsWithTheDocumentedValues) {
    Lumo::MouseStateManager manager;
    EXPECT_FALSE(manager.ShouldAutoCaptureMouse());
    EXPECT_FALSE(manager.ShouldForceCursorVisibility());
    EXPECT_EQ(manager.GetCursorVisibilityTimeTicks(), 180u);
}

// The first 180 ticks take the counter from 180 to 0 with the cursor still shown. The next tick
// finds 0, hides the cursor and wraps the counter to the maximum. Further ticks count down from
// there, so the hide call is not repeated on each of them.
TEST_F(MouseStateManagerTest, HidesTheCursorOnThe181stStillTickAndOnlyOnce) {
    StillTicks(180);
    EXPECT_TRUE(mWindow->CursorVisible);
    EXPECT_EQ(mWindow->CursorVisibilityCalls, 0);
    EXPECT_EQ(mManager->Counter(), 0u);

    StillTicks(1);
    EXPECT_FALSE(mWindow->CursorVisible);
    EXPECT_EQ(mManager->Counter(), kParked);

    StillTicks(5);
    EXPECT_EQ(mWindow->CursorVisibilityCalls, 1);
    EXPECT_EQ(mManager->Counter(), kParked - 5);
}

TEST_F(MouseStateManagerTest, MovementShowsTheCursorAndRestartsTheCount) {
    StillTicks(181);
    ASSERT_FALSE(mWindow->CursorVisible);
    mWindow->MousePos = {6, 5};
    mManager->StartFrame();
    EXPECT_TRUE(mWindow->CursorVisible);
    EXPECT_EQ(mManager->Resets, 1);
    EXPECT_EQ(mManager->Counter(), 180u);

    // A new time-out applies from the next reset only.
    mManager->SetCursorVisibilityTimeTicks(2);
    EXPECT_EQ(mManager->Counter(), 180u);
    mWindow->MousePos = {7, 5};
    mManager->StartFrame();
    StillTicks(3);
    EXPECT_FALSE(mWindow->CursorVisible);
}

// The counter stands still at 180 - 100 = 80 during capture, even though the mouse has moved and
// 500 ticks pass. The cursor's visibility is not touched either.
TEST_F(MouseStateManagerTest, NothingRunsWhileTheMouseIsCaptured) {
    StillTicks(100);
    mWindow->MouseCaptured = true;
    mWindow->MousePos = {50, 50};
    StillTicks(500);
    EXPECT_EQ(mWindow->CursorVisibilityCalls, 0);
    EXPECT_EQ(mManager->Counter(), 80u);

    // The previous position was not updated while captured, so this counts as movement.
    mWindow->MouseCaptured = false;
    mManager->StartFrame();
    EXPECT_EQ(mManager->Resets, 1);
}

// 1000 ticks are well past the 181 that would otherwise hide the cursor.
TEST_F(MouseStateManagerTest, ForcedVisibilityNeverHides) {
    mManager->SetForceCursorVisibility(true);
    StillTicks(1000);
    EXPECT_TRUE(mWindow->CursorVisible);
    EXPECT_EQ(mWindow->CursorVisibilityCalls, 0);
}

TEST_F(MouseStateManagerTest, ToggleFlipsTheWindowsCapture) {
    mManager->ToggleMouseCaptureOverride();
    EXPECT_TRUE(mWindow->MouseCaptured);
    mManager->ToggleMouseCaptureOverride();
    EXPECT_FALSE(mWindow->MouseCaptured);
}

TEST_F(MouseStateManagerTest, UpdateFollowsAutoCaptureWhileNoMenuIsOpen) {
    mManager->UpdateMouseCapture();
    EXPECT_FALSE(mWindow->MouseCaptured);
    mManager->SetAutoCaptureMouse(true);
    mManager->UpdateMouseCapture();
    EXPECT_TRUE(mWindow->MouseCaptured);
    // Capturing leaves the cursor timer alone; the release with an open menu below does restart
    // it.
    EXPECT_EQ(mManager->Resets, 0);
}

// A menu that draws nothing, enough for the Gui to report an open menu.
class MenuWindow : public Lumo::GuiWindow {
public:
    MenuWindow() : Lumo::GuiWindow("", true, "Menu") {}
    void DrawElement() override {}
    void UpdateElement() override {}
};

// An open menu outranks auto-capture, since the user needs the cursor there. The release also
// restarts the visibility timer.
TEST_F(MouseStateManagerTest, UpdateReleasesTheCaptureWhileTheMenuIsOpenEvenWithAutoCapture) {
    mWindow->GetGui()->SetMenu(std::make_shared<MenuWindow>());
    mManager->SetAutoCaptureMouse(true);
    mWindow->MouseCaptured = true;
    mManager->UpdateMouseCapture();
    EXPECT_FALSE(mWindow->MouseCaptured);
    EXPECT_EQ(mManager->Resets, 1);
}

// Without SetWindow each of these calls must return early instead of using the null window, and
// the counter keeps its starting value.
TEST_F(MouseStateManagerTest, AManagerWithoutWindowDoesNothing) {
    InspectableMouseStateManager lonely;
    lonely.StartFrame();
    lonely.ToggleMouseCaptureOverride();
    lonely.UpdateMouseCapture();
    EXPECT_EQ(lonely.Counter(), 180u);
}

} // namespace
