/*
 * Checks how SDL gamepad buttons and axes become pad bits and stick deflection, and how those
 * bindings are named and stored. A test usually creates virtual gamepads, calls Refresh(), sets
 * raw buttons or axes, and then reads a mapping, which looks up the gamepads of its port at that
 * moment. The result also depends on deck state: blocked input reads as nothing, and the threshold
 * percentages decide when an axis counts as a pressed button. Out-of-range ids and half directions
 * must give zero, because saved records can hold them.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToButtonMapping.h"
#include "lumo/controller/physicaldevice/GlobalSDLDeviceSettings.h"

#include "../../../../MappingFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Lumo;
using Fakes::VirtualGamepad;
using MappingTesting::GamepadTest;

// The helpers fix what tests rarely vary: a button drives left stick up, an axis drives left stick
// right, and most mappings sit on port 0. Other combinations are constructed directly.
class GamepadMapping : public GamepadTest {
protected:
    std::shared_ptr<SDLButtonToButtonMapping> Button(int sdlButton, uint16_t bitmask = 0x8000, uint8_t port = 0) {
        return std::make_shared<SDLButtonToButtonMapping>(port, bitmask, sdlButton, mDeck, mCVars);
    }
    std::shared_ptr<SDLAxisDirectionToButtonMapping> AxisButton(int axis, int axisDirection,
                                                                uint16_t bitmask = 0x2000) {
        return std::make_shared<SDLAxisDirectionToButtonMapping>(0, bitmask, axis, axisDirection, mDeck, mCVars);
    }
    std::shared_ptr<SDLButtonToAxisDirectionMapping> ButtonDirection(int sdlButton) {
        return std::make_shared<SDLButtonToAxisDirectionMapping>(0, LEFT_STICK, UP, sdlButton, mDeck, mCVars);
    }
    std::shared_ptr<SDLAxisDirectionToAxisDirectionMapping> AxisDirection(int axis, int axisDirection) {
        return std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(0, LEFT_STICK, RIGHT, axis, axisDirection,
                                                                        mDeck, mCVars);
    }
    // Callers may pass a mapping straight from a helper, as in Pad(*Button(...)). The temporary
    // shared_ptr lives until the end of the full expression, so the reference stays valid during
    // the call.
    static uint16_t Pad(ControllerButtonMapping& mapping) {
        uint16_t buttons = 0;
        mapping.UpdatePad(buttons);
        return buttons;
    }
    GlobalSDLDeviceSettings& Settings() { return *mDeck->GetGlobalSDLDeviceSettings(); }
};

// The gamepads of a port are combined by "or". First only the second gamepad is down, then only
// the first, so reading just the first or just the last one would fail one of the two checks.
TEST_F(GamepadMapping, ButtonDownOnEitherGamepadOfThePortPressesIt) {
    VirtualGamepad first;
    VirtualGamepad second;
    Refresh();
    auto south = Button(SDL_CONTROLLER_BUTTON_A);
    auto up = ButtonDirection(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(Pad(*south), 0);
    EXPECT_EQ(up->GetNormalizedAxisDirectionValue(), 0.0f);

    second.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    second.SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Pad(*south), 0x8000);
    EXPECT_EQ(up->GetNormalizedAxisDirectionValue(), 85.0f);

    second.SetButton(SDL_CONTROLLER_BUTTON_A, false);
    first.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Pad(*south), 0x8000);
}

TEST_F(GamepadMapping, OnlyThePortsOwnGamepadsCount) {
    VirtualGamepad pad;
    Refresh();
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    auto onPort1 = Button(SDL_CONTROLLER_BUTTON_A, 0x8000, 1);
    EXPECT_EQ(Pad(*onPort1), 0) << "a new gamepad belongs to the first port";
    // The mapping was built before this change and still picks it up, so the port's gamepads are
    // looked up on each read and not stored at construction.
    Manager().UnignoreInstanceIdForPort(1, pad.InstanceId);
    EXPECT_EQ(Pad(*onPort1), 0x8000);
}

TEST_F(GamepadMapping, BlockedGamepadInputSetsNothing) {
    VirtualGamepad pad;
    Refresh();
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    // Both axes are pushed to the end so that the axis mappings below would fire if the block did
    // not hold. The button stays down throughout, which is why it reads as pressed again right
    // after unblocking, with no new event.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    mDeck->BlockGameInput(3);
    EXPECT_EQ(Pad(*Button(SDL_CONTROLLER_BUTTON_A)), 0);
    EXPECT_EQ(Pad(*AxisButton(SDL_CONTROLLER_AXIS_LEFTY, POSITIVE)), 0);
    EXPECT_EQ(ButtonDirection(SDL_CONTROLLER_BUTTON_A)->GetNormalizedAxisDirectionValue(), 0.0f);
    EXPECT_EQ(AxisDirection(SDL_CONTROLLER_AXIS_LEFTX, POSITIVE)->GetNormalizedAxisDirectionValue(), 0.0f);
    mDeck->UnblockGameInput(3);
    EXPECT_EQ(Pad(*Button(SDL_CONTROLLER_BUTTON_A)), 0x8000);
}

TEST_F(GamepadMapping, SavedButtonsSdlDoesNotHaveNeverFire) {
    VirtualGamepad pad;
    Refresh();
    // With all real buttons down, an id that was wrongly clamped or wrapped to a real one would
    // show up as pressed.
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        pad.SetButton(button, true);
    }
    // Ids 21 to 25 can be saved by a newer gamepad layout; this SDL has buttons 0 to 20 only.
    for (int button : {21, 22, 25, -1}) {
        EXPECT_EQ(Pad(*Button(button)), 0) << button;
        EXPECT_EQ(ButtonDirection(button)->GetNormalizedAxisDirectionValue(), 0.0f) << button;
    }
    // The counterpart with a real id shows that the zeros above come from the ids and not from a
    // gamepad that reads as idle.
    EXPECT_EQ(Pad(*Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)), 0x8000);
}

// Both percentages are set in each case, so a mapping that used the stick value for a trigger, or
// the other way round, would give the wrong answer.
struct ThresholdCase {
    const char* Name;
    int Axis;
    int AxisDirection;
    int StickPercent;
    int TriggerPercent;
    int16_t Reading; // what SDL reports for the axis
    bool Pressed;
};

class AxisThresholds : public GamepadMapping, public ::testing::WithParamInterface<ThresholdCase> {};

// A trigger reads about (raw + 32768) / 2 from a virtual joystick (one off at most); the trigger cases keep clear
// of their thresholds by more than that.
int16_t RawFor(int axis, int16_t reading) {
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // Inverts the trigger conversion: a reading of 16000 needs raw -768, since (-768 + 32768)
        // / 2 = 16000. The arithmetic runs in int, so 32767 * 2 does not overflow. The reading
        // must not be negative, or the result falls below the int16_t range.
        return static_cast<int16_t>(reading * 2 - 32768);
    }
    return reading;
}

TEST_P(AxisThresholds, PressTheButtonStrictlyBeyondThePercentageOfFullTravel) {
    const auto& c = GetParam();
    Settings().SetStickAxisThresholdPercentage(c.StickPercent);
    Settings().SetTriggerAxisThresholdPercentage(c.TriggerPercent);
    VirtualGamepad pad;
    Refresh();
    pad.SetAxis(c.Axis, RawFor(c.Axis, c.Reading));
    // 0x2000 is the default bitmask of AxisButton, so the two have to change together.
    EXPECT_EQ(Pad(*AxisButton(c.Axis, c.AxisDirection)), c.Pressed ? 0x2000 : 0);
}

// The limit is the percentage of 32767, and the reading must exceed it. At 25 percent it is
// 8191.75, so 8191 stays up and 8192 presses. At 100 percent it is 32767, which the positive end
// only equals, while -32768 has a magnitude one larger and presses. For the triggers 50 percent is
// 16383.5, which lies between 16000 and 16500.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisThresholds,
    ::testing::Values(
        ThresholdCase{"PositiveBelow", SDL_CONTROLLER_AXIS_LEFTY, POSITIVE, 25, 25, 8191, false},
        ThresholdCase{"PositiveBeyond", SDL_CONTROLLER_AXIS_LEFTY, POSITIVE, 25, 25, 8192, true},
        ThresholdCase{"NegativeBelow", SDL_CONTROLLER_AXIS_LEFTY, NEGATIVE, 25, 25, -8191, false},
        ThresholdCase{"NegativeBeyond", SDL_CONTROLLER_AXIS_LEFTY, NEGATIVE, 25, 25, -8192, true},
        ThresholdCase{"WrongHalf", SDL_CONTROLLER_AXIS_LEFTY, POSITIVE, 25, 25, -32768, false},
        ThresholdCase{"FullTravelNeverAbove", SDL_CONTROLLER_AXIS_RIGHTX, POSITIVE, 100, 25, 32767, false},
        ThresholdCase{"FullTravelOnlyAtTheEnd", SDL_CONTROLLER_AXIS_RIGHTX, NEGATIVE, 100, 25, -32768, true},
        ThresholdCase{"TriggerUsesTriggerPercentage", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, POSITIVE, 10, 50, 16000, false},
        ThresholdCase{"TriggerBeyondItsPercentage", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, POSITIVE, 90, 50, 16500, true},
        ThresholdCase{"StickIgnoresTriggerPercentage", SDL_CONTROLLER_AXIS_LEFTX, POSITIVE, 10, 90, 4000, true}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(GamepadMapping, AxisOutsideSdlsRangeNeverPresses) {
    VirtualGamepad pad;
    Refresh();
    // SDL numbers its axes 0 to 5, so 6 and -1 lie just outside. Axis 0 is held at the end to
    // expose a fallback to it.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(Pad(*AxisButton(6, POSITIVE)), 0);
    EXPECT_EQ(Pad(*AxisButton(-1, POSITIVE)), 0);
}

// A direction of 0 is neither POSITIVE nor NEGATIVE. Even a fully pushed axis must not match it,
// so the sign cannot be treated as "positive unless negative".
TEST_F(GamepadMapping, AxisHalfWithoutASignNeverPresses) {
    VirtualGamepad pad;
    Refresh();
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(Pad(*AxisButton(SDL_CONTROLLER_AXIS_LEFTX, 0)), 0);
}

struct DeflectionCase {
    const char* Name;
    int AxisDirection;
    int16_t Reading;
    float Value;
};

class AxisDeflection : public GamepadMapping, public ::testing::WithParamInterface<DeflectionCase> {};

// The value is the magnitude of the reading times 85 / 32767 when its sign matches the bound half,
// and 0 otherwise.
TEST_P(AxisDeflection, ScalesTheMatchingHalfToTheStickRange) {
    const auto& c = GetParam();
    VirtualGamepad pad;
    Refresh();
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, c.Reading);
    EXPECT_FLOAT_EQ(AxisDirection(SDL_CONTROLLER_AXIS_LEFTX, c.AxisDirection)->GetNormalizedAxisDirectionValue(),
                    c.Value);
}

INSTANTIATE_TEST_SUITE_P(Cases, AxisDeflection,
                         ::testing::Values(DeflectionCase{"PositiveOtherHalf", POSITIVE, -12000, 0.0f},
                                           DeflectionCase{"PositiveFull", POSITIVE, 32767, 85.0f},
                                           DeflectionCase{"NegativeFull", NEGATIVE, -32767, 85.0f},
                                           DeflectionCase{"NegativeOtherHalf", NEGATIVE, 1, 0.0f},
                                           DeflectionCase{"PositiveRest", POSITIVE, 0, 0.0f},
                                           DeflectionCase{"NegativeRest", NEGATIVE, 0, 0.0f},
                                           DeflectionCase{"NegativeEndGoesSlightlyPast", NEGATIVE, -32768, 85.002594f},
                                           DeflectionCase{"Half", POSITIVE, 16384, 42.501297f}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// The larger reading sits on the second gamepad, so taking the first gamepad found would give
// about 25.9. Adding both would give about 77.8 in place of the expected 51.9.
TEST_F(GamepadMapping, DeflectionIsTheLargestOverThePortsGamepads) {
    VirtualGamepad first;
    VirtualGamepad second;
    Refresh();
    first.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 10000);
    second.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
    EXPECT_FLOAT_EQ(AxisDirection(SDL_CONTROLLER_AXIS_LEFTX, POSITIVE)->GetNormalizedAxisDirectionValue(),
                    20000.0f * 85.0f / 32767.0f);
}

// No gamepad is created here, so the mappings have nothing to go through and must fall back to
// zero.
TEST_F(GamepadMapping, PortWithoutGamepadsReadsNothing) {
    EXPECT_EQ(Pad(*Button(SDL_CONTROLLER_BUTTON_A)), 0);
    EXPECT_EQ(AxisDirection(SDL_CONTROLLER_AXIS_LEFTX, POSITIVE)->GetNormalizedAxisDirectionValue(), 0.0f);
}

struct NameCase {
    int Number;
    const char* Name;
};

class GamepadButtonNames : public GamepadMapping, public ::testing::WithParamInterface<NameCase> {};

// No gamepad is connected, so the name can depend on nothing but the button number.
TEST_P(GamepadButtonNames, AreOneSetWhateverTheMake) {
    EXPECT_EQ(Button(GetParam().Number)->GetPhysicalInputName(), GetParam().Name);
}

// Numbers without a name of their own, here 20 and -1, fall back to "B" and the number. The
// escaped bytes are symbols compared byte for byte. There is no name generator, so GoogleTest
// numbers these cases by position, and inserting one renames those after it.
INSTANTIATE_TEST_SUITE_P(Cases, GamepadButtonNames,
                         ::testing::Values(NameCase{0, "A"}, NameCase{3, "Y"}, NameCase{4, "View"}, NameCase{5, "Xbox"},
                                           NameCase{6, "\xef\x83\x89"}, NameCase{9, "LB"},
                                           NameCase{11, "D-Pad \xef\x81\xa2"}, NameCase{14, "D-Pad \xef\x81\xa1"},
                                           NameCase{15, "Share"}, NameCase{19, "P4"}, NameCase{20, "B20"},
                                           NameCase{-1, "B-1"}));

// In SDL the negative Y half is up, so it carries the same symbol as button 11 in the D-pad names.
// Triggers have a single name whatever the sign, and an unknown axis shows its number with a
// different pair of symbols.
TEST_F(GamepadMapping, AxisNamesTellTheStickAndTheWay) {
    EXPECT_EQ(AxisButton(SDL_CONTROLLER_AXIS_LEFTY, NEGATIVE)->GetPhysicalInputName(), "Left Stick \xef\x81\xa2");
    EXPECT_EQ(AxisButton(SDL_CONTROLLER_AXIS_LEFTX, POSITIVE)->GetPhysicalInputName(), "Left Stick \xef\x81\xa1");
    EXPECT_EQ(AxisButton(SDL_CONTROLLER_AXIS_RIGHTX, NEGATIVE)->GetPhysicalInputName(), "Right Stick \xef\x81\xa0");
    EXPECT_EQ(AxisButton(SDL_CONTROLLER_AXIS_RIGHTY, POSITIVE)->GetPhysicalInputName(), "Right Stick \xef\x81\xa3");
    EXPECT_EQ(AxisButton(SDL_CONTROLLER_AXIS_TRIGGERLEFT, NEGATIVE)->GetPhysicalInputName(), "LT");
    EXPECT_EQ(AxisButton(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, POSITIVE)->GetPhysicalInputName(), "RT");
    EXPECT_EQ(AxisButton(7, NEGATIVE)->GetPhysicalInputName(), "Axis 7 \xef\x81\xa8");
    EXPECT_EQ(AxisButton(7, POSITIVE)->GetPhysicalInputName(), "Axis 7 \xef\x81\xa7");
}

TEST_F(GamepadMapping, IdsTypesAndDeviceNames) {
    auto button = Button(SDL_CONTROLLER_BUTTON_B, 16384, 1);
    auto axisButton = AxisButton(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, POSITIVE, 16384);
    auto buttonDirection = std::make_shared<SDLButtonToAxisDirectionMapping>(3, RIGHT_STICK, LEFT, 12, mDeck, mCVars);
    auto axisDirection =
        std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(2, RIGHT_STICK, DOWN, 3, NEGATIVE, mDeck, mCVars);
    EXPECT_EQ(button->GetButtonMappingId(), "P1-B16384-SDLB1");
    EXPECT_EQ(axisButton->GetButtonMappingId(), "P0-B16384-SDLA5-ADP");
    EXPECT_EQ(buttonDirection->GetAxisDirectionMappingId(), "P3-S1-D0-SDLB12");
    EXPECT_EQ(axisDirection->GetAxisDirectionMappingId(), "P2-S1-D3-SDLA3-ADN");
    // Since 0 and -1 both end in ADN, two mappings that differ only in that value share an id and
    // therefore a record path.
    EXPECT_EQ(AxisButton(0, 0)->GetButtonMappingId(), "P0-B8192-SDLA0-ADN") << "anything but 1 is N";

    EXPECT_EQ(button->GetMappingType(), MAPPING_TYPE_GAMEPAD);
    EXPECT_EQ(axisButton->GetMappingType(), MAPPING_TYPE_GAMEPAD);
    EXPECT_EQ(buttonDirection->GetMappingType(), MAPPING_TYPE_GAMEPAD);
    EXPECT_EQ(axisDirection->GetMappingType(), MAPPING_TYPE_GAMEPAD);
    // The list type is spelled out because the four pointers have different types, from which a
    // plain braced list could not deduce one. The raw pointers are borrowed; the shared_ptrs above
    // own the mappings through the loop.
    for (ControllerInputMapping* mapping : std::initializer_list<ControllerInputMapping*>{
             button.get(), axisButton.get(), buttonDirection.get(), axisDirection.get()}) {
        EXPECT_EQ(mapping->GetPhysicalDeviceName(), "SDL Gamepad");
        EXPECT_EQ(mapping->GetPhysicalDeviceType(), PhysicalDeviceType::SDLGamepad);
    }
}

TEST_F(GamepadMapping, RecordsHoldEveryFieldAndEraseLeavesNone) {
    auto axisButton = AxisButton(SDL_CONTROLLER_AXIS_RIGHTY, NEGATIVE, 0x0008);
    auto axisDirection =
        std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(2, RIGHT_STICK, DOWN, 3, NEGATIVE, mDeck, mCVars);
    axisButton->SaveToConfig();
    axisDirection->SaveToConfig();

    // The id writes the bitmask in decimal, so 0x0008 becomes B8, and the sign as a letter. The
    // record keeps the sign as the number -1, so the exact direction is read from the field and
    // not from the id.
    const auto button = SavedCVarAt("/gControllers/ButtonMappings/P0-B8-SDLA3-ADN");
    EXPECT_EQ(button["ButtonMappingClass"], "SDLAxisDirectionToButtonMapping");
    EXPECT_EQ(button["Bitmask"], 8);
    EXPECT_EQ(button["SDLControllerAxis"], 3);
    EXPECT_EQ(button["AxisDirection"], -1);
    const auto direction = SavedCVarAt("/gControllers/AxisDirectionMappings/P2-S1-D3-SDLA3-ADN");
    EXPECT_EQ(direction["AxisDirectionMappingClass"], "SDLAxisDirectionToAxisDirectionMapping");
    EXPECT_EQ(direction["Stick"], 1);
    EXPECT_EQ(direction["Direction"], 3);
    EXPECT_EQ(direction["SDLControllerAxis"], 3);
    EXPECT_EQ(direction["AxisDirection"], -1);

    axisButton->EraseFromConfig();
    axisDirection->EraseFromConfig();
    for (const char* pointer :
         {"/gControllers/ButtonMappings/P0-B8-SDLA3-ADN", "/gControllers/AxisDirectionMappings/P2-S1-D3-SDLA3-ADN"}) {
        const auto erased = SavedCVarAt(pointer);
        // An empty node counts as erased too; what matters is that no field survives.
        EXPECT_TRUE(erased.is_null() || erased.empty()) << pointer << erased.dump();
    }
}

} // namespace
