/*
 * Checks when reloading a controller's settings writes the configuration file: not when the stored
 * values are already settled, but when one is missing or has to be changed. WritePort first brings
 * the variables to a settled state. Each test then reloads a new controller, so what it reports
 * comes from the variables and not from an earlier object.
 */
#include "../../MappingFixture.h"

#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerGyro.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace MappingTesting;

namespace {

class PadlessController : public Lumo::Controller {
public:
    using Lumo::Controller::Controller;
    // The tests load and save settings and never read a pad, so this override has nothing to do.
    void ReadToPad(void*) override {}
};

class ControllerReload : public MappingTest {
protected:
    std::shared_ptr<PadlessController> NewController() {
        return std::make_shared<PadlessController>(0, std::vector<uint16_t>{0x8000, 0x4000}, mCVars, mDeck, mWindow);
    }
    // A port with a gyro record, keyboard buttons and stick directions, saved as a reload leaves it.
    void WritePort() {
        // The gyro takes two entries: a record under its id P0, and that id in the port's own
        // block, which leads the reload to the record.
        mCVars->SetString("gControllers.GyroMappings.P0.GyroMappingClass", "SDLGyroMapping");
        mCVars->SetFloat("gControllers.GyroMappings.P0.Sensitivity", 0.5f);
        mCVars->SetString("gControllers.Port1.Gyro.GyroMappingId", "P0");
        auto controller = NewController();
        controller->AddDefaultMappings(Lumo::Keyboard);
        controller->GetLeftStick()->SetDeadzone(30);
        mCVars->SetInteger("gControllers.Port1.HasConfig", 1);
        mCVars->Save();
        // This extra reload lets missing settings be filled in and written back now. Without it,
        // the reload under test could be the one to write them.
        NewController()->ReloadAllMappingsFromConfig();
    }
};

} // namespace

TEST_F(ControllerReload, OfAConfigurationHoldingItsValuesWritesNoFile) {
    WritePort();
    // With the file gone, its reappearance is the sign of a save; the variables stay in memory for
    // the reload to read.
    std::filesystem::remove(mPath);
    auto controller = NewController();
    controller->ReloadAllMappingsFromConfig();
    EXPECT_FALSE(std::filesystem::exists(mPath)) << "the reload saved the configuration";
    EXPECT_EQ(controller->GetLeftStick()->GetDeadzonePercentage(), 30);
    ASSERT_NE(controller->GetGyro()->GetGyroMapping(), nullptr);
    // The stored factor 0.5 is reported as 50 percent.
    EXPECT_EQ(controller->GetGyro()->GetGyroMapping()->GetSensitivityPercent(), 50);
}

TEST_F(ControllerReload, WritesBackWhatItSettlesOnceAndSavesIt) {
    WritePort();
    mCVars->SetInteger("gControllers.Port1.LeftStick.DeadzonePercentage", 300); // cut to its low 8 bits
    mCVars->ClearVariable("gControllers.Port1.RightStick.SensitivityPercentage");
    auto controller = NewController();
    controller->ReloadAllMappingsFromConfig();
    // 300 - 256 = 44, the low 8 bits of the stored value.
    EXPECT_EQ(controller->GetLeftStick()->GetDeadzonePercentage(), 44);
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/LeftStick/DeadzonePercentage"), 44);
    // The cleared setting comes back as its default of 100 and is written out too.
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/RightStick/SensitivityPercentage"), 100);
}
