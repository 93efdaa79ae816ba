/*
 * Follows the launcher's choices from a State into console variables and the configuration file,
 * back into a State, and finally into the environment the game starts with. The path tests pin
 * down the small rules used on the way, such as relative storing and derived save names. The
 * settings tests run Store and Load against a real configuration in a temporary folder. Store and
 * Load work through the global console variables, so these must be installed first and removed
 * before the next test.
 */
#include "program/launcher/launcher_state.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace Port::Launcher;

// A configuration that counts how often its file is written.
class CountingConfig : public Lumo::Config {
public:
    using Lumo::Config::Config;
    // Counts and then really saves. The console variables share this object, so their saves are
    // counted together with those Store asks for itself.
    void Save() override {
        ++saves;
        Lumo::Config::Save();
    }
    int saves = 0;
};

class LauncherSettings : public ::testing::Test {
protected:
    // The console variables get the same configuration object that the tests pass to Store, so
    // both write to one file and one counter.
    void SetUp() override {
        mConfig = std::make_shared<CountingConfig>(mFolder.File("quenlow.cfg.json"), nullptr);
        CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(mConfig));
    }
    void TearDown() override { CVarSetConsoleVariable(nullptr); }

    Fakes::TemporaryFolder mFolder;
    Fakes::ScopedEnv mAspect{"PORT_ASPECT", std::nullopt};
    std::shared_ptr<CountingConfig> mConfig;
    // Need not exist: in these tests it is only joined to paths and cut off them again.
    const std::filesystem::path mApp{"/app"};
    // Offers 2 and 4, stored under the names OpenGL and Vulkan. The leading 2 is what Load falls
    // back to when the stored choice is missing or not offered.
    const RendererChoice mGlVulkan{2, {2, 4}};
};

TEST(LauncherPaths, StoredInsideTheFolderRelativeElseAbsoluteAndNormalised) {
    struct Case {
        const char* absolute;
        const char* stored;
    };
    // Paths are normalised before they are compared with the folder: "/app/../x.sra" begins with
    // the folder's name but ends up outside it, so it stays absolute. "/application" shares only
    // the first letters, so a plain prefix test would be wrong. An empty path stays empty.
    const Case cases[] = {
        {"/app/saves/tarvel.sra", "saves/tarvel.sra"},
        {"/elsewhere/x.sra", "/elsewhere/x.sra"},
        {"/app/../x.sra", "/x.sra"},
        {"/app/a/./b/../c.sra", "a/c.sra"},
        {"/application/x.sra", "/application/x.sra"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Port::StoreLauncherPath(c.absolute, "/app"), c.stored) << c.absolute;
    }
}

TEST(LauncherPaths, ResolvedAgainstTheFolderWhateverTheWorkingFolder) {
    EXPECT_EQ(Port::ResolveLauncherPath("saves/tarvel.sra", "/app"), "/app/saves/tarvel.sra");
    EXPECT_EQ(Port::ResolveLauncherPath("/x/../y/z.sra", "/app"), "/y/z.sra");
    // Joining an empty path would name the folder itself; empty has to go on meaning that nothing
    // is chosen.
    EXPECT_EQ(Port::ResolveLauncherPath("", "/app"), "");
    // A stored path comes back as it went in.
    for (const char* path : {"/app/saves/a.sra", "/other/b.sra"}) {
        // One path of each kind: the first is stored as "saves/a.sra" and joined to the folder
        // again, the second stays absolute both ways.
        EXPECT_EQ(Port::ResolveLauncherPath(Port::StoreLauncherPath(path, "/app"), "/app"), path);
    }
}

