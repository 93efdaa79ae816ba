/*
 * Checks that typed keys, which bundle a name, a value type and a default, agree with the plain
 * by-name calls of ConsoleVariable and Config. Values are written through one form and read
 * through the other, on a configuration that lives in memory.
 */
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/config/SettingKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr Lumo::CVarKey<int32_t> kVolume{"gTest.Volume", 80};
constexpr Lumo::CVarKey<float> kScale{"gTest.Scale", 1.5f};
constexpr Lumo::CVarKey<const char*> kFont{"gTest.Font", "Proggy"};
constexpr Lumo::ConfigKey<int32_t> kWidth{"Test.Window.Width", 640};
constexpr Lumo::ConfigKey<bool> kFullscreen{"Test.Window.Fullscreen", false};
constexpr Lumo::ConfigKey<const char*> kBackend{"Test.Window.Backend", "OpenGL"};

class SettingKeys : public ::testing::Test {
protected:
    // "None" keeps the configuration in memory only.
    std::shared_ptr<Lumo::Config> mConfig = std::make_shared<Lumo::Config>("None", nullptr);
    // Built from mConfig, so it has to be declared after it.
    std::shared_ptr<Lumo::ConsoleVariable> mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
};

TEST_F(SettingKeys, AMissingVariableReadsAsTheKeysDefaultAndASentinelOnlyWhereAsked) {
    EXPECT_EQ(mCvars->Get(kVolume), 80);
    EXPECT_FLOAT_EQ(mCvars->Get(kScale), 1.5f);
    EXPECT_STREQ(mCvars->Get(kFont), "Proggy");
    // A fallback passed by the caller takes the place of the key's own 80, which lets a caller
    // tell "not set" from "set to the default".
    EXPECT_EQ(mCvars->Get(kVolume, -1), -1);
}

TEST_F(SettingKeys, AVariableIsStoredUnderTheKeysNameWithTheKeysType) {
    mCvars->Set(kVolume, 30);
    mCvars->Set(kScale, 2.0f);
    mCvars->Set(kFont, "Fira");
    EXPECT_EQ(mCvars->GetInteger("gTest.Volume", 0), 30);
    EXPECT_FLOAT_EQ(mCvars->GetFloat("gTest.Scale", 0.0f), 2.0f);
    EXPECT_STREQ(mCvars->GetString("gTest.Font", ""), "Fira");
    // Once a value is stored the fallback no longer matters: 30 comes back, not -1.
    EXPECT_EQ(mCvars->Get(kVolume, -1), 30);
    mCvars->Clear(kVolume);
    // Clearing removes the value, so the key's default shows again.
    EXPECT_EQ(mCvars->Get(kVolume), 80);
}

TEST_F(SettingKeys, AVariableOfAnotherTypeReadsAsTheDefault) {
    // The integer 3 is stored under the name of a float key. It is not converted to 3.0; the typed
    // read gives 1.5 as if nothing were there.
    mCvars->SetInteger("gTest.Scale", 3);
    EXPECT_FLOAT_EQ(mCvars->Get(kScale), 1.5f);
}

TEST_F(SettingKeys, ConfigurationKeysReadTheirDefaultUntilSet) {
    EXPECT_EQ(mConfig->Get(kWidth), 640);
    // The fallback serves this one call and is not stored: Set is what later makes the same call
    // return 800.
    EXPECT_EQ(mConfig->Get(kWidth, 1280), 1280);
    EXPECT_FALSE(mConfig->Get(kFullscreen));
    EXPECT_EQ(mConfig->Get(kBackend), "OpenGL");
    mConfig->Set(kWidth, 800);
    mConfig->Set(kFullscreen, true);
    mConfig->Set(kBackend, "Vulkan");
    EXPECT_EQ(mConfig->GetInt("Test.Window.Width"), 800);
    EXPECT_EQ(mConfig->Get(kWidth, 1280), 800);
    EXPECT_TRUE(mConfig->Get(kFullscreen));
    EXPECT_EQ(mConfig->GetString("Test.Window.Backend"), "Vulkan");
}

} // namespace
