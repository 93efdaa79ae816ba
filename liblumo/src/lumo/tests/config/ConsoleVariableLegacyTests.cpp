#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Fakes::LogCapture;
using Fakes::TemporaryFolder;
using Lumo::Config;
using Lumo::ConsoleVariable;
using Lumo::ConsoleVariableType;

class LegacyVariables : public ::testing::Test {
protected:
    std::shared_ptr<ConsoleVariable> Open() {
        mConfig = std::make_shared<Config>(mConfigPath, nullptr);
        return std::make_shared<ConsoleVariable>(mConfig);
    }

    TemporaryFolder mDir;
    Fakes::ScopedEnv mHome{"LUMO_HOME", mDir.Path()};
    std::string mConfigPath = mDir.File("quenlow.cfg.json");
    std::string mLegacyPath = mDir.File("cvars.cfg");
    std::shared_ptr<Config> mConfig;
};

constexpr const char* sLegacyText = "gVol = 5\n"
                                    "gScale = 1.5\n"
                                    "gName = \"Bob\"\n"
                                    "gTint = #FF8000C0\n"
                                    "gShort = #FF8000\n"
                                    "gCrlf = 7\r\n"
                                    "no separator here\n"
                                    "gTail = 2 = 3\n"
                                    "\n"
                                    "gBlank = \n"
                                    "gHuge = 99999999999\n";

TEST_F(LegacyVariables, EveryKindOfLineIsMigrated) {
    TemporaryFolder::Write(mLegacyPath, sLegacyText);
    const auto store = Open();

    EXPECT_EQ(store->Get("gVol")->Type, ConsoleVariableType::Integer);
    EXPECT_EQ(store->GetInteger("gVol", 0), 5);
    EXPECT_EQ(store->GetFloat("gScale", 0.0f), 1.5f);
    EXPECT_STREQ(store->GetString("gName", ""), "Bob");
    const Color_RGBA8 tint = store->GetColor("gTint", {});
    EXPECT_EQ((std::array<int, 4>{tint.r, tint.g, tint.b, tint.a}), (std::array<int, 4>{255, 128, 0, 192}));
    const Color_RGBA8 shortTint = store->GetColor("gShort", {});
    EXPECT_EQ((std::array<int, 4>{shortTint.r, shortTint.g, shortTint.b, shortTint.a}),
              (std::array<int, 4>{0, 255, 128, 0}));
    EXPECT_EQ(store->GetInteger("gCrlf", 0), 7);
    EXPECT_EQ(store->GetInteger("gTail", 0), 2);
    EXPECT_EQ(store->Get("no separator here"), nullptr);
    EXPECT_EQ(store->Get("gBlank"), nullptr);
    EXPECT_EQ(store->Get("gHuge")->Type, ConsoleVariableType::Float) << "too big for an Integer";
}

// The legacy file used to go before its values were saved anywhere, so a crash or a failed save lost them.
TEST_F(LegacyVariables, ValuesAreSavedBeforeTheLegacyFileIsDeleted) {
    TemporaryFolder::Write(mLegacyPath, "gVol = 5\ngName = \"Bob\"\n");
    Open();
    EXPECT_FALSE(fs::exists(mLegacyPath));
    const Json saved = Json::parse(TemporaryFolder::Read(mConfigPath));
    EXPECT_EQ(saved["CVars"]["gVol"], 5);
    EXPECT_EQ(saved["CVars"]["gName"], "Bob");
    EXPECT_EQ(Open()->GetInteger("gVol", 0), 5) << "the next start still has them";
}

TEST_F(LegacyVariables, LegacyFileStaysWhenTheSaveFails) {
    TemporaryFolder::Write(mLegacyPath, "gVol = 5\n");
    // A folder in the configuration's place cannot be replaced by the saved file.
    fs::create_directory(mConfigPath);
    TemporaryFolder::Write(mConfigPath + "/inside", "x");
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(store->GetInteger("gVol", 0), 5);
    EXPECT_EQ(TemporaryFolder::Read(mLegacyPath), "gVol = 5\n");
    EXPECT_TRUE(log.Contains("Could not migrate the legacy console variables")) << log.Text();

    fs::remove_all(mConfigPath);
    store->Load();
    EXPECT_FALSE(fs::exists(mLegacyPath)) << "migrated at the next load that can save";
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mConfigPath))["CVars"]["gVol"], 5);
}

TEST_F(LegacyVariables, LegacyValuesWinOverTheConfigurationOnce) {
    TemporaryFolder::Write(mConfigPath, R"({"CVars": {"gVol": 1, "gOther": 2}})");
    TemporaryFolder::Write(mLegacyPath, "gVol = 9\n");
    const auto store = Open();
    EXPECT_EQ(store->GetInteger("gVol", 0), 9);
    EXPECT_EQ(store->GetInteger("gOther", 0), 2);
    store->SetInteger("gVol", 3);
    store->Save();
    store->Load();
    EXPECT_EQ(store->GetInteger("gVol", 0), 3) << "the legacy file is not read again";
}

