/*
 * Tests one controller together with its buttons, sticks, gyro, rumble and LED. Each test works on
 * port 2, because it starts empty and any mapping found there was added by the test. Results are
 * read either from the controller's own queries or from index 1 of the pumped pads.
 */
#include "DeckFixture.h"

#include "lumo/controller/controldevice/controller/ControllerLED.h"
#include "lumo/controller/controldevice/controller/ControllerRumble.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"

using namespace DeckTesting;

namespace {

// Port 2, which start-up leaves without mappings.
class Controller : public DeckTest {
protected:
    Controller() { Init(); }
    // Member initialisers run before the constructor body, so this pointer is taken before Init.
    // The tests rely on Init keeping the same controller object.
    std::shared_ptr<Lumo::Controller> mPort2 = Port(1);
};

} // namespace

TEST_F(Controller, MouseDefaultsGiveNoGyroOrLedButMarkThePortConfiguredAtOnce) {
    ASSERT_FALSE(mPort2->HasConfig());
    mPort2->AddDefaultMappings(Lumo::Mouse);
    EXPECT_EQ(mPort2->GetGyro()->GetGyroMapping(), nullptr);
    EXPECT_TRUE(mPort2->GetLED()->GetAllLEDMappings().empty());
    EXPECT_TRUE(mPort2->HasConfig());
    EXPECT_EQ(S.SavedConfig()["CVars"]["gControllers"]["Port2"]["HasConfig"], 1);
}

TEST_F(Controller, ClearingADeviceTypeTakesTheGyroOnlyWhenItIsOfThatType) {
    mPort2->GetGyro()->SetGyroMapping(std::make_shared<Fakes::ScriptedGyroMapping>(1, 1.0f, 1.0f));
    // The scripted gyro counts as a gamepad mapping, so clearing the keyboard must pass it by and
    // only the later gamepad clear removes it.
    mPort2->ClearAllMappingsForDeviceType(Lumo::Keyboard);
    EXPECT_NE(mPort2->GetGyro()->GetGyroMapping(), nullptr);
    mPort2->ClearAllMappingsForDeviceType(Lumo::SDLGamepad);
    EXPECT_EQ(mPort2->GetGyro()->GetGyroMapping(), nullptr);
}

TEST_F(Controller, KeyMappedToAButtonAndAStickDirectionReachesBoth) {
    mPort2->GetButton(Vessa::BTN_Z)
        ->AddButtonMapping(std::make_shared<Lumo::KeyboardKeyToButtonMapping>(1, Vessa::BTN_Z, Lumo::VESSA_KB_K, Deck,
                                                                              S.Window, S.Cvars));
    mPort2->GetLeftStick()->AddAxisDirectionMapping(
        Lumo::DOWN, std::make_shared<Lumo::KeyboardKeyToAxisDirectionMapping>(
                        1, Lumo::LEFT_STICK, Lumo::DOWN, Lumo::VESSA_KB_K, Deck, S.Window, S.Cvars));
    // The button uses the key first or last, but either way the event must go on to the stick: the
    // pad has to show both Z and a full push down, -85.
    EXPECT_TRUE(mPort2->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_K));
    const OSContPad pad = Pump()[1];
    EXPECT_EQ(pad.button, Vessa::BTN_Z);
    EXPECT_EQ(pad.stick_y, -85);
}

TEST_F(Controller, OnlyGamepadMappingsMeanNoKeyboardMappings) {
    MapButton(1, Vessa::BTN_A);
    EXPECT_TRUE(mPort2->HasMappingsForPhysicalDeviceType(Lumo::SDLGamepad));
    EXPECT_FALSE(mPort2->HasMappingsForPhysicalDeviceType(Lumo::Keyboard));
    // This LED is the only keyboard mapping on the port, so a true answer can come from nowhere
    // else.
    mPort2->GetLED()->AddLEDMapping(std::make_shared<Fakes::RecordingLEDMapping>(1, "kb-led", Lumo::Keyboard));
    EXPECT_TRUE(mPort2->HasMappingsForPhysicalDeviceType(Lumo::Keyboard)) << "the LED answers last";
}

TEST_F(Controller, BitmaskOfNoButtonHasNoButtonAndAddsNone) {
    // Taken before the lookups and compared after them, because a lookup that inserts missing keys
    // would return null and still grow the table.
    const size_t buttons = mPort2->GetAllButtons().size();
    EXPECT_EQ(buttons, 14u);
    EXPECT_EQ(mPort2->GetButton(0x0080), nullptr);
    EXPECT_EQ(mPort2->GetButtonByBitmask(0x0040), nullptr);
    EXPECT_EQ(mPort2->GetAllButtons().size(), buttons);
}

TEST_F(Controller, ListsEveryPartsMappings) {
    MapButton(1, Vessa::BTN_A);
    mPort2->GetRightStick()->AddAxisDirectionMapping(
        Lumo::UP, std::make_shared<Fakes::ScriptedAxisMapping>(1, Lumo::RIGHT_STICK, Lumo::UP, "u"));
    mPort2->GetGyro()->SetGyroMapping(std::make_shared<Fakes::ScriptedGyroMapping>(1, 0.0f, 0.0f));
    mPort2->GetRumble()->AddRumbleMapping(std::make_shared<Fakes::RecordingRumbleMapping>(1, "r"));
    mPort2->GetLED()->AddLEDMapping(std::make_shared<Fakes::RecordingLEDMapping>(1, "l"));
    // One mapping each from a button, a stick, the gyro, rumble and the LED makes 5, so a part
    // left out of the listing shows as a smaller number.
    EXPECT_EQ(mPort2->GetAllMappings().size(), 5u);
    mPort2->ClearAllMappings();
    EXPECT_TRUE(mPort2->GetAllMappings().empty());
}
