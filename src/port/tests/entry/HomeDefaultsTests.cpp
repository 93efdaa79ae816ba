/*
 * Checks which file switches get a default path below the folder that LUMO_HOME names, and when
 * they are left alone. The fixture points LUMO_HOME at a temporary folder and clears the three
 * PORT_ switches; a test then sets what it needs, calls UseLumoHomeDefaults and reads the
 * environment back.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo_box/Env.h"
#include "port/entry/home_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class HomeDefaults : public ::testing::Test {
protected:
    std::string Get(const char* name) const {
        const Lumo::EnvSwitch value(name);
        // Keeps a switch set to empty text apart from one that is not set.
        return value.IsSet() ? value.Text() : "<unset>";
    }

    Fakes::TemporaryFolder mHome;
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mRecord{"PORT_RECORD", std::nullopt};
    Fakes::ScopedEnv mSram{"PORT_SRAM_FILE", std::nullopt};
    Fakes::ScopedEnv mFlash{"PORT_FLASH_FILE", std::nullopt};
};

TEST_F(HomeDefaults, PutTheRecordingAndTheSaveInTheApplicationDirectory) {
    Port::UseLumoHomeDefaults();
    EXPECT_EQ(std::filesystem::path(Get("PORT_RECORD")), mHome.Path() / "last_input.rec");
    EXPECT_EQ(std::filesystem::path(Get("PORT_SRAM_FILE")), mHome.Path() / "saves/tarvel.sra");
    EXPECT_TRUE(std::filesystem::is_directory(mHome.Path() / "saves"));
    EXPECT_FALSE(std::filesystem::exists(mHome.Path() / "saves/tarvel.sra"));
}

TEST_F(HomeDefaults, LeaveSwitchesTheUserSetAlone) {
    Fakes::ScopedEnv record("PORT_RECORD", "");
    // A flash file alone keeps PORT_SRAM_FILE unset.
    Fakes::ScopedEnv flash("PORT_FLASH_FILE", "x.flash");
    Port::UseLumoHomeDefaults();
    EXPECT_EQ(Get("PORT_RECORD"), "");
    EXPECT_EQ(Get("PORT_SRAM_FILE"), "<unset>");
    EXPECT_FALSE(std::filesystem::exists(mHome.Path() / "saves"));
}

} // namespace