TEST(LauncherPaths, FlashSavesMigrateToSramExactCaseOnly) {
    struct Case {
        const char* stored;
        const char* loaded;
    };
    // Only the ending of the file name counts: "/s.fla/tarvel" has it in a folder name and is left
    // alone, as is the upper-case ".FLA".
    const Case cases[] = {
        {"/s/tarvel.flash", "/s/tarvel.sra"}, {"/s/tarvel.fla", "/s/tarvel.sra"}, {"/s/tarvel.FLA", "/s/tarvel.FLA"},
        {"/s/tarvel.sra", "/s/tarvel.sra"},   {"/s.fla/tarvel", "/s.fla/tarvel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MigrateSavePath(c.stored), c.loaded) << c.stored;
    }
}

TEST(LauncherPaths, SlotSaveFollowsTheRomFileNameExtension) {
    struct Case {
        TobikSlot slot;
        const char* save;
    };
    // A save path set by the user wins. Otherwise the ROM's extension is replaced by ".sav", or
    // ".sav" is added where there is none, and a slot without a ROM has no save either.
    const Case cases[] = {
        {{true, "/carts/uzo.bin", ""}, "/carts/uzo.sav"},
        {{true, "/carts/uzo", ""}, "/carts/uzo.sav"},
        // A dot in a folder name is no extension.
        {{true, "/carts.old/uzo", ""}, "/carts.old/uzo.sav"},
        {{true, "/carts/uzo.bin", "/saves/mine.sav"}, "/saves/mine.sav"},
        {{true, "", ""}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TobikSave(c.slot), c.save) << c.slot.rom;
    }
}

TEST(LauncherPaths, KeysCountSlotsFromOne) {
    EXPECT_EQ(Key("Rom"), "gLauncher.Rom");
    // Indices run from 0 to 3 and stored names from 1 to 4. The environment variables of the
    // hand-over differ once more: the first slot has no number there, the second ends in 2.
    EXPECT_EQ(TobikKey(0, "Enabled"), "gLauncher.Tobik1.Enabled");
    EXPECT_EQ(TobikKey(3, "Save"), "gLauncher.Tobik4.Save");
}

TEST(LauncherRenderers, VulkanIsAlwaysOfferedAndTheChoiceWraps) {
    // 4 is added when the window does not list it, and is not doubled when it does.
    EXPECT_EQ(Renderers({2, {2}}), (std::vector<int>{2, 4}));
    EXPECT_EQ(Renderers({2, {2, 4}}), (std::vector<int>{2, 4}));
    EXPECT_EQ(NextRenderer({2, {2, 4}}, 4), 2);
    EXPECT_EQ(NextRenderer({2, {2, 4}}, 2), 4);
    // 3 is not in the list, so the step goes to the first entry instead of failing.
    EXPECT_EQ(NextRenderer({2, {2, 4}}, 3), 2);
    EXPECT_STREQ(RendererName(1, true), "DirectX 11");
    EXPECT_STREQ(RendererName(1, false), "DX11");
    EXPECT_STREQ(RendererName(7, true), "?");
}

TEST_F(LauncherSettings, EveryChoiceSurvivesStoreAndLoad) {
    State state;
    // The ROM lies inside the folder and the save outside it, so both stored forms are covered.
    // Slot 1 leaves its save to be derived; slot 3 is off but must keep its paths.
    state.rom = "/app/roms/tarvel.qzb";
    state.save = "/saves/elsewhere.sra";
    state.tobik[1] = {true, "/app/carts/uzo.gb", ""};
    state.tobik[3] = {false, "/carts/kwev.gb", "/carts/kwev-own.sav"};
    state.autoPlay = true;
    state.debug = true;
    state.smooth = false;
    state.aspect = 1;
    state.renderer = 4;
    Store(state, mApp, mConfig.get());

    EXPECT_STREQ(CVarGetString("gLauncher.Rom", ""), "roms/tarvel.qzb");
    EXPECT_STREQ(CVarGetString("gLauncher.Tobik2.Rom", ""), "carts/uzo.gb");
    // The derived save is never stored.
    EXPECT_STREQ(CVarGetString("gLauncher.Tobik2.Save", "x"), "");

    const State loaded = Load(mApp, mGlVulkan);
    EXPECT_EQ(loaded.rom, state.rom);
    EXPECT_EQ(loaded.save, state.save);
    // Slots 0 and 2 were left untouched and must come back as empty as they were.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loaded.tobik[i].enabled, state.tobik[i].enabled) << i;
        EXPECT_EQ(loaded.tobik[i].rom, state.tobik[i].rom) << i;
        EXPECT_EQ(loaded.tobik[i].save, state.tobik[i].save) << i;
    }
    EXPECT_TRUE(loaded.autoPlay);
    EXPECT_TRUE(loaded.debug);
    EXPECT_FALSE(loaded.smooth);
    EXPECT_EQ(loaded.aspect, 1);
    EXPECT_EQ(loaded.renderer, 4);
}

