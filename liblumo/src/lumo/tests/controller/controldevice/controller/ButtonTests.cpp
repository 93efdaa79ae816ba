/*
 * Drives one ControllerButton, for port index 0 and bit 0x8000, through its mappings, its saved id
 * list and its capture of a new key. Scripted mappings stand in where a test needs a fixed state
 * or a count of saves and erases, and real keyboard mappings where events matter. Results are read
 * in two ways: the button word after UpdatePad, and the "CVars" block of the file on disk. The
 * second shows that the button has saved, since the tests do not call Save themselves.
 */
#include "../../MappingFixture.h"

#include "fakes/ScriptedMappings.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace MappingTesting;
using ::testing::UnorderedElementsAre;

namespace {

constexpr uint16_t kA = 0x8000;
constexpr uint16_t kB = 0x4000;
// A JSON pointer to the id list: 32768 is kA in decimal, and port index 0 is written as Port1.
const char* const kAKey = "/gControllers/Port1/Buttons/32768ButtonMappingIds";

class ButtonTest : public MappingTest {
protected:
    std::shared_ptr<Lumo::ControllerButton> mButton =
        std::make_shared<Lumo::ControllerButton>(0, kA, mCVars, mDeck, mWindow);

    // Attaches a scripted mapping without saving it, and returns it so that the test can look at
    // its counters later.
    std::shared_ptr<Fakes::ScriptedButtonMapping> Add(const std::string& id, bool active,
                                                      Lumo::PhysicalDeviceType type = Lumo::SDLGamepad) {
        auto mapping = std::make_shared<Fakes::ScriptedButtonMapping>(0, kA, id, type);
        mapping->Active = active;
        mButton->AddButtonMapping(mapping);
        return mapping;
    }
    // The mapping is not attached to the button. Two calls with the same key and bit give mappings
    // with the same id, which the capture test uses to name the one to edit.
    std::shared_ptr<Lumo::KeyboardKeyToButtonMapping> Key(Lumo::KbScancode key, uint16_t bitmask = kA) {
        return std::make_shared<Lumo::KeyboardKeyToButtonMapping>(0, bitmask, key, mDeck, mWindow, mCVars);
    }
    // UpdatePad changes the word in place, so bits passed in start show whether it keeps what was
    // already set.
    uint16_t Read(uint16_t start = 0) {
        mButton->UpdatePad(start);
        return start;
    }
};

} // namespace

TEST_F(ButtonTest, MappingsOnlyEverSetTheBit) {
    EXPECT_EQ(Read(kB), kB) << "no mapping leaves the word";
    Add("idle", false);
    EXPECT_EQ(Read(kA | kB), kA | kB) << "an inactive mapping never clears a bit";
    Add("one", true);
    // Two active mappings set the same bit, and the result is still 0x8000: the bits are combined,
    // not added.
    Add("two", true);
    EXPECT_EQ(Read(), kA);
}

TEST_F(ButtonTest, IdListEndsEveryIdWithACommaAndGoesWhenEmpty) {
    Add("first", false);
    Add("second", false);
    mButton->SaveButtonMappingIdsToConfig();
    const auto saved = SavedCVarAt(kAKey);
    ASSERT_TRUE(saved.is_string());
    EXPECT_EQ(saved.get<std::string>().back(), ',');
    // The order of the saved ids is left open, so the comparison ignores it.
    EXPECT_THAT(Lumo::SplitMappingIdList(saved), UnorderedElementsAre("first", "second"));

    mButton->ClearAllButtonMappings();
    // The key itself is removed; an empty string is not left behind.
    EXPECT_TRUE(SavedCVarAt(kAKey).is_null());
    EXPECT_TRUE(mButton->GetAllButtonMappings().empty());
}

