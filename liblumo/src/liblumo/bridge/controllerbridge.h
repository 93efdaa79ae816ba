#pragma once

#include "lumo/controller/controldeck/ControlDeck.h"

#include <cstdint>
#include <memory>

// The control deck for code without a context at hand (the frame pump, the console OS, the launcher); empty until
// start-up registers one.
void ControllerSetControlDeck(std::shared_ptr<Lumo::ControlDeck> controlDeck);
std::shared_ptr<Lumo::ControlDeck> ControllerGetControlDeck();

extern "C" {
// Game input blocking under plain names; nothing happens while no deck is set.
void ControllerBlockGameInput(uint16_t inputBlockId);
void ControllerUnblockGameInput(uint16_t inputBlockId);
}
