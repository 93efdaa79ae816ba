#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using HostSetup = Fakes::GuiHostSetup<Fakes::HeadlessGui>;

ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// ImGui opened its settings file by name to load and to save it: a FIFO there held the main loop for good (the
// first SIGTERM did not end it either).
TEST(GuiSettingsFile, AFifoInItsPlaceIsNeitherReadNorWrittenAndTheRunGoesOn) {
    HostSetup setup;
    const std::string ini = setup.Temp.File("imgui.ini");
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("a FIFO as the GUI settings file", std::chrono::seconds(30));
    Fakes::LogCapture log;
    setup.Start();
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
    for (int frame = 0; frame < 3; frame++) {
        setup.Gui->Frame();
    }
    ImGui::MarkIniSettingsDirty();
    setup.Gui->ShutDownImGui(setup.Window.get());
    EXPECT_TRUE(log.Contains("The GUI settings file " + ini + " is a FIFO, not a regular file")) << log.Text();
    struct stat info {};
    ASSERT_EQ(::stat(ini.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// ImGui truncated the file in place and wrote it again: a run killed in between lost every window's place.
TEST(GuiSettingsFile, IsReadWithinItsLimitAndReplacedWholeWhenSaved) {
    HostSetup setup;
    const std::string ini = setup.Temp.File("imgui.ini");
    Fakes::TemporaryFolder::Write(ini, "[Window][Probe]\nPos=123,45\nSize=200,100\nCollapsed=0\n\n");
    const ino_t before = InodeOf(ini);
    setup.Start();
    const ImGuiWindowSettings* probe = ImGui::FindWindowSettings(ImHashStr("Probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Pos.x, 123);

    // ImGui's delay after a change runs out in the coming frames: the save is made here, not by ImGui.
    ImGui::MarkIniSettingsDirty();
    for (int frame = 0; frame < 400; frame++) {
        setup.Gui->Frame();
    }
    EXPECT_NE(InodeOf(ini), before) << "replaced through a temporary file, not rewritten in place";
    EXPECT_NE(Fakes::TemporaryFolder::Read(ini).find("[Window][Probe]\nPos=123,45"), std::string::npos);

    const ino_t saved = InodeOf(ini);
    ImGui::MarkIniSettingsDirty();
    setup.Gui->ShutDownImGui(setup.Window.get());
    EXPECT_NE(InodeOf(ini), saved) << "saved once more at shutdown, the same way";
    EXPECT_NE(Fakes::TemporaryFolder::Read(ini).find("[Window][Probe]"), std::string::npos);
}

// A link in the settings file's place had the file it named replaced with the window places. The file is the
// program's own: a link there (dangling or not) is neither read nor written through, with one warning.
TEST(GuiSettingsFile, ALinkInItsPlaceLeavesTheFileItNamesAlone) {
    for (const bool dangling : {false, true}) {
        HostSetup setup;
        Fakes::TemporaryFolder elsewhere("quenlow-victim");
        const std::string ini = setup.Temp.File("imgui.ini");
        const std::string victim = elsewhere.File("mine.ini");
        const std::string text = "[Window][Mine]\nPos=12,34\nSize=200,100\nCollapsed=0\n\n";
        if (!dangling) {
            Fakes::TemporaryFolder::Write(victim, text);
        }
        std::filesystem::create_symlink(victim, ini);
        Fakes::LogCapture log;
        setup.Start();
        EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
        EXPECT_EQ(ImGui::FindWindowSettings(ImHashStr("Mine")), nullptr) << "not read through the link";
        ImGui::MarkIniSettingsDirty();
        for (int frame = 0; frame < 400; frame++) {
            setup.Gui->Frame();
        }
        setup.Gui->ShutDownImGui(setup.Window.get());
        EXPECT_EQ(log.Count("The GUI settings file " + ini + " is a symbolic link, which is not written through"), 1u)
            << log.Text();
        EXPECT_EQ(std::filesystem::exists(victim), !dangling);
        EXPECT_EQ(Fakes::TemporaryFolder::Read(victim), dangling ? "" : text);
        EXPECT_TRUE(std::filesystem::is_symlink(ini));
    }
}

} // namespace
