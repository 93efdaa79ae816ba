/*
 * Builds the console's controller ports on top of the framework's control deck and fills the
 * game's pad array from them. The shorter constructors delegate to the first one, which creates a
 * controller for each port. WriteToPad leads to WriteToOSContPad, which refreshes input, sends
 * rumble, reads the connected controllers and keeps a copy of the pads for GetPads.
 */
#include "liblumo/controller/ControlDeck.h"

#include "liblumo/controller/Controller.h"
#include "liblumo/controller/ControllerDefaultMappings.h"
#include "liblumo/libhexos/os_cont_buttons.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>

namespace Vessa {

// Only the default mappings are moved into the base; the other arguments are copied because the
// body still reads them.
ControlDeck::ControlDeck(std::vector<uint16_t> additionalBitmasks,
                         std::shared_ptr<Lumo::ControllerDefaultMappings> controllerDefaultMappings,
                         std::unordered_map<uint16_t, std::string> buttonNames, std::shared_ptr<Lumo::Window> window,
                         std::shared_ptr<Lumo::ConsoleVariable> consoleVariables)
    : Lumo::ControlDeck(additionalBitmasks, std::move(controllerDefaultMappings), buttonNames, window,
                        consoleVariables) {
    std::vector<uint16_t> bitmasks;
    // The default names give 14 bits in no fixed order; the additional ones follow, and a bit
    // present in both appears twice.
    for (const auto& [bitmask, name] : buttonNames) {
        bitmasks.push_back(bitmask);
    }
    bitmasks.insert(bitmasks.end(), additionalBitmasks.begin(), additionalBitmasks.end());
    for (uint8_t port = 0; port < MAXCONTROLLERS; port++) {
        auto controller = std::make_shared<Controller>(port, bitmasks, consoleVariables, nullptr, window);
        mPorts.push_back(std::make_shared<Lumo::ControlPort>(port, controller));
    }
}

ControlDeck::ControlDeck(std::vector<uint16_t> additionalBitmasks, std::shared_ptr<Lumo::Window> window,
                         std::shared_ptr<Lumo::ConsoleVariable> consoleVariables)
    : ControlDeck(std::move(additionalBitmasks), std::make_shared<ControllerDefaultMappings>(), ConsoleButtonNames(),
                  std::move(window), std::move(consoleVariables)) {}

ControlDeck::ControlDeck(std::shared_ptr<Lumo::Window> window, std::shared_ptr<Lumo::ConsoleVariable> consoleVariables)
    : ControlDeck(std::vector<uint16_t>{}, std::move(window), std::move(consoleVariables)) {}

ControlDeck::~ControlDeck() = default;

std::unordered_map<uint16_t, std::string> ControlDeck::ConsoleButtonNames() {
    return {
        {A_BUTTON, "A"},     {B_BUTTON, "B"},       {Z_TRIG, "Z"},         {START_BUTTON, "Start"}, {U_JPAD, "DUp"},
        {D_JPAD, "DDown"},   {L_JPAD, "DLeft"},     {R_JPAD, "DRight"},    {L_TRIG, "L"},           {R_TRIG, "R"},
        {U_CBUTTONS, "CUp"}, {D_CBUTTONS, "CDown"}, {L_CBUTTONS, "CLeft"}, {R_CBUTTONS, "CRight"},
    };
}

// The pointer must lead to at least MAXCONTROLLERS OSContPad entries, since the whole range is
// copied afterwards.
void ControlDeck::WriteToPad(void* pads) {
    WriteToOSContPad(static_cast<OSContPad*>(pads));
}

void ControlDeck::WriteToOSContPad(OSContPad* pads) {
    // Pumping comes first so that the reads below see SDL's current device state.
    SDL_PumpEvents();
    GetWheelHandler()->Update();
    // Rumble is output: it goes through even while game input is blocked.
    ApplyRumbleRequests();
    // While blocked, both the caller's pads and the stored copy keep their earlier contents.
    if (AllGameInputBlocked()) {
        return;
    }
    for (size_t i = 0; i < mPorts.size() && i < MAXCONTROLLERS; i++) {
        // A port without a connected controller leaves its entry as the caller passed it.
        if (auto controller = mPorts[i]->GetConnectedController()) {
            controller->ReadToPad(&pads[i]);
        }
    }
    Pads copy;
    std::copy(pads, pads + MAXCONTROLLERS, copy.begin());
    mPads = copy;
}

// Empty until the first WriteToOSContPad call that gets past the input block.
std::optional<ControlDeck::Pads> ControlDeck::GetPads() const {
    return mPads;
}

} // namespace Vessa
