#pragma once

// The common base that lets a port hold any kind of input device.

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
