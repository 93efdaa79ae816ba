#pragma once

// The common base of every mapping that reads a host input, as opposed to those that drive an output.

#include "lumo/controller/controldevice/controller/mapping/ControllerMapping.h"

#include <string>

namespace Lumo {

// A mapping that feeds the pad. Source classes (the key, mouse button, wheel, gamepad button or axis half) and
// role bases derive from it virtually, so a concrete mapping has one of these whose names come from its source.
class ControllerInputMapping : public ControllerMapping {
public:
    explicit ControllerInputMapping(PhysicalDeviceType physicalDeviceType);
    ~ControllerInputMapping() override;

    virtual std::string GetPhysicalInputName();
};

} // namespace Lumo
