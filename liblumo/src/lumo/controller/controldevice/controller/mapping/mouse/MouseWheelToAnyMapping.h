#pragma once

// The wheel half of the wheel mappings: which way the wheel turns.

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"
#include "lumo/window/KeyboardScancodes.h"

#include <string>

namespace Lumo {

// Source half of the wheel mappings: one wheel direction, read from the deck's wheel handler.
class MouseWheelToAnyMapping : public virtual ControllerInputMapping {
public:
    explicit MouseWheelToAnyMapping(WheelDirection wheelDirection);
    ~MouseWheelToAnyMapping() override;

    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

protected:
    WheelDirection mWheelDirection;
};

} // namespace Lumo
