#include "lumo/composition/ProcessState.h"
#include "lumo/core/Context.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/gui/Gui.h"

#include "fakes/FakeWindow.h"
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the timer restarts, which happen exactly when the mouse has moved since the last tick.
class CountingMouseStateManager : public Lumo::MouseStateManager {
public:
    int Restarts = 0;
    void ResetCursorVisibilityTimer() override {
        ++Restarts;
        Lumo::MouseStateManager::ResetCursorVisibilityTimer();
    }
};

TEST(LumoProcessState, ResetForgetsTheMousePositionTheManagersShare) {
    auto manager = std::make_shared<CountingMouseStateManager>();
    auto window = std::make_shared<Fakes::FakeWindow>(std::shared_ptr<Lumo::Gui>(std::make_shared<Lumo::Gui>()),
                                                      manager, std::shared_ptr<Lumo::Config>());
    manager->SetWindow(window);
    Lumo::ResetProcessState();
    window->MousePos = {9, 9};
    manager->CursorVisibilityTimeoutTick();
    ASSERT_EQ(manager->Restarts, 1);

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
    EXPECT_EQ(log.Count("for logs, config and saves"), 2u);
}

} // namespace