TEST_F(ButtonTest, ClearingGamepadMappingsKeepsKeyboardAndMouse) {
    auto pad = Add("pad", false, Lumo::SDLGamepad);
    Add("kb", false, Lumo::Keyboard);
    Add("mouse", false, Lumo::Mouse);
    mButton->ClearAllButtonMappingsForDeviceType(Lumo::SDLGamepad);
    EXPECT_EQ(pad->Erases, 1);
    EXPECT_THAT(Lumo::SplitMappingIdList(SavedCVarAt(kAKey)), UnorderedElementsAre("kb", "mouse"));
}

TEST_F(ButtonTest, MouseDefaultsAddNothingButSaveWhatIsThere) {
    auto existing = Add("pad", false);
    // There is no mouse default for a button, yet the call still saves the mapping already present
    // and writes the id list.
    mButton->AddDefaultMappings(Lumo::Mouse);
    EXPECT_EQ(mButton->GetAllButtonMappings().size(), 1u);
    EXPECT_EQ(existing->Saves, 1);
    EXPECT_EQ(SavedCVarAt(kAKey), "pad,");
}

TEST_F(ButtonTest, ReloadSkipsIdsWhoseRecordIsGone) {
    auto key = Key(Lumo::VESSA_KB_X);
    key->SaveToConfig();
    // The list names two ids, but a record was saved for the first one alone, so the reload must
    // build one mapping and pass over the other.
    mCVars->SetString("gControllers.Port1.Buttons.32768ButtonMappingIds",
                      (key->GetButtonMappingId() + ",P1-B32768-KB99,").c_str());
    mButton->ReloadAllMappingsFromConfig();
    ASSERT_EQ(mButton->GetAllButtonMappings().size(), 1u);
    EXPECT_NE(mButton->GetButtonMappingById(key->GetButtonMappingId()), nullptr);

    mCVars->ClearVariable("gControllers.Port1.Buttons.32768ButtonMappingIds");
    mButton->ReloadAllMappingsFromConfig();
    EXPECT_TRUE(mButton->GetAllButtonMappings().empty()) << "a missing key loads none";
}

TEST_F(ButtonTest, OnlyTheFirstKeyboardMappingOfAKeySeesIt) {
    mButton->AddButtonMapping(Key(Lumo::VESSA_KB_X, kA));
    mButton->AddButtonMapping(Key(Lumo::VESSA_KB_X, kB));
    EXPECT_TRUE(mButton->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_X));
    const uint16_t word = Read();
    // The mapping that takes the event first ends its journey, so one of the two bits is set and
    // not both. Which one is left open, as the order of the mappings is not fixed.
    EXPECT_TRUE(word == kA || word == kB) << std::hex << word;
}

TEST_F(ButtonTest, CaptureTakesAKeyDownAndMakesAKeyboardMapping) {
    mButton->AddButtonMapping(Key(Lumo::VESSA_KB_X));
    // With no key pressed yet this returns false and leaves the capture waiting, so the next
    // key-down goes to it instead of the mappings.
    EXPECT_FALSE(mButton->AddOrEditButtonMappingFromRawPress(kA, ""));
    EXPECT_TRUE(mButton->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_X));
    EXPECT_EQ(Read(), 0) << "the capture took the key-down";
    mButton->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_UP, Lumo::VESSA_KB_X); // reaches the mappings
    EXPECT_EQ(Read(), 0);

    EXPECT_TRUE(mButton->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_Q));
    // The id of the X mapping asks for an edit: the captured Q takes its place, so the count stays
    // at one.
    EXPECT_TRUE(mButton->AddOrEditButtonMappingFromRawPress(kA, Key(Lumo::VESSA_KB_X)->GetButtonMappingId()));
    EXPECT_EQ(mButton->GetAllButtonMappings().size(), 1u) << "the edited mapping was replaced";
    EXPECT_EQ(SavedCVarAt("/gControllers/Port1/HasConfig"), 1);
    // The capture has ended with the successful call, so this second Q press reaches the new
    // mapping and sets the bit.
    EXPECT_TRUE(mButton->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_Q));
    EXPECT_EQ(Read(), kA);
}
