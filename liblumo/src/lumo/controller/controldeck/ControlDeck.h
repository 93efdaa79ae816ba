#pragma once

#include "lumo/controller/Controller.h"
#include "lumo/core/Component.h"
#include "lumo/window/KeyboardScancodes.h"

#include <cstdint>
#include <memory>

namespace Lumo {

// The component that owns the four input ports. The input subsystem supplies the concrete deck; the GUI host looks
// it up in its context for the device window, and the console OS calls reach the ports through it.
class ControlDeck : public Component {
public:
    ControlDeck();
    ~ControlDeck() override;

    using Component::Init;
    // Keeps the pointer, marks port 1 connected in the byte and binds the controllers to the deck.
    virtual void Init(uint8_t* controllerBits) = 0;
    // The controller connected to the port index, or empty.
    virtual std::shared_ptr<Controller> GetControllerByPort(uint8_t port) = 0;
    // Fills the pad records (console OSContPad) from the ports' controllers.
    virtual void WriteToPad(void* pads) = 0;

    // Event routing from the window: whether any mapping of any controller used the event. No mapping here uses
    // one; the input subsystem's deck routes them to its controllers.
    virtual bool ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode);
    virtual bool ProcessMouseButtonEvent(bool isPressed, MouseBtn button);
};

} // namespace Lumo
