/*
 * Puts a Lumo::Config and a Lumo::ConsoleVariable into a Lumo::Context and checks that they are
 * found by type and that destroying the context writes the settings to disk. The store's values
 * land in the config under "CVars", with dots in a name turned into nested objects, and the tests
 * read the resulting JSON file back.
 */
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
using Json = nlohmann::json;
using Fakes::LogCapture;
using Fakes::TemporaryFolder;

class ConfigInContext : public ::testing::Test {
protected:
    // Called by each test and not from SetUp, so a test can put a config file on disk first. The
    // store takes the config as its argument, hence the order.
    void Compose() {
        mContext = Lumo::Context::CreateInstance("Quenlow", "quenlow");
        mContext->Init(Json::object());
        mConfig = std::make_shared<Lumo::Config>(
            Lumo::Context::GetPathRelativeToAppDirectory("quenlow.cfg.json", "Quenlow"), nullptr);
        mContext->GetChildren().Add(mConfig);
        mStore = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        mContext->GetChildren().Add(mStore);
    }

    // The order of the members matters: mHome reads mDir, and the context, declared later, is
    // destroyed while the folder still exists.
    TemporaryFolder mDir;
    Fakes::ScopedEnv mHome{"LUMO_HOME", mDir.Path()};
    std::string mPath = mDir.File("quenlow.cfg.json");
    std::shared_ptr<Lumo::Context> mContext;
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mStore;
};

TEST_F(ConfigInContext, ComponentsAreFoundByTypeAndReadyOnConstruction) {
    Compose();
    const auto config = mContext->GetChildren().GetFirst<Lumo::Config>();
    const auto store = mContext->GetChildren().GetFirst<Lumo::ConsoleVariable>();
    ASSERT_EQ(config, mConfig);
    ASSERT_EQ(store, mStore);
    EXPECT_TRUE(config->IsInitialized());
    EXPECT_TRUE(store->IsInitialized());
    EXPECT_EQ(config->GetName(), "Config");
    EXPECT_EQ(store->GetName(), "ConsoleVariables");
    EXPECT_EQ(config->GetPath(), mPath);
}

TEST_F(ConfigInContext, TeardownSavesTheConfigurationLast) {
    Compose();
    mStore->SetInteger("gPort.ControlsVersion", 1);
    mStore->Save();
    // Set after the last explicit save, so only the save at teardown can put 800 in the file.
    mConfig->SetInt("Window.Width", 800);
    // The fixture's own references go first; otherwise the config and the store would outlive the
    // context.
    mConfig.reset();
    mStore.reset();
    mContext.reset();
    const Json saved = Json::parse(TemporaryFolder::Read(mPath));
    EXPECT_EQ(saved["Window"]["Width"], 800);
    EXPECT_EQ(saved["CVars"]["gPort"]["ControlsVersion"], 1);
}

// A text that cannot be written as UTF-8 used to make the save throw out of the context's destructor.
// A text that is not UTF-8 used to make every save fail, the one at teardown included.
TEST_F(ConfigInContext, TeardownWithATextThatIsNotUtf8StillSaves) {
    TemporaryFolder::Write(mPath, R"({"Old": 1})");
    Compose();
    mStore->SetString("gLauncher.RomPath", "/roms/\xff.qzb");
    mStore->Save();
    mConfig.reset();
    mStore.reset();
    // Started after the explicit save, so it captures the messages of the teardown alone.
    LogCapture log;
    EXPECT_NO_THROW(mContext.reset());
    const auto saved = nlohmann::json::parse(TemporaryFolder::Read(mPath));
    EXPECT_EQ(saved["Old"], 1);
    // The stored form is a NUL byte, then the text with the byte 0xFF written as %FF: 1 + 6 + 3 +
    // 4 = 14 bytes. The length is given because the NUL would otherwise end the literal at once.
    EXPECT_EQ(saved["CVars"]["gLauncher"]["RomPath"], std::string("\0/roms/%FF.qzb", 14));
    EXPECT_FALSE(log.Contains("[error] Failed to save config file " + mPath)) << log.Text();
    EXPECT_FALSE(log.Contains("Could not save the config")) << "the save itself must not throw";
}

} // namespace
