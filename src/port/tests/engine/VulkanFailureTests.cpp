/*
 * Checks what a failed Vulkan renderer leaves behind: OpenGL stored for the next launch, a message
 * for the user and exit status 1. SetVulkanFailureSettings keeps the configuration and variables
 * in process-wide state, where ExitAfterVulkanFailure finds them without being passed any; a
 * teardown with null pointers has to release them again.
 */
#include "lumo/window/WindowConfigKeys.h"
#include "port/cvar_keys.h"
#include "port/engine/vulkan_failure.h"

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/StateRecords.h"

#include "fakes/DeathTestFolder.h"
#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(VulkanFailure, OpenGLIsStoredForTheNextLaunch) {
    Fakes::TemporaryFolder temp("quenlow-vkfail");
    const std::string path = (temp.Path() / "quenlow.cfg.json").string();
    {
        // The block drops the first configuration and its variables before the file is opened
        // again, so the values checked below come from disk and not from memory.
        auto config = std::make_shared<Lumo::Config>(path, nullptr);
        config->Set(Lumo::kConfigWindowBackendId, 4);
        config->Set(Lumo::kConfigWindowBackendName, "Vulkan");
        auto cvars = std::make_shared<Lumo::ConsoleVariable>(config);
        // The renderer is stored in two places, the window backend's id and name and the
        // launcher's own variable. All of them must move from 4 to 2, or the launcher and the
        // window would disagree.
        cvars->Set(Port::kCVarLauncherRenderer, 4);
        EXPECT_TRUE(Port::SelectOpenGLForNextLaunch(config.get(), cvars.get()));
    }
    auto reread = std::make_shared<Lumo::Config>(path, nullptr);
    EXPECT_EQ(reread->Get(Lumo::kConfigWindowBackendId, 0), 2);
    EXPECT_EQ(reread->Get(Lumo::kConfigWindowBackendName), "OpenGL");
    Lumo::ConsoleVariable cvars(reread);
    EXPECT_EQ(cvars.Get(Port::kCVarLauncherRenderer, 0), 2);
    EXPECT_FALSE(Port::SelectOpenGLForNextLaunch(nullptr, nullptr)) << "nothing to store it in";
}

// The runtime's teardown hands the settings back: nothing of the run's configuration is kept, as at program start.
TEST(VulkanFailure, TheTeardownLeavesTheSettingsFresh) {
    Fakes::TemporaryFolder temp("quenlow-vkfail");
    auto config = std::make_shared<Lumo::Config>((temp.Path() / "quenlow.cfg.json").string(), nullptr);
    Port::SetVulkanFailureSettings(config, std::make_shared<Lumo::ConsoleVariable>(config));
    // Makes sure the record is listed while settings are held; without this the check after the
    // teardown could pass for nothing.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("Vulkan failure settings"));
    Port::SetVulkanFailureSettings(nullptr, nullptr);
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("Vulkan failure settings")));
    // The variables share the configuration too, so a count of 1 shows that both the direct
    // reference and the one through them are gone.
    EXPECT_EQ(config.use_count(), 1);
}

TEST(VulkanFailure, TheMessageSaysWhatHappenedAndWhatComesNext) {
    // The flag tells whether OpenGL could be stored. It changes only the last paragraph: restart,
    // or choose a renderer by hand first.
    EXPECT_EQ(Port::VulkanFailureMessage("vkQueueSubmit failed: the graphics driver stopped responding "
                                         "(VK_ERROR_DEVICE_LOST).",
                                         true),
              "The Vulkan renderer stopped working.\n\nvkQueueSubmit failed: the graphics driver stopped responding "
              "(VK_ERROR_DEVICE_LOST).\n\nOpenGL has been selected for the next launch. Please restart the game.");
    EXPECT_EQ(Port::VulkanFailureMessage("x", false), "The Vulkan renderer stopped working.\n\nx\n\nPlease select "
                                                      "OpenGL or DirectX 11 in quenlow.cfg.json before restarting.");
}

TEST(VulkanFailureDeathTest, EndsWithStatusOneAndTellsTheUser) {
    // The threadsafe style runs the test binary again for the child, so the lines before
    // EXPECT_EXIT are executed in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fakes::DeathTestFolder temp("quenlow-vkfail");
    Fakes::ScopedEnv noBox("PORT_NO_MESSAGEBOX", "1");
    const std::string path = (temp.Path() / "quenlow.cfg.json").string();
    // The settings are handed over inside the statement because the child's process-wide state is
    // what the exit reads. The expected "OpenGL has been selected" shows that they were found and
    // stored.
    EXPECT_EXIT(
        {
            auto config = std::make_shared<Lumo::Config>(path, nullptr);
            Port::SetVulkanFailureSettings(config, std::make_shared<Lumo::ConsoleVariable>(config));
            Port::ExitAfterVulkanFailure("The Vulkan swapchain could not be made.");
        },
        ::testing::ExitedWithCode(1),
        "The Vulkan renderer stopped working\\.\n\nThe Vulkan swapchain could not be made\\.\n\nOpenGL has been "
        "selected");
}

} // namespace
