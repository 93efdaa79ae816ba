/*
 * Tests the mappings that bind one keyboard key to a button bitmask or a stick direction. Key
 * events go in through `ProcessKeyboardEvent`, which keeps the held state; the result is then read
 * as pad bits or as an axis value, and blocking input on the deck masks that reading without
 * losing the state. The remaining tests cover ids, names that need the window, and records written
 * to and erased from the config.
 */
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"

#include "../../../../MappingFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace Lumo;
using MappingTesting::MappingTest;

// Makes mappings on the fixture's deck, window and CVars, with default arguments so that a test
// spells out only what it cares about.
class KeyboardMapping : public MappingTest {
protected:
    std::shared_ptr<KeyboardKeyToButtonMapping> Button(uint8_t port = 0, uint16_t bitmask = 0x8000,
                                                       KbScancode key = VESSA_KB_X) {
        return std::make_shared<KeyboardKeyToButtonMapping>(port, bitmask, key, mDeck, mWindow, mCVars);
    }
    // The type is written `Lumo::Direction` because this method has the same name and hides it
    // inside the class.
    std::shared_ptr<KeyboardKeyToAxisDirectionMapping> Direction(uint8_t port = 0, StickIndex stick = LEFT_STICK,
                                                                 Lumo::Direction direction = UP,
                                                                 KbScancode key = VESSA_KB_W) {
        return std::make_shared<KeyboardKeyToAxisDirectionMapping>(port, stick, direction, key, mDeck, mWindow, mCVars);
    }
    // Starts from an empty pad, so the returned value is exactly what this one mapping
    // contributes.
    static uint16_t Pad(ControllerButtonMapping& mapping) {
        uint16_t buttons = 0;
        mapping.UpdatePad(buttons);
        return buttons;
    }
};

// One event and its effect. `Used` is the return value expected from `ProcessKeyboardEvent`, which
// is independent of whether the held state changed.
struct KeyEventCase {
    const char* Name;
    KbEventType Type;
    KbScancode Key;
    bool HeldBefore;
    bool Used;
    bool HeldAfter;
};

class KeyboardEvents : public KeyboardMapping, public ::testing::WithParamInterface<KeyEventCase> {};

TEST_P(KeyboardEvents, FollowOnlyTheBoundKeyAndReportWhetherTheyConcernedIt) {
    const auto& c = GetParam();
    auto mapping = Button(0, 0x8000, VESSA_KB_X);
    // The held state has no setter in use here, so it is reached by a real key-down first.
    if (c.HeldBefore) {
        mapping->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_X);
    }
    EXPECT_EQ(mapping->ProcessKeyboardEvent(c.Type, c.Key), c.Used);
    EXPECT_EQ(Pad(*mapping), c.HeldAfter ? 0x8000 : 0);
}

// An event counts as used when it concerns the bound key, even if nothing changes: a repeated
// key-down and the release of a key never pressed both return true. The all-keys-up event releases
// the key and counts as used although its code is not the bound one. An unknown event kind is
// refused and leaves a held key held.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyboardEvents,
    ::testing::Values(KeyEventCase{"DownOfBoundKey", VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_X, false, true, true},
                      KeyEventCase{"RepeatedDown", VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_X, true, true, true},
                      KeyEventCase{"DownOfOtherKey", VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_Z, false, false, false},
                      KeyEventCase{"UpOfOtherKeyKeepsHeld", VESSA_KB_EVENT_KEY_UP, VESSA_KB_Z, true, false, true},
                      KeyEventCase{"UpOfBoundKey", VESSA_KB_EVENT_KEY_UP, VESSA_KB_X, true, true, false},
                      KeyEventCase{"UpOfKeyNeverPressed", VESSA_KB_EVENT_KEY_UP, VESSA_KB_X, false, true, false},
                      KeyEventCase{"AllKeysUpWhateverTheCode", VESSA_KB_EVENT_ALL_KEYS_UP, VESSA_KB_UNKNOWN, true, true,
                                   false},
                      KeyEventCase{"UnknownKindChangesNothing", VESSA_KB_EVENT_MAX, VESSA_KB_X, true, false, true}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

TEST_F(KeyboardMapping, KeyboardBlockingHidesAHeldKeyUntilItEnds) {
    auto button = Button();
    auto direction = Direction();
    button->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_X);
    direction->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_W);

    // The number identifies this block, and the same one is needed to lift it below.
    mDeck->BlockGameInput(7);
    EXPECT_EQ(Pad(*button), 0);
    EXPECT_EQ(direction->GetNormalizedAxisDirectionValue(), 0.0f);

    mDeck->UnblockGameInput(7);
    EXPECT_EQ(Pad(*button), 0x8000) << "still held: counts again without a new key-down";
    EXPECT_EQ(direction->GetNormalizedAxisDirectionValue(), 85.0f);
}

// A key has no partial travel, so the value jumps from 0 to 85 with nothing between.
TEST_F(KeyboardMapping, DirectionIsEitherNothingOrFullDeflection) {
    auto direction = Direction();
    EXPECT_EQ(direction->GetNormalizedAxisDirectionValue(), 0.0f);
    direction->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_W);
    EXPECT_EQ(direction->GetNormalizedAxisDirectionValue(), 85.0f);
}

