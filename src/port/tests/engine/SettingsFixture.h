/*
 * Gives each test its own settings store: SetUp opens a configuration in a fresh folder, lays the
 * variables over it and registers them globally. TearDown clears that registration before the
 * members go.
 */
#pragma once

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Console variables over a configuration in a temporary folder, registered for the bridges, with the display
// switches unset.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mConfig = std::make_shared<Lumo::Config>(mFolder.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
    }
    void TearDown() override { CVarSetConsoleVariable(nullptr); }

    // Declared first and so destroyed last: the folder behind the configuration's path outlives
    // the pointers below.
    Fakes::TemporaryFolder mFolder;
    Fakes::ScopedEnv mAspect{"PORT_ASPECT", std::nullopt};
    Fakes::ScopedEnv mResolution{"PORT_RESOLUTION", std::nullopt};
    Fakes::ScopedEnv mUpscale{"PORT_UPSCALE", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
};
