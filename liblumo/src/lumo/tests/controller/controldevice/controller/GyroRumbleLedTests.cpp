/*
 * Checks the rumble, LED and gyro parts of a port: how they pass calls on to their mappings and
 * what they leave in the saved configuration. Rumble and LED hold a list of mappings and hand a
 * call to all of them, while the gyro holds a single one that supplies the values. Recording and
 * scripted mappings keep the calls and erases, and SavedCVarAt reads the resulting id lists from
 * disk.
 */
#include "../../MappingFixture.h"

#include "fakes/ScriptedMappings.h"
#include "lumo/controller/controldevice/controller/ControllerGyro.h"
#include "lumo/controller/controldevice/controller/ControllerLED.h"
#include "lumo/controller/controldevice/controller/ControllerRumble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace MappingTesting;
using ::testing::ElementsAre;

namespace {

class OutputParts : public MappingTest {
protected:
    // The parts take mCVars and mDeck, which the base fixture has set up by the time these members
    // are built.
    Lumo::ControllerRumble mRumble{0, mCVars, mDeck};
    Lumo::ControllerLED mLed{0, mCVars, mDeck};
    Lumo::ControllerGyro mGyro{0, mCVars, mDeck};
};

} // namespace

TEST_F(OutputParts, RumbleReachesEveryMappingAndNothingWithoutOne) {
    // No mapping is attached yet. The call must pass quietly and must not be replayed to mappings
    // added later, which is why "start" is expected once below.
    mRumble.StartRumble();
    auto first = std::make_shared<Fakes::RecordingRumbleMapping>(0, "one");
    auto second = std::make_shared<Fakes::RecordingRumbleMapping>(0, "two");
    mRumble.AddRumbleMapping(first);
    mRumble.AddRumbleMapping(second);
    mRumble.StartRumble();
    mRumble.StopRumble();
    EXPECT_THAT(first->Calls, ElementsAre("start", "stop"));
    EXPECT_THAT(second->Calls, ElementsAre("start", "stop"));
}

TEST_F(OutputParts, LedColourReachesEveryMapping) {
    auto first = std::make_shared<Fakes::RecordingLEDMapping>(0, "one");
    auto second = std::make_shared<Fakes::RecordingLEDMapping>(0, "two");
    mLed.AddLEDMapping(first);
    mLed.AddLEDMapping(second);
    mLed.SetLEDColor(Color_RGB8{1, 2, 3});
    ASSERT_EQ(first->Colors.size(), 1u);
    ASSERT_EQ(second->Colors.size(), 1u);
    // The last channel, on the second mapping, shows that the colour arrives whole and not just at
    // the first one.
    EXPECT_EQ(second->Colors[0].b, 3);
}

TEST_F(OutputParts, ClearingKeepsOtherDeviceTypesAndEmptyListsLeaveTheFile) {
    auto pad = std::make_shared<Fakes::RecordingRumbleMapping>(0, "pad", Lumo::SDLGamepad);
    auto other = std::make_shared<Fakes::RecordingRumbleMapping>(0, "kb", Lumo::Keyboard);
    mRumble.AddRumbleMapping(pad);
    mRumble.AddRumbleMapping(other);
    // Clearing by type erases the matching mapping's record and saves the shortened list in the
    // same call.
    mRumble.ClearAllMappingsForDeviceType(Lumo::SDLGamepad);
    EXPECT_EQ(pad->Erases, 1);
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/RumbleMappingIds"), "kb,");
    mRumble.ClearAllMappings();
    // With the last mapping gone the key is removed from the file, not kept as an empty text.
    EXPECT_TRUE(SavedCVarAt("/gControllers/Port1/RumbleMappingIds").is_null());

    mLed.AddLEDMapping(std::make_shared<Fakes::RecordingLEDMapping>(0, "led"));
    mLed.SaveLEDMappingIdsToConfig();
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/LEDMappingIds"), "led,");
    mLed.ClearAllMappings();
    EXPECT_TRUE(SavedCVarAt("/gControllers/Port1/LEDMappingIds").is_null());
    // The key is absent at this point, so the reload has no ids to build from and the list stays
    // empty.
    mLed.ReloadAllMappingsFromConfig();
    EXPECT_TRUE(mLed.GetAllLEDMappings().empty());
}

TEST_F(OutputParts, KeyboardRumbleDefaultsAddNothingButSaveTheList) {
    mRumble.AddRumbleMapping(std::make_shared<Fakes::RecordingRumbleMapping>(0, "pad"));
    // The keyboard has no rumble default, so nothing is added, but the call saves the current
    // list; no other save is made here.
    mRumble.AddDefaultMappings(Lumo::Keyboard);
    EXPECT_EQ(mRumble.GetAllRumbleMappings().size(), 1u);
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/RumbleMappingIds"), "pad,");
}

TEST_F(OutputParts, GyroWithoutMappingLeavesTheValuesAndWritesNothing) {
    float x = 4.0f;
    float y = -2.0f;
    mGyro.UpdatePad(x, y);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, -2.0f);

    mGyro.ReloadGyroMappingFromConfig();
    // Reloading without a stored id and clearing without a mapping must both do nothing. The
    // fixture has saved nothing either, so a file on disk could come from these calls alone.
    mGyro.ClearGyroMapping();
    EXPECT_EQ(mGyro.GetGyroMapping(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(mPath)) << "nothing was saved";

    auto gyro = std::make_shared<Fakes::ScriptedGyroMapping>(0, 0.5f, 0.75f);
    mGyro.SetGyroMapping(gyro);
    // The mapping's values replace the old ones and are not added to them: x goes from 4.0 to 0.5,
    // not to 4.5.
    mGyro.UpdatePad(x, y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.75f);
    mGyro.SaveGyroMappingIdToConfig();
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/Gyro/GyroMappingId"), "P0");
    // This erases the mapping's record and also removes the id saved for the port.
    mGyro.ClearGyroMapping();
    EXPECT_EQ(gyro->Erases, 1);
    EXPECT_TRUE(SavedCVarAt("/gControllers/Port1/Gyro/GyroMappingId").is_null());
}