TEST_F(LegacyVariables, LoadLegacyMigratesIntoTheLiveTable) {
    const auto store = Open();
    store->SetInteger("gKeep", 1);
    TemporaryFolder::Write(mLegacyPath, "gVol = 5\n");
    store->LoadLegacy();
    EXPECT_EQ(store->GetInteger("gVol", 0), 5);
    EXPECT_EQ(store->GetInteger("gKeep", 0), 1);
    EXPECT_FALSE(fs::exists(mLegacyPath));
    store->LoadLegacy();
    EXPECT_EQ(store->GetInteger("gVol", 0), 5);
}

// One byte that is not UTF-8 used to be stored as it was: the strict JSON writer then refused every save, so the
// legacy file was never deleted and was applied again at every start.
TEST_F(LegacyVariables, TextThatIsNotUtf8IsRepairedAndTheMigrationCompletes) {
    TemporaryFolder::Write(mLegacyPath, "gOverlayFont = \"Caf\xe9 Sans\"\ngVol = 5\n");
    LogCapture log;
    const auto store = Open();
    EXPECT_STREQ(store->GetString("gOverlayFont", ""), "Caf\xEF\xBF\xBD Sans");
    EXPECT_TRUE(log.Contains("[warning] Legacy console variable gOverlayFont is not valid UTF-8")) << log.Text();
    EXPECT_FALSE(fs::exists(mLegacyPath));
    const Json saved = Json::parse(TemporaryFolder::Read(mConfigPath));
    EXPECT_EQ(saved["CVars"]["gOverlayFont"], "Caf\uFFFD Sans");
    EXPECT_EQ(saved["CVars"]["gVol"], 5);
}

// A value that could not be read was skipped and the legacy file deleted all the same: the value was gone.
TEST_F(LegacyVariables, AValueThatCannotBeReadKeepsTheLegacyFileAsideWithANotice) {
    const std::string text = "gName = Sorato\ngVol = 5\ngBlank = \n";
    TemporaryFolder::Write(mLegacyPath, text);
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(store->GetInteger("gVol", 0), 5);
    EXPECT_EQ(store->Get("gName"), nullptr);
    EXPECT_FALSE(fs::exists(mLegacyPath)) << "not migrated again at the next start";
    EXPECT_EQ(TemporaryFolder::Read(mLegacyPath + ".unread-1"), text);
    EXPECT_TRUE(log.Contains("was kept as " + mLegacyPath + ".unread-1")) << log.Text();
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mConfigPath))["CVars"]["gVol"], 5) << "what was read is saved";
    EXPECT_EQ(Open()->GetInteger("gVol", 0), 5);
    EXPECT_EQ(TemporaryFolder::Read(mLegacyPath + ".unread-1"), text);
}

// A configuration without a file (tools, tests, the fuzz targets) looked for the legacy file each time it was
// made: it applied the values, could not save them, logged an error and left the file to be applied again.
TEST_F(LegacyVariables, AConfigurationWithoutAFileLeavesTheLegacyFileAlone) {
    TemporaryFolder::Write(mLegacyPath, "gVol = 5\n");
    LogCapture log;
    const auto store = std::make_shared<ConsoleVariable>(std::make_shared<Config>("None", nullptr));
    store->LoadLegacy();
    EXPECT_EQ(store->Get("gVol"), nullptr);
    EXPECT_EQ(TemporaryFolder::Read(mLegacyPath), "gVol = 5\n");
    EXPECT_FALSE(log.Contains("Could not migrate")) << log.Text();
    EXPECT_EQ(Open()->GetInteger("gVol", 0), 5) << "a configuration with a file still migrates it";
    EXPECT_FALSE(fs::exists(mLegacyPath));
}

// A FIFO in the legacy file's place used to be opened like a file; a huge file was read whole.
TEST_F(LegacyVariables, ALegacyFileThatIsNoSmallRegularFileIsNotMigrated) {
    ASSERT_EQ(::mkfifo(mLegacyPath.c_str(), 0600), 0);
    Fakes::Watchdog watchdog("looking at a FIFO as the legacy file", std::chrono::seconds(20));
    EXPECT_EQ(Open()->Get("gVol"), nullptr);
    fs::remove(mLegacyPath);
    TemporaryFolder::Write(mLegacyPath, "gVol = 5\n");
    fs::resize_file(mLegacyPath, uint64_t{64} << 20);
    LogCapture log;
    EXPECT_EQ(Open()->Get("gVol"), nullptr);
    EXPECT_TRUE(log.Contains("Not migrating the legacy console variables: " + mLegacyPath + " holds")) << log.Text();
    EXPECT_TRUE(fs::exists(mLegacyPath));
}

} // namespace
