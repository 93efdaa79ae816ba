#pragma once

// The mouse half of the mouse-button mappings: which button, and whether it is held.

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"
#include "lumo/window/KeyboardScancodes.h"

#include <string>

namespace Lumo {

// Source half of the mouse-button mappings: one button and whether it is held. Buttons arrive as events.
class MouseButtonToAnyMapping : public virtual ControllerInputMapping {
public:
    explicit MouseButtonToAnyMapping(MouseBtn button);
    ~MouseButtonToAnyMapping() override;

    // Updates the held state; returns whether the event concerned this mapping.
    bool ProcessMouseButtonEvent(bool isPressed, MouseBtn button);
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

protected:
    MouseBtn mButton;
    bool mKeyPressed;
};

} // namespace Lumo