TEST_F(LauncherSettings, FreshSettingsLoadTheDefaults) {
    const State loaded = Load(mApp, mGlVulkan);
    EXPECT_EQ(loaded.rom, "");
    EXPECT_EQ(loaded.save, "/app/saves/tarvel.sra");
    EXPECT_EQ(loaded.renderer, 2);
    // Smooth motion is off until chosen, as the game reads a missing setting: shown on, it would be stored on by the
    // first change of anything else.
    EXPECT_FALSE(loaded.smooth);
}

TEST_F(LauncherSettings, StoredFlashSaveAndUnofferedRendererLoadAsUsable) {
    CVarSetString("gLauncher.Save", "saves/old.flash");
    CVarSet(Port::kCVarLauncherRenderer, 3);
    const State loaded = Load(mApp, mGlVulkan);
    // The relative path is resolved against the folder and its old ending replaced in the same
    // Load.
    EXPECT_EQ(loaded.save, "/app/saves/old.sra");
    EXPECT_EQ(loaded.renderer, 2);
}

TEST_F(LauncherSettings, ConfigurationIsSavedOnlyWhenTheRendererChanges) {
    State state = Load(mApp, mGlVulkan);
    Store(state, mApp, mConfig.get());
    // The backend keys are not in the file yet, so this first Store has to save.
    EXPECT_EQ(mConfig->saves, 1);
    EXPECT_EQ(mConfig->GetInt(Lumo::kConfigWindowBackendId.Name, -1), 2);
    EXPECT_EQ(mConfig->GetString(Lumo::kConfigWindowBackendName.Name, ""), "OpenGL");

    state.aspect = 1;
    state.autoPlay = true;
    const int before = mConfig->saves;
    Store(state, mApp, mConfig.get());
    // The console variables are saved through the same file; only the backend keys decide a save of their own.
    EXPECT_EQ(mConfig->GetInt(Lumo::kConfigWindowBackendId.Name, -1), 2);
    // The saves that two changed console variables cost by themselves. It is measured, not
    // assumed, so the comparison below does not depend on how often they save.
    const int unchangedRendererSaves = mConfig->saves - before;

    state.renderer = 4;
    const int beforeChange = mConfig->saves;
    Store(state, mApp, mConfig.get());
    // Exactly one save more than a Store that left the renderer alone: the one for the backend
    // keys.
    EXPECT_EQ(mConfig->saves - beforeChange, unchangedRendererSaves + 1);
    EXPECT_EQ(mConfig->GetString(Lumo::kConfigWindowBackendName.Name, ""), "Vulkan");
}

TEST_F(LauncherSettings, StoreRewritesTheFileOnlyWhenAChoiceDiffersFromIt) {
    State state = Load(mApp, mGlVulkan);
    Store(state, mApp, mConfig.get());
    const auto file = mFolder.File("quenlow.cfg.json");
    ASSERT_TRUE(std::filesystem::exists(file));
    // The end of a run that changed nothing: no synced rewrite of the same bytes.
    std::filesystem::remove(file);
    // With the file deleted, a write would bring it back, so its absence shows that nothing was
    // written.
    Store(state, mApp, mConfig.get());
    EXPECT_FALSE(std::filesystem::exists(file));

    state.autoPlay = !state.autoPlay;
    Store(state, mApp, mConfig.get());
    ASSERT_TRUE(std::filesystem::exists(file)) << "a changed choice is saved";
    // New console variables and a reread of the file make sure the value below comes from the disk
    // and not from memory.
    CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(mConfig));
    mConfig->Reload();
    CVarGetConsoleVariable()->Load();
    EXPECT_EQ(Load(mApp, mGlVulkan).autoPlay, state.autoPlay);
}

