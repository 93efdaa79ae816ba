/*
 * Checks that Lumo::ResetProcessState puts process-wide records back to their state at program
 * start, among them the shared mouse position, the logged choice of app directory, the main game
 * window and the font atlas cache. Each test makes records change, resets, and looks for the signs
 * of a fresh start. The records outlive the objects that write them, so the first two tests also
 * reset before they begin.
 */
#include "lumo/composition/ProcessState.h"
#include "lumo/core/Context.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo/window/gui/Gui.h"

#include "fakes/FakeWindow.h"
#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the timer restarts, which happen exactly when the mouse has moved since the last tick.
class CountingMouseStateManager : public Lumo::MouseStateManager {
public:
    int Restarts = 0;
    void ResetCursorVisibilityTimer() override {
        ++Restarts;
        // The base call keeps the real timer behaviour while restarts are counted.
        Lumo::MouseStateManager::ResetCursorVisibilityTimer();
    }
};

TEST(LumoProcessState, ResetForgetsTheMousePositionTheManagersShare) {
    auto manager = std::make_shared<CountingMouseStateManager>();
    auto window = std::make_shared<Fakes::FakeWindow>(std::shared_ptr<Lumo::Gui>(std::make_shared<Lumo::Gui>()),
                                                      manager, std::shared_ptr<Lumo::Config>());
    manager->SetWindow(window);
    // Drops a position left by an earlier test, which could equal {9, 9} and hide the move.
    Lumo::ResetProcessState();
    window->MousePos = {9, 9};
    manager->CursorVisibilityTimeoutTick();
    ASSERT_EQ(manager->Restarts, 1);

    // The mouse stays at {9, 9}, so only forgetting that position makes the next tick count as a
    // move.
    Lumo::ResetProcessState();
    manager->CursorVisibilityTimeoutTick();
    EXPECT_EQ(manager->Restarts, 2);
    Lumo::ResetProcessState();
}

TEST(LumoProcessState, ResetLetsTheAppDirectoryChoiceBeLoggedAgain) {
    Fakes::TemporaryFolder folder;
    Fakes::ScopedEnv lumoHome("LUMO_HOME", folder.Path().string());
    Fakes::LogCapture log;
    Lumo::ResetProcessState();
    Lumo::Context::GetAppDirectoryPath();
    Lumo::Context::GetAppDirectoryPath();
    Lumo::ResetProcessState();
    Lumo::Context::GetAppDirectoryPath();
    // The first call logs, the second stays quiet and the one after the reset logs again: two
    // lines from three calls.
    EXPECT_EQ(log.Count("for logs, config and saves"), 2u);
}

// A run that moved the mouse, found the game window and built fonts through the atlas cache leaves every record of
// the framework as at program start once the framework's reset has run.
TEST(LumoProcessState, EveryRecordIsFreshAfterTheReset) {
    {
        Fakes::GuiHostSetup<Fakes::HeadlessGui> setup;
        setup.Start();
        setup.Gui->Frame();
        ASSERT_NE(setup.Gui->GetMainGameWindowID(), 0u);
        Lumo::FontAtlasCache::Use(nullptr, setup.Temp.File("font-atlas.bin"));

        auto manager = std::make_shared<Lumo::MouseStateManager>();
        auto window = std::make_shared<Fakes::FakeWindow>(std::shared_ptr<Lumo::Gui>(std::make_shared<Lumo::Gui>()),
                                                          manager, std::shared_ptr<Lumo::Config>());
        manager->SetWindow(window);
        window->MousePos = {9, 9};
        manager->CursorVisibilityTimeoutTick();
        // Without this the final check could pass on records that were never touched. IsSupersetOf
        // permits further stale ones.
        ASSERT_THAT(Lumo::StateRecords::Stale(),
                    ::testing::IsSupersetOf({"framework's process state, mouse position",
                                             "framework's process state, main game window",
                                             "framework's process state, font atlas cache"}));
    }
    // Runs after the block, when the window, manager and setup are gone and cannot write to the
    // records again.
    Lumo::ResetProcessState();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::IsEmpty());
}

} // namespace
