/*
 * Stores the device type given at construction and answers "Unknown" as the device name unless a
 * derived class overrides it.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerMapping.h"

namespace Lumo {

ControllerMapping::ControllerMapping(PhysicalDeviceType physicalDeviceType) : mPhysicalDeviceType(physicalDeviceType) {}

ControllerMapping::~ControllerMapping() = default;

std::string ControllerMapping::GetPhysicalDeviceName() {
    return "Unknown";
}

PhysicalDeviceType ControllerMapping::GetPhysicalDeviceType() {
    return mPhysicalDeviceType;
}

} // namespace Lumo