TEST(LauncherHandOver, EnabledSlotsAreHandedOverAndOthersRemoved) {
    Fakes::TemporaryFolder folder;
    // HandOver changes the environment of the whole process, so the variables are held by scoped
    // objects for the length of this test.
    Fakes::ScopedEnv sram("PORT_SRAM_FILE", std::nullopt);
    // Inherited from a parent process: slot 2 is off now and must not plug its cartridge in.
    Fakes::ScopedEnv rom2("PORT_TOBIK_ROM2", "/inherited/cart.gb");
    Fakes::ScopedEnv save2("PORT_TOBIK_SAVE2", "/inherited/cart.sav");
    Fakes::ScopedEnv rom1("PORT_TOBIK_ROM", std::nullopt);
    Fakes::ScopedEnv save1("PORT_TOBIK_SAVE", std::nullopt);
    Fakes::ScopedEnv rom3("PORT_TOBIK_ROM3", "/inherited/three.gb");
    Fakes::ScopedEnv save3("PORT_TOBIK_SAVE3", std::nullopt);
    State state;
    state.rom = "/roms/tarvel.qzb";
    // The folder "new" does not exist; HandOver has to create it for the save.
    state.save = (folder.Path() / "new" / "tarvel.sra").string();
    state.tobik[0] = {true, "/carts/uzo.gb", ""};
    state.tobik[1] = {false, "/carts/kwev.gb", ""};
    // Switched on but without a ROM: there is nothing to plug in, so the inherited value must go
    // as it does for a slot that is off.
    state.tobik[2] = {true, "", ""};

    EXPECT_EQ(HandOver(state), "/roms/tarvel.qzb");
    EXPECT_EQ(Lumo::EnvSwitch("PORT_SRAM_FILE").Text(), state.save);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "new"));
    EXPECT_EQ(Lumo::EnvSwitch("PORT_TOBIK_ROM").Text(), "/carts/uzo.gb");
    // The slot names no save, so the path derived from its ROM is handed over.
    EXPECT_EQ(Lumo::EnvSwitch("PORT_TOBIK_SAVE").Text(), "/carts/uzo.sav");
    EXPECT_FALSE(Lumo::EnvSwitch("PORT_TOBIK_ROM2").IsSet());
    EXPECT_FALSE(Lumo::EnvSwitch("PORT_TOBIK_SAVE2").IsSet());
    EXPECT_FALSE(Lumo::EnvSwitch("PORT_TOBIK_ROM3").IsSet());
}

// A save imported from a file whose name is not UTF-8 was stored with U+FFFD: after a restart the launcher named a
// file that did not exist, the editor said "No save yet" and PLAY would have started a fresh save.
TEST_F(LauncherSettings, PathsThatAreNotUtf8NameTheSameFilesAfterARestart) {
    State state = Load(mApp, mGlVulkan);
    state.save = "/app/saves/caf\xe9-imported.sra";
    // 0xFF and 0xFE occur nowhere in UTF-8. The percent sign has to come back as itself too,
    // whatever form the odd bytes are stored in.
    state.rom = "/roms/\xff\xfe 100%.qzb";
    state.tobik[0] = {true, "/carts/\xe9.gb", "/carts/\xe9.sav"};
    Store(state, mApp, mConfig.get());

    // A second configuration opened on the same file plays the restarted process: the paths can
    // reach it only through what was written to disk.
    auto restarted = std::make_shared<Lumo::Config>(mFolder.File("quenlow.cfg.json"), nullptr);
    CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(restarted));
    CVarGetConsoleVariable()->Load();
    const State loaded = Load(mApp, mGlVulkan);
    EXPECT_EQ(loaded.save, state.save);
    EXPECT_EQ(loaded.rom, state.rom);
    EXPECT_EQ(loaded.tobik[0].rom, state.tobik[0].rom);
    EXPECT_EQ(loaded.tobik[0].save, state.tobik[0].save);
}

// The log says what the game is started with: the ROM, the console save and the cartridges plugged in.
TEST(LauncherHandOver, LogsWhatTheGameStartsWith) {
    Fakes::ScopedEnv sram("PORT_SRAM_FILE", std::nullopt);
    Fakes::ScopedEnv rom1("PORT_TOBIK_ROM", std::nullopt);
    Fakes::ScopedEnv save1("PORT_TOBIK_SAVE", std::nullopt);
    Fakes::ScopedEnv rom2("PORT_TOBIK_ROM2", std::nullopt);
    Fakes::ScopedEnv save2("PORT_TOBIK_SAVE2", std::nullopt);
    State state;
    state.rom = "/roms/tarvel.qzb";
    state.tobik[1] = {true, "/carts/kwev.gb", ""};
    state.tobik[2] = {false, "/carts/uzo.gb", ""};
    Fakes::LogCapture log;
    HandOver(state);
    // The whole text is compared, so it must be a single line. The missing save reads "none",
    // index 1 is player 2, the cartridge's save is the derived one, and the slot that is off is
    // not mentioned.
    EXPECT_EQ(log.Text(), "[info] Starting the game: ROM /roms/tarvel.qzb, console save none; player 2 cartridge "
                          "/carts/kwev.gb with save /carts/kwev.sav\n");
}

} // namespace
