#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToAnyMapping.h"

#include <iterator>

namespace Lumo {

MouseWheelToAnyMapping::MouseWheelToAnyMapping(WheelDirection wheelDirection)
    : ControllerInputMapping(PhysicalDeviceType::Mouse), mWheelDirection(wheelDirection) {}

MouseWheelToAnyMapping::~MouseWheelToAnyMapping() = default;

std::string MouseWheelToAnyMapping::GetPhysicalDeviceName() {
    return "Mouse";
}

std::string MouseWheelToAnyMapping::GetPhysicalInputName() {
    // The direction can come from a hand-edited record: never index past the table.
    if (mWheelDirection < 0 || mWheelDirection >= static_cast<int32_t>(std::size(wheelDirectionNames))) {
        return wheelDirectionNames[VESSA_WHEEL_UNKNOWN];
    }
    return wheelDirectionNames[mWheelDirection];
}

} // namespace Lumo
