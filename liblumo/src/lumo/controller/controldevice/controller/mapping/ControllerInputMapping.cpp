/*
 * Passes the device type to the root class and supplies "Unknown" as the input name for mappings
 * that do not override it.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"

namespace Lumo {

ControllerInputMapping::ControllerInputMapping(PhysicalDeviceType physicalDeviceType)
    : ControllerMapping(physicalDeviceType) {}

ControllerInputMapping::~ControllerInputMapping() = default;

std::string ControllerInputMapping::GetPhysicalInputName() {
    return "Unknown";
}

} // namespace Lumo
