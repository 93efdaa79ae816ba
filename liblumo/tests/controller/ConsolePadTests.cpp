/*
 * Drives a control deck through its per-frame pad writes and checks what lands in the pad records:
 * buttons, sticks, gyro, simulated lag, blocked frames and the deck's own copy. Tests that need a
 * bare port clear its default mappings, add scripted ones and call Pump, whose result is indexed
 * from 0 for port 1. Lag counts the unblocked writes made so far, so the number and order of pumps
 * matter. Rumble requests travel the other way: they wait in the deck until a pump hands them to
 * the port's mappings.
 */
#include "DeckFixture.h"
#include "liblumo/CVarKeys.h"

#include "fakes/VirtualGamepad.h"
#include "fakes/Watchdog.h"
#include "lumo/controller/controldevice/controller/ControllerLED.h"
#include "lumo/controller/controldevice/controller/ControllerRumble.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLLEDMapping.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace DeckTesting;
using ::testing::ElementsAre;

namespace {

// Calling Init in the constructor means each test starts with port 1's default mappings loaded.
// The parameterised fixtures do not do this, so their test bodies call Init themselves.
class ConsolePads : public DeckTest {
protected:
    ConsolePads() { Init(); }
};

struct ButtonCase {
    uint16_t Bit;
    // Becomes the suffix of the generated test name, so it must be unique in the suite and use
    // only characters that a test name allows.
    const char* Name;
};

class ConsolePadButtons : public DeckTest, public ::testing::WithParamInterface<ButtonCase> {};

} // namespace

// Every console button sets exactly its own bit, on its own port only.
TEST_P(ConsolePadButtons, SetOnlyTheirOwnBitOnTheirOwnPort) {
    Init();
    const uint16_t bit = GetParam().Bit;
    // Start-up gives port 1 default mappings. With all four ports emptied, a bit seen below can
    // only come from the single mapping added to index 2.
    for (uint8_t port = 0; port < 4; port++) {
        Port(port)->ClearAllMappings();
    }
    MapButton(2, bit);
    const Pads pads = Pump();
    for (uint8_t port = 0; port < 4; port++) {
        EXPECT_EQ(pads[port].button, port == 2 ? bit : 0) << "port " << port + 1;
        EXPECT_EQ(pads[port].stick_x, 0);
        EXPECT_EQ(pads[port].right_stick_y, 0);
        EXPECT_EQ(pads[port].err_no, 0) << "never written";
    }
}

INSTANTIATE_TEST_SUITE_P(All, ConsolePadButtons,
                         ::testing::Values(ButtonCase{Vessa::BTN_A, "A"}, ButtonCase{Vessa::BTN_B, "B"},
                                           ButtonCase{Vessa::BTN_Z, "Z"}, ButtonCase{Vessa::BTN_START, "Start"},
                                           ButtonCase{Vessa::BTN_DUP, "DUp"}, ButtonCase{Vessa::BTN_DDOWN, "DDown"},
                                           ButtonCase{Vessa::BTN_DLEFT, "DLeft"},
                                           ButtonCase{Vessa::BTN_DRIGHT, "DRight"}, ButtonCase{Vessa::BTN_L, "L"},
                                           ButtonCase{Vessa::BTN_R, "R"}, ButtonCase{Vessa::BTN_CUP, "CUp"},
                                           ButtonCase{Vessa::BTN_CDOWN, "CDown"}, ButtonCase{Vessa::BTN_CLEFT, "CLeft"},
                                           ButtonCase{Vessa::BTN_CRIGHT, "CRight"}),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST_F(ConsolePads, DefaultKeysPressTheirButtonsInThePad) {
    // X is A and H is D-pad right in the default keyboard table.
    Deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_X);
    Deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_H);
    EXPECT_EQ(Pump()[0].button, Vessa::BTN_A | Vessa::BTN_DRIGHT);
    // Only X is released. H is still down, so its bit has to survive the release of another key.
    Deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_UP, Lumo::VESSA_KB_X);
    EXPECT_EQ(Pump()[0].button, Vessa::BTN_DRIGHT);
}

