#pragma once

#include "lumo/controller/Controller.h"

#include <cstdint>
#include <memory>

namespace Lumo {

// The control deck's four ports, as far as the console OS calls reach it.
class ControlDeck {
public:
    virtual ~ControlDeck() = default;

    // Keeps the pointer, marks port 1 connected in the byte and binds the controllers to the deck.
    virtual void Init(uint8_t* controllerBits) = 0;
    // The controller connected to the port index, or empty.
    virtual std::shared_ptr<Controller> GetControllerByPort(uint8_t port) = 0;
    // Fills the pad records (console OSContPad) from the ports' controllers.
    virtual void WriteToPad(void* pads) = 0;
};

} // namespace Lumo