TEST_F(KeyboardMapping, ButtonOnlyAddsItsBits) {
    auto mapping = Button(0, 0x0020, VESSA_KB_Q);
    mapping->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_Q);
    // Two bits are already set, as if by other mappings. 0x8001 combined with 0x0020 is 0x8021;
    // assigning instead of adding would wipe them.
    uint16_t buttons = 0x8001;
    mapping->UpdatePad(buttons);
    EXPECT_EQ(buttons, 0x8021);
}

TEST_F(KeyboardMapping, IdsTypesAndNames) {
    auto button = Button(0, 32768, static_cast<KbScancode>(45));
    auto direction = Direction(1, LEFT_STICK, UP, VESSA_KB_ARROWKEY_UP);
    EXPECT_EQ(button->GetButtonMappingId(), "P0-B32768-KB45");
    // UP is direction 2, and 328 is the value of the arrow key's scancode, printed in decimal like
    // the bitmask.
    EXPECT_EQ(direction->GetAxisDirectionMappingId(), "P1-S0-D2-KB328");
    EXPECT_EQ(button->GetMappingType(), MAPPING_TYPE_KEYBOARD);
    EXPECT_EQ(direction->GetMappingType(), MAPPING_TYPE_KEYBOARD);
    EXPECT_EQ(button->GetPhysicalDeviceType(), PhysicalDeviceType::Keyboard);
    EXPECT_EQ(button->GetPhysicalDeviceName(), "Keyboard");
    EXPECT_EQ(direction->GetPhysicalInputName(), "Key328") << "the window names the key";

    // The id follows the current port instead of being fixed at construction.
    button->SetPortIndex(3);
    EXPECT_EQ(button->GetButtonMappingId(), "P3-B32768-KB45");
}

TEST_F(KeyboardMapping, NamingTheKeyNeedsAnInitialisedWindow) {
    // Building the mapping and asking for the device name work without a window; only naming the
    // key needs one.
    KeyboardKeyToButtonMapping orphan(0, 0x8000, VESSA_KB_X, mDeck, nullptr, mCVars);
    EXPECT_EQ(orphan.GetPhysicalDeviceName(), "Keyboard");
    // The message is compared as well as the type, which a plain `EXPECT_THROW` would not do.
    // `FAIL` catches the case where nothing is thrown.
    try {
        orphan.GetPhysicalInputName();
        FAIL() << "no window";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "KeyboardKeyToAnyMapping requires Window dependency");
    }

    // This window exists but was never initialised, so the second check and its different message
    // are reached.
    auto unready = std::make_shared<Fakes::FakeWindow>(mConfig);
    KeyboardKeyToButtonMapping early(0, 0x8000, VESSA_KB_X, mDeck, unready, mCVars);
    try {
        early.GetPhysicalInputName();
        FAIL() << "window not initialised";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "KeyboardKeyToAnyMapping requires Window to be initialized");
    }
}

TEST_F(KeyboardMapping, SavesItsRecordToTheFileAndErasesItFromThere) {
    auto button = Button(0, 32768, static_cast<KbScancode>(45));
    button->SaveToConfig();
    // The record is stored under the mapping's own id. The test calls no save itself, so
    // `SaveToConfig` must have written the file.
    const auto record = SavedCVarAt("/gControllers/ButtonMappings/P0-B32768-KB45");
    EXPECT_EQ(record["ButtonMappingClass"], "KeyboardKeyToButtonMapping");
    EXPECT_EQ(record["Bitmask"], 32768);
    EXPECT_EQ(record["KeyboardScancode"], 45);

    button->EraseFromConfig();
    for (const char* field : {".ButtonMappingClass", ".Bitmask", ".KeyboardScancode"}) {
        EXPECT_FALSE(Has(std::string("gControllers.ButtonMappings.P0-B32768-KB45") + field)) << field;
    }
    // Erasing must reach the file too, or the mapping would return at the next load. A missing
    // node and an empty object both count as erased.
    const auto erased = SavedCVarAt("/gControllers/ButtonMappings/P0-B32768-KB45");
    EXPECT_TRUE(erased.is_null() || erased.empty()) << erased.dump();
}

TEST_F(KeyboardMapping, DirectionRecordKeepsStickAndDirection) {
    auto direction = Direction(1, RIGHT_STICK, DOWN, VESSA_KB_K);
    direction->SaveToConfig();
    const std::string key = "gControllers.AxisDirectionMappings.P1-S1-D3-KB37";
    EXPECT_STREQ(mCVars->GetString((key + ".AxisDirectionMappingClass").c_str(), ""),
                 "KeyboardKeyToAxisDirectionMapping");
    // The fallback -1 differs from each expected number, so a missing field fails the check
    // instead of passing by chance.
    EXPECT_EQ(mCVars->GetInteger((key + ".Stick").c_str(), -1), 1);
    EXPECT_EQ(mCVars->GetInteger((key + ".Direction").c_str(), -1), 3);
    EXPECT_EQ(mCVars->GetInteger((key + ".KeyboardScancode").c_str(), -1), 37);

    direction->EraseFromConfig();
    // The stick and direction fields must go too, along with the class and the key.
    for (const char* field : {".AxisDirectionMappingClass", ".Stick", ".Direction", ".KeyboardScancode"}) {
        EXPECT_FALSE(Has(key + field)) << field;
    }
}

} // namespace
