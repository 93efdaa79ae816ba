/*
 * Measures how fast a control deck turns held keys into pad state for all ports. The setup
 * replaces the mappings of each port with keyboard ones on consecutive scancodes, then sends
 * key-down events for every second scancode. No key-up follows, so the same keys stay held
 * throughout the timed loop, which does nothing but clear the pads and write them.
 */
#include "fakes/InputSetup.h"
#include "liblumo/controller/ControlDeck.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

// The pad write of one pumped frame (it runs every retrace): four ports, each with sixteen keyboard mappings
// (one per console button and two stick directions), half of them held.
void BM_WriteFourPadsFromSixteenMappingsEach(benchmark::State& state) {
    Fakes::InputSetup<> setup;
    auto deck = setup.AddDeck(std::make_shared<Vessa::ControlDeck>(setup.Window, setup.Cvars));
    uint8_t bits = 0;
    deck->Init(&bits);
    int key = Lumo::VESSA_KB_Q;
    for (uint8_t port = 0; port < MAXCONTROLLERS; port++) {
        auto controller = deck->GetControllerByPort(port);
        // Drops whatever Init left on the port, so that only the mappings added here are measured.
        controller->ClearAllMappings();
        for (const auto& [bitmask, button] : controller->GetAllButtons()) {
            button->AddButtonMapping(std::make_shared<Lumo::KeyboardKeyToButtonMapping>(
                port, bitmask, static_cast<Lumo::KbScancode>(key++), deck, setup.Window, setup.Cvars));
        }
        for (const Lumo::Direction direction : {Lumo::RIGHT, Lumo::UP}) {
            controller->GetLeftStick()->AddAxisDirectionMapping(
                direction, std::make_shared<Lumo::KeyboardKeyToAxisDirectionMapping>(
                               port, Lumo::LEFT_STICK, direction, static_cast<Lumo::KbScancode>(key++), deck,
                               setup.Window, setup.Cvars));
        }
    }
    // Needs the final value of key, so it must follow the mapping loops. With sixteen scancodes a
    // port, the even offsets 0 to 14 are held: seven of the fourteen buttons and RIGHT, but not
    // UP.
    for (int held = Lumo::VESSA_KB_Q; held < key; held += 2) {
        deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, static_cast<Lumo::KbScancode>(held));
    }
    std::array<OSContPad, MAXCONTROLLERS> pads{};
    for (auto _ : state) {
        // Each write starts from zeroed pads, so nothing carries over from the iteration before;
        // the clearing is part of the measured time.
        pads = {};
        deck->WriteToPad(pads.data());
        benchmark::DoNotOptimize(pads);
    }
}
BENCHMARK(BM_WriteFourPadsFromSixteenMappingsEach);

} // namespace
