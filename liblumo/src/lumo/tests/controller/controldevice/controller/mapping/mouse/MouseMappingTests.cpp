/*
 * Checks how mouse buttons and wheel motion become pad bits and stick deflection, and how such
 * bindings are named, saved and erased. Button state enters through ProcessMouseButtonEvent on the
 * mapping itself; wheel motion goes from the window into the deck's WheelHandler, which the wheel
 * mappings then read. That handler carries state from one update to the next: the latest motion, a
 * direction for each axis and a buffer that drains over several frames. A test must therefore
 * update it before reading a wheel mapping.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"

#include "../../../../MappingFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Lumo;
using MappingTesting::MappingTest;
using MappingTesting::MouseOverGame;

// New mappings are bound to the fixture's own deck, so a wheel mapping sees the same handler that
// Scroll() updates. The stick helpers fix port 0 and left stick up; a test that needs other values
// constructs the class directly.
class MouseMapping : public MappingTest {
protected:
    std::shared_ptr<MouseButtonToButtonMapping> Button(MouseBtn button = VESSA_MOUSE_BTN_LEFT,
                                                       uint16_t bitmask = 0x8000, uint8_t port = 0) {
        return std::make_shared<MouseButtonToButtonMapping>(port, bitmask, button, mDeck, mCVars);
    }
    std::shared_ptr<MouseButtonToAxisDirectionMapping> ButtonDirection(MouseBtn button = VESSA_MOUSE_BTN_RIGHT) {
        return std::make_shared<MouseButtonToAxisDirectionMapping>(0, LEFT_STICK, UP, button, mDeck, mCVars);
    }
    std::shared_ptr<MouseWheelToButtonMapping> Wheel(WheelDirection direction, uint16_t bitmask = 0x0800) {
        return std::make_shared<MouseWheelToButtonMapping>(0, bitmask, direction, mDeck, mCVars);
    }
    std::shared_ptr<MouseWheelToAxisDirectionMapping> WheelDirectionMapping(WheelDirection direction) {
        return std::make_shared<MouseWheelToAxisDirectionMapping>(0, LEFT_STICK, UP, direction, mDeck, mCVars);
    }
    // The word starts at zero, so the result holds just the bits this one mapping set.
    static uint16_t Pad(ControllerButtonMapping& mapping) {
        uint16_t buttons = 0;
        mapping.UpdatePad(buttons);
        return buttons;
    }
    // One pad write's worth of wheel motion.
    void Scroll(float x, float y) {
        // The motion must be in the window before Update() runs. It replaces the earlier value, so
        // Scroll(0, 0) stands for a frame in which the wheel rests.
        mWindow->MouseWheel = {x, y};
        mDeck->GetWheelHandler()->Update();
    }
    WheelHandler& Handler() { return *mDeck->GetWheelHandler(); }

    // Tests that never call Hover() expect input to get through, so the cursor counts as over the
    // game from the start.
    MouseOverGame mMouse;
};

// The return value says whether the event was for the bound button, not whether anything changed:
// releasing a button that was not held still returns true.
TEST_F(MouseMapping, ButtonEventsConcernOnlyTheBoundButton) {
    auto mapping = Button(VESSA_MOUSE_BTN_LEFT);
    EXPECT_FALSE(mapping->ProcessMouseButtonEvent(true, VESSA_MOUSE_BTN_RIGHT));
    EXPECT_EQ(Pad(*mapping), 0);
    EXPECT_TRUE(mapping->ProcessMouseButtonEvent(false, VESSA_MOUSE_BTN_LEFT)) << "release of a button not held";
    EXPECT_TRUE(mapping->ProcessMouseButtonEvent(true, VESSA_MOUSE_BTN_LEFT));
    EXPECT_EQ(Pad(*mapping), 0x8000);
    EXPECT_TRUE(mapping->ProcessMouseButtonEvent(false, VESSA_MOUSE_BTN_LEFT));
    EXPECT_EQ(Pad(*mapping), 0);
}

TEST_F(MouseMapping, HeldButtonGivesFullDeflection) {
    auto mapping = ButtonDirection(VESSA_MOUSE_BTN_RIGHT);
    EXPECT_EQ(mapping->GetNormalizedAxisDirectionValue(), 0.0f);
    mapping->ProcessMouseButtonEvent(true, VESSA_MOUSE_BTN_RIGHT);
    EXPECT_EQ(mapping->GetNormalizedAxisDirectionValue(), 85.0f);
}

// Blocking applies when a value is read, while the stored state lives on underneath. The wheel
// buffer starts at 3, drops to 2 in the one update made while blocked, and so still gives 85 once
// the cursor is back. Clearing the state on leaving the window would break the last two checks.
TEST_F(MouseMapping, MouseReachesTheGameOnlyOverTheGameWindow) {
    auto button = Button();
    auto direction = ButtonDirection(VESSA_MOUSE_BTN_LEFT);
    auto wheel = WheelDirectionMapping(VESSA_WHEEL_UP);
    button->ProcessMouseButtonEvent(true, VESSA_MOUSE_BTN_LEFT);
    direction->ProcessMouseButtonEvent(true, VESSA_MOUSE_BTN_LEFT);
    Scroll(0.0f, 3.0f);

    mMouse.Hover("Settings");
    EXPECT_EQ(Pad(*button), 0);
    EXPECT_EQ(direction->GetNormalizedAxisDirectionValue(), 0.0f);
    EXPECT_EQ(wheel->GetNormalizedAxisDirectionValue(), 0.0f);
    Scroll(0.0f, 0.0f);
    EXPECT_EQ(Handler().GetBufferedDirectionValue(VESSA_WHEEL_UP), 2.0f) << "the buffer decays while blocked";

    mMouse.Hover("Main Game");
    EXPECT_EQ(Pad(*button), 0x8000) << "a button still held counts again at once";
    EXPECT_EQ(wheel->GetNormalizedAxisDirectionValue(), 85.0f);
}

// A wheel has no release event. The notch sets Y to up, and the resting update that follows sets
// it back to none, which is what lets the bit go.
TEST_F(MouseMapping, WheelButtonFiresOnlyInTheFrameOfTheMotion) {
    auto up = Wheel(VESSA_WHEEL_UP);
    auto down = Wheel(VESSA_WHEEL_DOWN);
    Scroll(0.0f, 1.0f);
    EXPECT_EQ(Handler().GetDirections().Y, VESSA_WHEEL_UP);
    EXPECT_EQ(Pad(*up), 0x0800);
    EXPECT_EQ(Pad(*down), 0);
    Scroll(0.0f, 0.0f);
    EXPECT_EQ(Handler().GetDirections().Y, VESSA_WHEEL_NONE);
    EXPECT_EQ(Pad(*up), 0);
}

TEST_F(MouseMapping, MotionOnBothAxesFiresBothDirections) {
    auto left = Wheel(VESSA_WHEEL_LEFT);
    auto down = Wheel(VESSA_WHEEL_DOWN);
    Scroll(-1.0f, -1.0f);
    EXPECT_EQ(Pad(*left), 0x0800);
    EXPECT_EQ(Pad(*down), 0x0800);
}

// With motion (0, 1) the X direction is none and Y is up, so plain equality with either axis would
// make this mapping fire. In the second update both axes are none.
TEST_F(MouseMapping, WheelMappingWithoutADirectionNeverFires) {
    // Built directly: the factories no longer make one from a record.
    auto none = Wheel(VESSA_WHEEL_NONE);
    Scroll(0.0f, 1.0f);
    EXPECT_EQ(Pad(*none), 0) << "the other axis stood still, which once matched no direction";
    Scroll(0.0f, 0.0f);
    EXPECT_EQ(Pad(*none), 0);
}

// The lists run in step, one entry per update. Buffered and Direction need at least as many
// entries as Motion, whose length drives the loop.
struct BufferCase {
    const char* Name;
    std::vector<float> Motion;    // y motion per update
    std::vector<float> Buffered;  // buffered up value after each update
    std::vector<float> Direction; // the up direction mapping after each update
};

class WheelBuffer : public MouseMapping, public ::testing::WithParamInterface<BufferCase> {};

// An update without motion takes one unit off and stops at zero: 2.5 becomes 1.5, 0.5, then 0. The
// stick direction is all or nothing, so even the remaining 0.5 gives 85.
TEST_P(WheelBuffer, DecaysOneUnitAFrame) {
    const auto& c = GetParam();
    auto mapping = WheelDirectionMapping(VESSA_WHEEL_UP);
    for (size_t frame = 0; frame < c.Motion.size(); ++frame) {
        Scroll(0.0f, c.Motion[frame]);
        EXPECT_FLOAT_EQ(Handler().GetBufferedDirectionValue(VESSA_WHEEL_UP), c.Buffered[frame]) << frame;
        EXPECT_EQ(mapping->GetNormalizedAxisDirectionValue(), c.Direction[frame]) << frame;
    }
}

// An update with motion adds and does not drain: 3 then -1 leaves 2, and three single notches
// climb 1, 2, 3. The sum is capped at 3, as the 5 shows. Name becomes part of the GoogleTest name,
// so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WheelBuffer,
    ::testing::Values(
        BufferCase{"OneNotch", {1.0f, 0.0f}, {1.0f, 0.0f}, {85.0f, 0.0f}},
        BufferCase{"TwoAndAHalf", {2.5f, 0.0f, 0.0f, 0.0f}, {2.5f, 1.5f, 0.5f, 0.0f}, {85.0f, 85.0f, 85.0f, 0.0f}},
        BufferCase{"ClampsAtThree", {5.0f, 0.0f}, {3.0f, 2.0f}, {85.0f, 85.0f}},
        BufferCase{"OppositeMotionIsAdded", {3.0f, -1.0f}, {3.0f, 2.0f}, {85.0f, 85.0f}},
        BufferCase{"KeptUpByMotion", {1.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 3.0f}, {85.0f, 85.0f, 85.0f}}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// Only the buffer is clamped: motion of -4 buffers 3 to the left, while the direction value is 4
// and the coordinates keep the signed -4.
TEST_F(MouseMapping, LeftwardMotionClampsAndSetsTheHorizontalDirection) {
    Scroll(-4.0f, 0.0f);
    EXPECT_EQ(Handler().GetDirections().X, VESSA_WHEEL_LEFT);
    EXPECT_EQ(Handler().GetDirections().Y, VESSA_WHEEL_NONE);
    EXPECT_EQ(Handler().GetBufferedDirectionValue(VESSA_WHEEL_LEFT), 3.0f);
    EXPECT_EQ(Handler().GetDirectionValue(VESSA_WHEEL_LEFT), 4.0f);
    EXPECT_EQ(Handler().GetDirectionValue(VESSA_WHEEL_RIGHT), 0.0f);
    EXPECT_EQ(Handler().GetCoords().x, -4.0f);
}

// Values are magnitudes for the side asked about: x = -2 gives 2 to the left and 0 to the right.
// None and unknown belong to no side and give 0.
TEST_F(MouseMapping, DirectionValuesOfEachWay) {
    CoordsF coords{-2.0f, 1.5f};
    EXPECT_EQ(WheelHandler::CalcDirectionValue(coords, VESSA_WHEEL_LEFT), 2.0f);
    EXPECT_EQ(WheelHandler::CalcDirectionValue(coords, VESSA_WHEEL_RIGHT), 0.0f);
    EXPECT_EQ(WheelHandler::CalcDirectionValue(coords, VESSA_WHEEL_UP), 1.5f);
    EXPECT_EQ(WheelHandler::CalcDirectionValue(coords, VESSA_WHEEL_DOWN), 0.0f);
    EXPECT_EQ(WheelHandler::CalcDirectionValue(coords, VESSA_WHEEL_NONE), 0.0f);
    EXPECT_EQ(WheelHandler::CalcDirectionValue(coords, VESSA_WHEEL_UNKNOWN), 0.0f);
}

TEST_F(MouseMapping, HandlerNeedsAWindow) {
    try {
        WheelHandler handler(nullptr);
        // By default FAIL() records the failure and returns from the test without throwing, so the
        // catch below does not swallow it.
        FAIL() << "no window";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "WheelHandler requires Window dependency");
    }
}

// Ids join the port, the bitmask in decimal (or the stick and direction numbers), and the source
// with its enum number: port 2, bitmask 0x10 and the middle button give P2-B16-MOUSE1. They also
// end the path of the saved record, so a new format or a renumbered enum moves where records are
// stored.
TEST_F(MouseMapping, NamesIdsAndTypes) {
    EXPECT_EQ(Button(VESSA_MOUSE_BTN_BACKWARD)->GetPhysicalInputName(), "MouseBackward");
    EXPECT_EQ(Wheel(VESSA_WHEEL_DOWN)->GetPhysicalInputName(), "WheelDown");
    EXPECT_EQ(Wheel(VESSA_WHEEL_NONE)->GetPhysicalInputName(), "VESSA_WHEEL_NONE");
    EXPECT_EQ(Wheel(VESSA_WHEEL_UP, 2048)->GetButtonMappingId(), "P0-B2048-WHEEL3");
    auto direction =
        std::make_shared<MouseButtonToAxisDirectionMapping>(1, RIGHT_STICK, LEFT, VESSA_MOUSE_BTN_RIGHT, mDeck, mCVars);
    EXPECT_EQ(direction->GetAxisDirectionMappingId(), "P1-S1-D0-MOUSE2");
    EXPECT_EQ(Button(VESSA_MOUSE_BTN_MIDDLE, 0x10, 2)->GetButtonMappingId(), "P2-B16-MOUSE1");
    EXPECT_EQ(WheelDirectionMapping(VESSA_WHEEL_RIGHT)->GetAxisDirectionMappingId(), "P0-S0-D2-WHEEL2");

    std::vector<std::shared_ptr<ControllerInputMapping>> all = {Button(), ButtonDirection(), Wheel(VESSA_WHEEL_UP),
                                                                WheelDirectionMapping(VESSA_WHEEL_UP), direction};
    for (const auto& mapping : all) {
        EXPECT_EQ(mapping->GetPhysicalDeviceName(), "Mouse");
        EXPECT_EQ(mapping->GetPhysicalDeviceType(), PhysicalDeviceType::Mouse);
    }
    EXPECT_EQ(Button()->GetMappingType(), MAPPING_TYPE_MOUSE);
    EXPECT_EQ(ButtonDirection()->GetMappingType(), MAPPING_TYPE_MOUSE);
    EXPECT_EQ(Wheel(VESSA_WHEEL_UP)->GetMappingType(), MAPPING_TYPE_MOUSE);
    EXPECT_EQ(WheelDirectionMapping(VESSA_WHEEL_UP)->GetMappingType(), MAPPING_TYPE_MOUSE);
}

TEST_F(MouseMapping, ValuesOutsideTheNameTablesGetTheUnknownName) {
    // Such values can only come from a hand-edited record; naming them must not read past the tables.
    EXPECT_EQ(Button(static_cast<MouseBtn>(7))->GetPhysicalInputName(), "MOUSE_BTN_UNKNOWN");
    // Negative numbers need their own case: a signed comparison with the upper end alone would let
    // them index before the table.
    EXPECT_EQ(Button(static_cast<MouseBtn>(-3))->GetPhysicalInputName(), "MOUSE_BTN_UNKNOWN");
    EXPECT_EQ(Button(VESSA_MOUSE_BTN_UNKNOWN)->GetPhysicalInputName(), "MOUSE_BTN_UNKNOWN");
    EXPECT_EQ(Wheel(static_cast<WheelDirection>(6))->GetPhysicalInputName(), "VESSA_WHEEL_UNKNOWN");
    EXPECT_EQ(Wheel(static_cast<WheelDirection>(-1))->GetPhysicalInputName(), "VESSA_WHEEL_UNKNOWN");
}

TEST_F(MouseMapping, RecordsHoldEveryFieldAndEraseLeavesNone) {
    auto wheel = Wheel(VESSA_WHEEL_UP, 2048);
    auto direction =
        std::make_shared<MouseButtonToAxisDirectionMapping>(1, RIGHT_STICK, LEFT, VESSA_MOUSE_BTN_RIGHT, mDeck, mCVars);
    wheel->SaveToConfig();
    direction->SaveToConfig();
    const auto button = SavedCVarAt("/gControllers/ButtonMappings/P0-B2048-WHEEL3");
    EXPECT_EQ(button["ButtonMappingClass"], "MouseWheelToButtonMapping");
    EXPECT_EQ(button["Bitmask"], 2048);
    EXPECT_EQ(button["WheelDirection"], 3);
    const auto stick = SavedCVarAt("/gControllers/AxisDirectionMappings/P1-S1-D0-MOUSE2");
    EXPECT_EQ(stick["AxisDirectionMappingClass"], "MouseButtonToAxisDirectionMapping");
    EXPECT_EQ(stick["Stick"], 1);
    EXPECT_EQ(stick["Direction"], 0);
    EXPECT_EQ(stick["MouseButton"], 2);

    wheel->EraseFromConfig();
    direction->EraseFromConfig();
    for (const char* pointer :
         {"/gControllers/ButtonMappings/P0-B2048-WHEEL3", "/gControllers/AxisDirectionMappings/P1-S1-D0-MOUSE2"}) {
        const auto erased = SavedCVarAt(pointer);
        // Erasing may leave no node or an empty one; either will do, as long as no field remains.
        EXPECT_TRUE(erased.is_null() || erased.empty()) << pointer << erased.dump();
    }
}

} // namespace
