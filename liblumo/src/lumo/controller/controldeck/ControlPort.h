#pragma once

// One port of the deck, which a device can be plugged into.

#include <cstdint>
#include <memory>

namespace Lumo {

class ControlDevice;
class Controller;

// One port of the control deck; holds at most one device.
class ControlPort {
public:
    explicit ControlPort(uint8_t portIndex);
    ControlPort(uint8_t portIndex, std::shared_ptr<ControlDevice> device);
    ~ControlPort();

    void Connect(std::shared_ptr<ControlDevice> device);
    void Disconnect();
    std::shared_ptr<ControlDevice> GetConnectedDevice();
    // The device when it is a controller, else empty.
    std::shared_ptr<Controller> GetConnectedController();

private:
    [[maybe_unused]] uint8_t mPortIndex;
    std::shared_ptr<ControlDevice> mDevice;
};

} // namespace Lumo
