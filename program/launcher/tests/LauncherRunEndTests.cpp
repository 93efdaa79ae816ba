#include "program/launcher/launcher_run.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/file_browser.h"
#include "program/save_editor/save_editor_testing.h"
#include "save_model/tarvel_save.h"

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
    ASSERT_TRUE(gSaveEditor.IsOpen()) << gEditorStatus;
    Port::SaveEditorTesting::EditConsoleSave(gSaveEditor, [](nlohmann::json& cur) { cur["options"]["progress"] = 3; });
    ASSERT_TRUE(gSaveEditor.HasUnsavedChanges());
    Pick(PickTarget::Rom, state.rom, kRomFilter, "", false);
    ASSERT_TRUE(Picks().Pending());

    EndShownRun(state, folder.Path(), nullptr);
    EXPECT_FALSE(gSaveEditor.IsOpen()) << "not open when a launcher runs again";
    EXPECT_FALSE(gSaveEditor.HasUnsavedChanges());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(state.save), saved) << "unsaved edits are not written";
    EXPECT_FALSE(Picks().Pending());
    EXPECT_FALSE(Browser().IsOpen());
    EXPECT_STREQ(CVarGetString("gLauncher.Rom", ""), "roms/tarvel.qzb");
    CVarSetConsoleVariable(nullptr);
}

} // namespace
