#pragma once

#include <cstdint>

namespace Lumo {

// Base of every input device that a control port can hold.
class ControlDevice {
public:
    explicit ControlDevice(uint8_t portIndex);
    virtual ~ControlDevice();

protected:
    uint8_t mPortIndex;
};

} // namespace Lumo
