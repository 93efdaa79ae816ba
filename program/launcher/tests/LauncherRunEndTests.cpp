#include "program/launcher/launcher_run.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/RastraWindowSetup.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/VirtualGamepad.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/file_browser.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/launcher_window.h"
#include "program/save_editor/save_editor_testing.h"
#include "save_model/tarvel_save.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Port::Launcher;

// A run that showed the window ends with the save editor open on an edit it has not saved and a file dialog still
// waiting: the editor is closed without writing, the dialog answers nobody, and the choices are stored.
TEST(LauncherRunEnd, ClosesTheEditorWithoutWritingItsEdits) {
    const Fakes::ScopedEnv aspect("PORT_ASPECT", std::nullopt);
    Fakes::TemporaryFolder folder;
    const auto config = std::make_shared<Lumo::Config>(folder.File("quenlow.cfg.json"), nullptr);
    CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(config));
    const std::vector<uint8_t> bytes = tarvel_save::NewSaveBytes();
    const std::string saved(bytes.begin(), bytes.end());
    State state;
    state.rom = folder.File("roms/tarvel.qzb");
    state.save = folder.File("saves/tarvel.sra");
    Fakes::TemporaryFolder::Write(state.save, saved);
    OpenSaveEditor(state, -1);
    ASSERT_TRUE(gSaveEditor.IsOpen()) << gLauncherRun.editorStatus;
    Port::SaveEditorTesting::EditConsoleSave(gSaveEditor, [](nlohmann::json& cur) { cur["options"]["progress"] = 3; });
    ASSERT_TRUE(gSaveEditor.HasUnsavedChanges());
    Pick(PickTarget::Rom, state.rom, kRomFilter, "", false);
    ASSERT_TRUE(Picks().Pending());
    ASSERT_TRUE(Lumo::StateRecords::IsStale("launcher file pick"));
    ASSERT_TRUE(Lumo::StateRecords::IsStale("launcher file browser"));
    ASSERT_TRUE(Lumo::StateRecords::IsStale("launcher save editor"));

    EndShownRun(state, folder.Path(), nullptr);
    EXPECT_FALSE(gSaveEditor.IsOpen()) << "not open when a launcher runs again";
    EXPECT_FALSE(gSaveEditor.HasUnsavedChanges());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(state.save), saved) << "unsaved edits are not written";
    EXPECT_FALSE(Picks().Pending());
    EXPECT_FALSE(Browser().IsOpen());
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher file pick"));
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher file browser"));
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher save editor"));
    EXPECT_STREQ(CVarGetString("gLauncher.Rom", ""), "roms/tarvel.qzb");
    CVarSetConsoleVariable(nullptr);
}

// The same end reached the way a run reaches it: a launcher shown in the renderer window, its run ended at once by
// the caller's restart flag, closes the editor without writing it and lets go of the navigation's pads.
TEST(LauncherRunEnd, AShownRunClosesTheEditorAndThePadsAtItsEnd) {
    Fakes::SdlGamepadSubsystem sdl;
    Fakes::RastraWindowSetup setup;
    // Whatever the run left goes when the test ends, so that a run that failed to end properly fails this test
    // alone: the fonts and the atlas cache lived in the run's GUI, and the run's controller set-up took the
    // subsystem once more.
    struct Leftovers {
        ~Leftovers() {
            gSaveEditor.Close();
            CloseNavPads();
            gLauncherRun = {};
            ForgetFonts();
            Lumo::FontAtlasCache::Reset();
            CVarSetConsoleVariable(nullptr);
            if (ran) {
                SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
            }
        }
        bool ran = false;
    } leftovers;
    setup.Start();
    setup.Window->GetGui()->Init(nlohmann::json::object());
    CVarSetConsoleVariable(setup.Cvars);
    const Fakes::ScopedEnv noAutoPlay("PORT_FORCE_LAUNCHER", "1");
    const std::vector<uint8_t> bytes = tarvel_save::NewSaveBytes();
    const std::string saved(bytes.begin(), bytes.end());
    State state;
    state.save = setup.Temp.File("saves/tarvel.sra");
    Fakes::TemporaryFolder::Write(state.save, saved);
    CVarSetString("gLauncher.Save", "saves/tarvel.sra");
    OpenSaveEditor(state, -1);
    ASSERT_TRUE(gSaveEditor.IsOpen()) << gLauncherRun.editorStatus;
    Port::SaveEditorTesting::EditConsoleSave(gSaveEditor, [](nlohmann::json& cur) { cur["options"]["progress"] = 3; });
    ASSERT_TRUE(gSaveEditor.HasUnsavedChanges());
    const size_t before = NavPadsOpen();
    const Fakes::VirtualGamepad pad;
    ReadNavInput();
    ASSERT_EQ(NavPadsOpen(), before + 1);

    bool restart = true;
    leftovers.ran = true;
    EXPECT_EQ(Port::RunLauncher(setup.Window, restart), "");
    EXPECT_FALSE(gSaveEditor.IsOpen()) << "not open when a launcher runs again";
    EXPECT_EQ(Fakes::TemporaryFolder::Read(state.save), saved) << "unsaved edits are not written";
    EXPECT_EQ(NavPadsOpen(), 0u);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(pad.InstanceId), nullptr);
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher run"));
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher save editor"));
}

// What a shown run leaves (a failed open's status, the note of kept edits, the chosen fonts, an open pad) is gone when
// the run ends: a launcher shown again in the same process does not say it again or read a pad it no longer holds.
TEST(LauncherRunEnd, ASecondRunStartsWithNothingTheFirstLeft) {
    Fakes::SdlGamepadSubsystem sdl;
    Fakes::ImGuiHeadless gui;
    Fakes::TemporaryFolder folder;
    const auto config = std::make_shared<Lumo::Config>(folder.File("quenlow.cfg.json"), nullptr);
    CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(config));
    const size_t before = NavPadsOpen();
    const Fakes::VirtualGamepad pad;
    ReadNavInput();
    ASSERT_EQ(NavPadsOpen(), before + 1);
    ASSERT_NE(SDL_GameControllerFromInstanceID(pad.InstanceId), nullptr);
    State state;
    state.save = folder.File("saves/none.sra");
    OpenSaveEditor(state, -1);
    ASSERT_EQ(gLauncherRun.editorStatus, "No save yet: start the game once");
    Fakes::TemporaryFolder::Write(folder.File(kKeptEditsNoteName), "/elsewhere/older.sra.unsaved-1\n");
    ASSERT_TRUE(TakeKeptEditsNote(folder.Path()));
    gLauncherRun.fonts.body = ImGui::GetFont();
    ASSERT_TRUE(Lumo::StateRecords::IsStale("launcher run"));
    ASSERT_THAT(Lumo::StateRecords::Names(), ::testing::Contains("launcher save editor"));

    EndShownRun(state, folder.Path(), nullptr);
    EXPECT_EQ(gLauncherRun.editorStatus, "");
    EXPECT_EQ(gLauncherRun.keptEditsNotice, "");
    EXPECT_EQ(gLauncherRun.fonts.body, nullptr);
    EXPECT_EQ(NavPadsOpen(), 0u);
    EXPECT_EQ(SDL_GameControllerFromInstanceID(pad.InstanceId), nullptr) << "closed with the run, not left open";
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher run"));
    EXPECT_FALSE(Lumo::StateRecords::IsStale("launcher save editor"));
    CVarSetConsoleVariable(nullptr);
}

} // namespace
