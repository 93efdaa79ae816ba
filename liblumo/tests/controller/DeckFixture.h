#pragma once

// The fixture the console deck's tests share: the deck composed as at start-up over a fake window and its own
// settings file, with frames pumped and scripted mappings added in one call.

#include "fakes/InputSetup.h"
#include "fakes/ScriptedMappings.h"
#include "liblumo/controller/ConsoleButtons.h"
#include "liblumo/controller/ControlDeck.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/ControllerGyro.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/window/gui/GuiWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace DeckTesting {

using Pads = std::array<OSContPad, MAXCONTROLLERS>;

// A GUI window that draws nothing: the menu that hands the gamepad to the GUI when it is shown.
class BlankWindow : public Lumo::GuiWindow {
public:
    using Lumo::GuiWindow::GuiWindow;
    void DrawElement() override {}
    void UpdateElement() override {}
};

// The console's deck composed as start-up composes it, over a fake window and a configuration file of its own.
class DeckTest : public ::testing::Test {
protected:
    void Init() { Deck->Init(&Bits); }

    // One pumped frame: the pump's records start cleared.
    Pads Pump() {
        Pads pads{};
        Deck->WriteToPad(pads.data());
        return pads;
    }

    std::shared_ptr<Lumo::Controller> Port(uint8_t port) { return Deck->GetControllerByPort(port); }

    // A scripted mapping of `button` on `port`, held or not.
    std::shared_ptr<Fakes::ScriptedButtonMapping> MapButton(uint8_t port, uint16_t button, bool held = true) {
        auto mapping = std::make_shared<Fakes::ScriptedButtonMapping>(port, button, "S" + std::to_string(button));
        mapping->Active = held;
        Port(port)->GetButton(button)->AddButtonMapping(mapping);
        return mapping;
    }

    Fakes::InputSetup<> S;
    std::shared_ptr<Vessa::ControlDeck> Deck = S.AddDeck(std::make_shared<Vessa::ControlDeck>(S.Window, S.Cvars));
    uint8_t Bits = 0;
};

} // namespace DeckTesting