TEST_F(ConsolePads, SticksGoToTheirOwnFieldsAndTheGyroThroughItsMapping) {
    Port(0)->ClearAllMappings();
    // Both scripted axes report 85 in their own direction. Right counts as positive x, giving 85,
    // and down as negative y, giving -85; the axes without a mapping stay at 0.
    Port(0)->GetLeftStick()->AddAxisDirectionMapping(
        Lumo::RIGHT, std::make_shared<Fakes::ScriptedAxisMapping>(0, Lumo::LEFT_STICK, Lumo::RIGHT, "R", 85.0f));
    Port(0)->GetRightStick()->AddAxisDirectionMapping(
        Lumo::DOWN, std::make_shared<Fakes::ScriptedAxisMapping>(0, Lumo::RIGHT_STICK, Lumo::DOWN, "D", 85.0f));
    // Virtual joysticks have no motion sensors: a scripted gyro mapping stands in for the gamepad's.
    Port(0)->GetGyro()->SetGyroMapping(std::make_shared<Fakes::ScriptedGyroMapping>(0, 0.25f, -1.5f));

    const OSContPad pad = Pump()[0];
    EXPECT_EQ(pad.stick_x, 85);
    EXPECT_EQ(pad.stick_y, 0);
    EXPECT_EQ(pad.right_stick_x, 0);
    EXPECT_EQ(pad.right_stick_y, -85);
    EXPECT_FLOAT_EQ(pad.gyro_x, 0.25f);
    EXPECT_FLOAT_EQ(pad.gyro_y, -1.5f);
    EXPECT_EQ(pad.button, 0);
}

TEST_F(ConsolePads, ControllerInputMergesIntoWhatTheCallerAlreadyPut) {
    Port(0)->ClearAllMappings();
    MapButton(0, Vessa::BTN_A);
    Port(0)->GetLeftStick()->AddAxisDirectionMapping(
        Lumo::UP, std::make_shared<Fakes::ScriptedAxisMapping>(0, Lumo::LEFT_STICK, Lumo::UP, "U", 85.0f));
    Port(0)->GetGyro()->SetGyroMapping(std::make_shared<Fakes::ScriptedGyroMapping>(0, 2.0f, 3.0f));
    // The controller offers A, 85 for stick_y, 2 for gyro_x and 3 for gyro_y. Buttons combine, but
    // a stick or gyro field takes the controller's value only where the caller left 0, so here
    // only gyro_y changes, to 3.
    Pads pads{};
    pads[0].button = Vessa::BTN_Z;
    pads[0].stick_y = -7;
    pads[0].gyro_x = 1.0f;
    Deck->WriteToPad(pads.data());
    EXPECT_EQ(pads[0].button, Vessa::BTN_Z | Vessa::BTN_A) << "bits are ORed in";
    EXPECT_EQ(pads[0].stick_y, -7) << "a value already there stays";
    EXPECT_FLOAT_EQ(pads[0].gyro_x, 1.0f);
    EXPECT_FLOAT_EQ(pads[0].gyro_y, 3.0f);
}

namespace {
// Lag is the setting as stored, Effective the delay in frames the pad must show: 100 and -1 both
// end up as 6.
struct LagCase {
    int Lag;
    int Effective;
};
class InputLag : public DeckTest, public ::testing::WithParamInterface<LagCase> {};
} // namespace

