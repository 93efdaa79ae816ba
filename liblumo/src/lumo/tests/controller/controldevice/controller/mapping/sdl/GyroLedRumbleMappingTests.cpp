/*
 * Checks the SDL outputs of a gamepad, LED and rumble, together with the gyro input, and the
 * records they keep. Outputs are observed from the receiving end: a virtual gamepad logs the LED
 * colours and rumble strengths sent to it, and the tests read those logs. Each mapping acts on the
 * gamepads of its port and passes over those that lack the feature. Some setters write the config
 * at once while the rumble resets do not, so the tests look at the stored CVars as well as the
 * object.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLGyroMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLLEDMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLRumbleMapping.h"

#include "../../../../MappingFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Lumo;
using Fakes::VirtualGamepad;
using MappingTesting::GamepadTest;

class OutputMapping : public GamepadTest {
protected:
    std::shared_ptr<SDLLEDMapping> Led(uint8_t source, Color_RGB8 saved = {10, 20, 30}, uint8_t port = 0) {
        return std::make_shared<SDLLEDMapping>(port, source, saved, mDeck, mCVars);
    }
    std::shared_ptr<SDLRumbleMapping> Rumble(uint8_t low = 50, uint8_t high = 50, uint8_t port = 0) {
        return std::make_shared<SDLRumbleMapping>(port, low, high, mDeck, mCVars);
    }
    // The three neutral angles differ from one another, so a record that swapped pitch, yaw and
    // roll would be noticed.
    std::shared_ptr<SDLGyroMapping> Gyro(float sensitivity = 1.0f, uint8_t port = 0) {
        return std::make_shared<SDLGyroMapping>(port, sensitivity, 0.25f, 0.5f, 0.75f, mDeck, mCVars);
    }
};

struct LedCase {
    const char* Name;
    uint8_t Source;
    uint8_t R;
    uint8_t G;
    uint8_t B;
};

class LedSources : public OutputMapping, public ::testing::WithParamInterface<LedCase> {};

// The saved and the passed colour differ in all three channels, so the result shows which one was
// used: source 0 sends black, 1 the saved colour and 2 the passed one.
TEST_P(LedSources, ChooseTheShownColour) {
    VirtualGamepad pad;
    Refresh();
    Led(GetParam().Source, {10, 20, 30})->SetLEDColor({200, 100, 50});
    // Must stop the test when nothing was sent, since indexing an empty log is undefined.
    ASSERT_EQ(pad.Leds.size(), 1u);
    EXPECT_EQ(pad.Leds[0].R, GetParam().R);
    EXPECT_EQ(pad.Leds[0].G, GetParam().G);
    EXPECT_EQ(pad.Leds[0].B, GetParam().B);
}

INSTANTIATE_TEST_SUITE_P(Cases, LedSources,
                         ::testing::Values(LedCase{"OffEvenWithAColourPassed", 0, 0, 0, 0},
                                           LedCase{"SavedColour", 1, 10, 20, 30},
                                           LedCase{"PassedColour", 2, 200, 100, 50}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(OutputMapping, LedSkipsGamepadsWithoutOneAndOtherPorts) {
    VirtualGamepad plain(VirtualGamepad::Features{.Led = false});
    VirtualGamepad lit;
    VirtualGamepad elsewhere;
    Refresh();
    // A new gamepad counts for the first port, so it has to be taken out of port 0 explicitly to
    // stand for another port's gamepad.
    Manager().IgnoreInstanceIdForPort(0, elsewhere.InstanceId);
    Led(2)->SetLEDColor({1, 2, 3});
    EXPECT_TRUE(plain.Leds.empty());
    EXPECT_EQ(lit.Leds.size(), 1u);
    EXPECT_TRUE(elsewhere.Leds.empty());
}

// Choosing source 0 sends one colour, and the count of 1 after choosing source 2 proves nothing
// more was sent. Later checks read back(), the newest colour, so they hold however many writes
// source 1 and the new saved colour cause.
TEST_F(OutputMapping, ColourSourceAndSavedColourUpdateTheLedAndTheRecord) {
    VirtualGamepad pad;
    Refresh();
    auto led = Led(2, {10, 20, 30});
    led->SetColorSource(0);
    ASSERT_EQ(pad.Leds.size(), 1u);
    EXPECT_EQ(pad.Leds.back().R, 0) << "source 0 turns the LED dark before saving";
    EXPECT_EQ(SavedCVarAt("/gControllers/LEDMappings/P0/ColorSource"), 0);

    led->SetColorSource(2);
    EXPECT_EQ(pad.Leds.size(), 1u) << "source 2 only saves";
    EXPECT_EQ(SavedCVarAt("/gControllers/LEDMappings/P0/ColorSource"), 2);

    led->SetColorSource(1);
    led->SetSavedColor({40, 50, 60});
    EXPECT_EQ(pad.Leds.back().R, 40);
    EXPECT_EQ(pad.Leds.back().B, 60);
    EXPECT_EQ(led->GetSavedColor().g, 50);
}

// Strength is 65535 * percent / 100 with the fraction dropped: 50 gives 32767.5, hence 32767, and
// 1 gives 655.35, hence 655. At 100 the product is 6553500, so the calculation needs more than 16
// bits.
struct StrengthCase {
    uint8_t Percent;
    uint16_t Strength;
};

class RumbleStrengths : public OutputMapping, public ::testing::WithParamInterface<StrengthCase> {};

TEST_P(RumbleStrengths, FollowThePercentages) {
    auto rumble = Rumble(GetParam().Percent, GetParam().Percent);
    EXPECT_EQ(rumble->GetLowFrequencyIntensity(), GetParam().Strength);
    EXPECT_EQ(rumble->GetHighFrequencyIntensity(), GetParam().Strength);
    // Starting from 0 and 0 shows that setting the low strength recomputes it and leaves the high
    // one alone.
    auto changed = Rumble(0, 0);
    changed->SetLowFrequencyIntensity(GetParam().Percent);
    EXPECT_EQ(changed->GetLowFrequencyIntensity(), GetParam().Strength);
    EXPECT_EQ(changed->GetHighFrequencyIntensity(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RumbleStrengths,
                         ::testing::Values(StrengthCase{50, 32767}, StrengthCase{100, 65535}, StrengthCase{0, 0},
                                           StrengthCase{1, 655}));

// The gamepad without rumble is created between the other two, so a loop that gave up on it could
// miss the third. Unequal percentages would reveal swapped motors, and stopping is logged as a
// second command with both strengths at zero.
TEST_F(OutputMapping, RumbleStartsAndStopsEveryGamepadOfThePort) {
    VirtualGamepad first;
    VirtualGamepad second(VirtualGamepad::Features{.Rumble = false});
    VirtualGamepad third;
    Refresh();
    auto rumble = Rumble(100, 50);
    rumble->StartRumble();
    rumble->StopRumble();
    for (VirtualGamepad* pad : {&first, &third}) {
        ASSERT_EQ(pad->Rumbles.size(), 2u);
        EXPECT_EQ(pad->Rumbles[0].Low, 65535);
        EXPECT_EQ(pad->Rumbles[0].High, 32767);
        EXPECT_EQ(pad->Rumbles[1].Low, 0);
        EXPECT_EQ(pad->Rumbles[1].High, 0);
    }
}

// The defaults come out as 32767, the strength of 50 percent. A reset changes only the object;
// SaveToConfig() is still needed to keep it, unlike SetSensitivity(), which stores its value at
// once.
TEST_F(OutputMapping, ResettingIntensitiesRecomputesTheStrengthsWithoutSaving) {
    auto rumble = Rumble(100, 0);
    EXPECT_FALSE(rumble->LowFrequencyIntensityIsDefault());
    rumble->ResetLowFrequencyIntensityToDefault();
    rumble->ResetHighFrequencyIntensityToDefault();
    EXPECT_TRUE(rumble->LowFrequencyIntensityIsDefault());
    EXPECT_TRUE(rumble->HighFrequencyIntensityIsDefault());
    EXPECT_EQ(rumble->GetLowFrequencyIntensity(), 32767);
    EXPECT_EQ(rumble->GetHighFrequencyIntensity(), 32767);
    EXPECT_FALSE(Has("gControllers.RumbleMappings.P0.RumbleMappingClass"));
}

TEST_F(OutputMapping, GyroWithoutAGyroGamepadReadsNothingAndRestsAtZero) {
    VirtualGamepad noGyro;
    Refresh();
    auto gyro = Gyro(1.0f);
    // Starting at 5 shows that UpdatePad writes zero and does not merely leave the values alone.
    float x = 5.0f;
    float y = 5.0f;
    gyro->UpdatePad(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    // Recalibrating with no gyro to read replaces the neutral angles 0.25 and 0.75 from the helper
    // with zero. The record is checked after an explicit save.
    gyro->Recalibrate();
    gyro->SaveToConfig();
    EXPECT_EQ(SavedCVarAt("/gControllers/GyroMappings/P0/NeutralPitch"), 0.0);
    EXPECT_EQ(SavedCVarAt("/gControllers/GyroMappings/P0/NeutralRoll"), 0.0);
}

TEST_F(OutputMapping, BlockedGyroGivesZero) {
    mDeck->BlockGameInput(1);
    float x = 1.0f;
    float y = 1.0f;
    Gyro()->UpdatePad(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

// The percentage is value * 100 in float with the fraction cut off. 0.53f lies just below 0.53 and
// the product rounds to about 52.999996, which gives 52. Setting 53 and reading the percentage
// back therefore does not return 53, and rounding or using double would change these results.
TEST_F(OutputMapping, SensitivityPercentIsTheSinglePrecisionIntegerPart) {
    auto gyro = Gyro();
    gyro->SetSensitivity(53);
    EXPECT_FLOAT_EQ(gyro->GetSensitivity(), 0.53f);
    // Converted to float before comparing, because 0.53f widened to double is not equal to 0.53.
    EXPECT_EQ(SavedCVarAt("/gControllers/GyroMappings/P0/Sensitivity").get<float>(), 0.53f);
    EXPECT_EQ(Gyro(0.53f)->GetSensitivityPercent(), 52);
    EXPECT_EQ(Gyro(0.59f)->GetSensitivityPercent(), 58);
    EXPECT_EQ(Gyro(1.0f)->GetSensitivityPercent(), 100);
    EXPECT_FALSE(gyro->SensitivityIsDefault());
    gyro->ResetSensitivityToDefault();
    EXPECT_TRUE(gyro->SensitivityIsDefault());
    EXPECT_EQ(gyro->GetSensitivity(), 1.0f);
}

// These ids consist of the port alone, so two mappings of the same kind on one port would share a
// record.
TEST_F(OutputMapping, IdsNamesAndRecords) {
    auto rumble = Rumble(30, 70, 2);
    auto led = Led(1, {1, 2, 3}, 3);
    auto gyro = Gyro(0.5f, 1);
    EXPECT_EQ(rumble->GetRumbleMappingId(), "P2");
    EXPECT_EQ(led->GetLEDMappingId(), "P3");
    EXPECT_EQ(gyro->GetGyroMappingId(), "P1");
    EXPECT_EQ(rumble->GetPhysicalDeviceName(), "SDL Gamepad");
    EXPECT_EQ(led->GetPhysicalDeviceName(), "SDL Gamepad");
    EXPECT_EQ(gyro->GetPhysicalDeviceName(), "SDL Gamepad");
    EXPECT_EQ(gyro->GetPhysicalInputName(), "Unknown");

    rumble->SaveToConfig();
    led->SaveToConfig();
    gyro->SaveToConfig();
    const auto rumbleRecord = SavedCVarAt("/gControllers/RumbleMappings/P2");
    EXPECT_EQ(rumbleRecord["RumbleMappingClass"], "SDLRumbleMapping");
    EXPECT_EQ(rumbleRecord["LowFrequencyIntensity"], 30);
    EXPECT_EQ(rumbleRecord["HighFrequencyIntensity"], 70);
    EXPECT_EQ(SavedCVarAt("/gControllers/LEDMappings/P3/LEDMappingClass"), "SDLLEDMapping");
    EXPECT_EQ(SavedCVarAt("/gControllers/LEDMappings/P3/ColorSource"), 1);
    // The fallback colour is black, so a blue of 3 can only come from the stored value.
    EXPECT_EQ(mCVars->GetColor24("gControllers.LEDMappings.P3.SavedColor", {0, 0, 0}).b, 3);
    const auto gyroRecord = SavedCVarAt("/gControllers/GyroMappings/P1");
    EXPECT_EQ(gyroRecord["GyroMappingClass"], "SDLGyroMapping");
    EXPECT_EQ(gyroRecord["Sensitivity"].get<float>(), 0.5f);
    EXPECT_EQ(gyroRecord["NeutralPitch"].get<float>(), 0.25f);
    EXPECT_EQ(gyroRecord["NeutralYaw"].get<float>(), 0.5f);
    EXPECT_EQ(gyroRecord["NeutralRoll"].get<float>(), 0.75f);

    rumble->EraseFromConfig();
    led->EraseFromConfig();
    gyro->EraseFromConfig();
    // Single fields are checked besides the class name, since erasing only the class would leave
    // the rest of the record behind.
    for (const char* name :
         {"gControllers.RumbleMappings.P2.RumbleMappingClass", "gControllers.RumbleMappings.P2.LowFrequencyIntensity",
          "gControllers.RumbleMappings.P2.HighFrequencyIntensity", "gControllers.LEDMappings.P3.ColorSource",
          "gControllers.LEDMappings.P3.SavedColor", "gControllers.GyroMappings.P1.Sensitivity",
          "gControllers.GyroMappings.P1.NeutralYaw"}) {
        EXPECT_FALSE(Has(name)) << name;
    }
}

} // namespace
