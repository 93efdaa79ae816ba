#pragma once

// The root of the mapping hierarchy, with the device and mapping kinds every mapping is filed under.

#include <cstdint>
#include <string>

namespace Lumo {

// The kind of host device a mapping reads or drives. Max is a count, never the type of a mapping.
enum PhysicalDeviceType : int32_t {
    Keyboard = 0,
    Mouse = 1,
    SDLGamepad = 2,
    Max = 3,
};

// What GetMappingType reports for button and axis-direction mappings. The buttons and sticks use it to pick the
// mappings that take keyboard or mouse-button events before casting them to their source class.
enum MappingType : int8_t {
    MAPPING_TYPE_UNKNOWN = -1,
    MAPPING_TYPE_GAMEPAD = 0,
    MAPPING_TYPE_KEYBOARD = 1,
    MAPPING_TYPE_MOUSE = 2,
};

// Root of every mapping: a binding between one host input or output and one element of one console pad.
// Mappings are created as shared objects of their concrete class and destroyed through that shared pointer.
class ControllerMapping {
public:
    explicit ControllerMapping(PhysicalDeviceType physicalDeviceType);
    virtual ~ControllerMapping();

    virtual std::string GetPhysicalDeviceName();
    PhysicalDeviceType GetPhysicalDeviceType();

protected:
    PhysicalDeviceType mPhysicalDeviceType;
};

} // namespace Lumo