// A press and a release both arrive min(lag, 6) pumped frames late; before enough frames exist the oldest record
// stands in, and a negative lag acts as the deepest.
TEST_P(InputLag, HoldsPressAndReleaseBackByFrames) {
    Init();
    Port(0)->ClearAllMappings();
    // Mapped but not pressed: passing false leaves Active off, and the loop below sets it frame by
    // frame.
    auto a = MapButton(0, Vessa::BTN_A, false);
    S.Cvars->Set(Vessa::kCVarSimulatedInputLag, GetParam().Lag);
    // The button is down in frames 8 to 15. At the deepest delay of 6 the pad shows it in frames
    // 14 to 21, so both the press and the release still fall inside the 24 frames.
    std::vector<bool> held(24, false);
    std::fill(held.begin() + 8, held.begin() + 16, true);
    for (size_t frame = 0; frame < held.size(); frame++) {
        a->Active = held[frame];
        // With a delay of 6, frame 3 falls back to index 0 and frame 14 reads index 8, the first
        // pressed one. The comparison has to come before the subtraction, which is unsigned and
        // would wrap round for early frames.
        const bool expected = held[frame >= size_t(GetParam().Effective) ? frame - GetParam().Effective : 0];
        EXPECT_EQ(Pump()[0].button == Vessa::BTN_A, expected) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, InputLag,
                         ::testing::Values(LagCase{0, 0}, LagCase{1, 1}, LagCase{2, 2}, LagCase{6, 6}, LagCase{100, 6},
                                           LagCase{-1, 6}));

TEST_F(ConsolePads, FirstReadShowsThePresentWhateverTheLag) {
    Port(0)->ClearAllMappings();
    MapButton(0, Vessa::BTN_START);
    S.Cvars->Set(Vessa::kCVarSimulatedInputLag, 3);
    // The queue holds just the record made by this read, so a lag of 3 finds nothing older to
    // return.
    EXPECT_EQ(Pump()[0].button, Vessa::BTN_START);
}

TEST_F(ConsolePads, BlockedFramesLeaveThePadsAndTheLagQueueAlone) {
    Port(0)->ClearAllMappings();
    auto a = MapButton(0, Vessa::BTN_A, false);
    S.Cvars->Set(Vessa::kCVarSimulatedInputLag, 1);
    // This pump and the next one queue a released record and then a pressed one, which is the
    // newest when the block begins.
    Pump();
    a->Active = true;
    Pump();

    Deck->BlockGameInput(7);
    // The button goes up while input is blocked. If the three blocked frames were queued, the read
    // after unblocking would look one record back and find a released button; because they are
    // skipped, it finds the pressed one.
    a->Active = false;
    for (int frame = 0; frame < 3; frame++) {
        Pads pads{};
        pads[0].button = Vessa::BTN_Z; // what the touch controls put there
        Deck->WriteToPad(pads.data());
        EXPECT_EQ(pads[0].button, Vessa::BTN_Z);
        EXPECT_EQ(pads[1].button, 0);
    }
    Deck->UnblockGameInput(7);
    EXPECT_EQ(Pump()[0].button, Vessa::BTN_A) << "one read late: the last unblocked frame, not a blocked one";
}

// The deck used to keep a pointer to the pump's records, which are gone once the pump returns.
TEST_F(ConsolePads, DeckKeepsItsOwnCopyOfTheLastPads) {
    EXPECT_FALSE(Deck->GetPads().has_value());
    Port(0)->ClearAllMappings();
    MapButton(0, Vessa::BTN_L);
    // Allocated separately so the records can be destroyed before the deck is asked for its pads.
    auto pumpRecords = std::make_unique<Pads>();
    Deck->WriteToPad(pumpRecords->data());
    pumpRecords.reset();
    ASSERT_TRUE(Deck->GetPads().has_value());
    EXPECT_EQ((*Deck->GetPads())[0].button, Vessa::BTN_L);

    Deck->BlockGameInput(1);
    // With the mapping gone, a refresh of the copy during the blocked pump would lose the bit, so
    // finding it still set shows the copy was left alone.
    Port(0)->GetButton(Vessa::BTN_L)->ClearAllButtonMappings();
    Pump();
    EXPECT_EQ((*Deck->GetPads())[0].button, Vessa::BTN_L) << "a blocked write keeps the last filled pads";
}

TEST_F(ConsolePads, RumbleAskedFromAConsoleThreadWaitsForThePump) {
    // Stays on port 2 for the whole test under its own id, so it should see each request whichever
    // pump delivers it.
    auto rumble = std::make_shared<Fakes::RecordingRumbleMapping>(1, "rec");
    Port(1)->GetRumble()->AddRumbleMapping(rumble);
    {
        Fakes::Watchdog watchdog("rumble requests from a console thread");
        std::thread console([&] {
            for (int i = 0; i < 50; i++) {
                // Starts and stops alternate, so a lost, repeated or reordered request breaks the
                // even and odd pattern checked at the end.
                Deck->PostRumbleRequest(1, i % 2 == 0);
            }
        });
        // The main thread keeps editing rumble mappings and pumping while the requests come in.
        for (int frame = 0; frame < 20; frame++) {
            auto other = std::make_shared<Fakes::RecordingRumbleMapping>(1, "other");
            Port(1)->GetRumble()->AddRumbleMapping(other);
            Pump();
            // Removes only the extra mapping by its id; the recording one must stay, or later
            // requests would go unrecorded.
            Port(1)->GetRumble()->ClearRumbleMappingId("other");
        }
        console.join();
    }
    // The console thread may post after the loop's last pump. One more pump after the join
    // collects those requests, and only then must the count be 50.
    Pump();
    ASSERT_EQ(rumble->Calls.size(), 50u);
    for (size_t i = 0; i < rumble->Calls.size(); i++) {
        EXPECT_EQ(rumble->Calls[i], i % 2 == 0 ? "start" : "stop") << "in the order asked, " << i;
    }
    Pump();
    EXPECT_EQ(rumble->Calls.size(), 50u) << "each request is applied once";
}

TEST_F(ConsolePads, RumbleGoesThroughWhileGameInputIsBlocked) {
    auto rumble = std::make_shared<Fakes::RecordingRumbleMapping>(0, "rec");
    Port(0)->GetRumble()->AddRumbleMapping(rumble);
    Deck->BlockGameInput(2);
    Deck->PostRumbleRequest(0, true);
    Deck->PostRumbleRequest(9, true); // no such port: dropped
    Pump();
    // Matches the complete list, so the request for port 9 would show up as a second start if it
    // were redirected here.
    EXPECT_THAT(rumble->Calls, ElementsAre("start"));
}

// A real device path: SDL's virtual joystick opened as a game controller and read through the default mappings.
TEST_F(ConsolePads, VirtualGamepadPressesButtonsMovesTheStickAndTakesRumbleAndLed) {
    // The order matters: SDL's subsystem has to be up before the virtual gamepad is attached, and
    // the deck finds the gamepad only when it refreshes afterwards. Locals are destroyed in
    // reverse, so the gamepad goes before the subsystem.
    Fakes::SdlGamepadSubsystem subsystem;
    Fakes::VirtualGamepad gamepad;
    Deck->GetConnectedPhysicalDeviceManager()->RefreshConnectedSDLGamepads();

    gamepad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    // 32767 is the top of SDL's signed 16-bit axis range, meaning the stick is pushed fully right.
    gamepad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    OSContPad pad = Pump()[0];
    EXPECT_EQ(pad.button & Vessa::BTN_A, Vessa::BTN_A);
    // A lower bound is enough, since the exact figure depends on how the default mapping scales a
    // full push.
    EXPECT_GE(pad.stick_x, 80);
    EXPECT_EQ(pad.stick_y, 0);
    EXPECT_EQ(Pump()[1].button, 0) << "a new gamepad is read by port 1 only";

    gamepad.SetButton(SDL_CONTROLLER_BUTTON_A, false);
    gamepad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad = Pump()[0];
    EXPECT_EQ(pad.button, 0);
    EXPECT_EQ(pad.stick_x, 0);

    Deck->PostRumbleRequest(0, true);
    Pump();
    ASSERT_FALSE(gamepad.Rumbles.empty()) << "port 1 has the default gamepad rumble";
    EXPECT_GT(gamepad.Rumbles.back().Low, 0);
    Deck->PostRumbleRequest(0, false);
    Pump();
    EXPECT_EQ(gamepad.Rumbles.back().Low, 0);

    Port(0)->GetLED()->AddLEDMapping(
        std::make_shared<Lumo::SDLLEDMapping>(0, Lumo::LED_COLOR_SOURCE_GAME, Color_RGB8{0, 0, 0}, Deck, S.Cvars));
    // No pump runs between this call and the checks, so unlike rumble the colour must reach the
    // device at once. The mapping follows the game's colour, not the black given to its
    // constructor.
    Port(0)->GetLED()->SetLEDColor(Color_RGB8{10, 20, 30});
    ASSERT_FALSE(gamepad.Leds.empty());
    EXPECT_EQ(gamepad.Leds.back().R, 10);
    EXPECT_EQ(gamepad.Leds.back().G, 20);
    EXPECT_EQ(gamepad.Leds.back().B, 30);
    // The deck outlives this test body, so it has to close its handle while the gamepad and SDL's
    // subsystem still exist.
    Deck->GetConnectedPhysicalDeviceManager()->CloseConnectedSDLGamepads();
}
