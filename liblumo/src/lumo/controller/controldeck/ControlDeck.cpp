#include "lumo/controller/controldeck/ControlDeck.h"

namespace Lumo {

ControlDeck::ControlDeck() : Component("ControlDeck", nullptr) {}

ControlDeck::~ControlDeck() = default;

} // namespace Lumo

namespace Lumo {

bool ControlDeck::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    return false;
}

bool ControlDeck::ProcessMouseButtonEvent(bool isPressed, MouseBtn button) {
    return false;
}

} // namespace Lumo
