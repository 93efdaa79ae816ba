/*
 * Tracks from mouse events whether one button is held, and supplies the device and input names for
 * it. The derived mappings read mKeyPressed when they are asked for their output.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAnyMapping.h"

#include <iterator>

namespace Lumo {

MouseButtonToAnyMapping::MouseButtonToAnyMapping(MouseBtn button)
    : ControllerInputMapping(PhysicalDeviceType::Mouse), mButton(button), mKeyPressed(false) {}

MouseButtonToAnyMapping::~MouseButtonToAnyMapping() = default;

// An event for another button returns false and leaves the state alone, so holding two buttons
// does not disturb either mapping.
bool MouseButtonToAnyMapping::ProcessMouseButtonEvent(bool isPressed, MouseBtn button) {
    if (button != mButton) {
        return false;
    }
    mKeyPressed = isPressed;
    return true;
}

std::string MouseButtonToAnyMapping::GetPhysicalDeviceName() {
    return "Mouse";
}

std::string MouseButtonToAnyMapping::GetPhysicalInputName() {
    // The button can come from a hand-edited record: never index past the table.
    if (mButton < 0 || mButton >= static_cast<int32_t>(std::size(mouseBtnNames))) {
        return mouseBtnNames[VESSA_MOUSE_BTN_UNKNOWN];
    }
    return mouseBtnNames[mButton];
}

} // namespace Lumo
