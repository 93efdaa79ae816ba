/*
 * Holds the device plugged into a port and hands it out, either as it is or as a controller.
 */
#include "lumo/controller/controldeck/ControlPort.h"

#include "lumo/controller/controldevice/ControlDevice.h"
#include "lumo/controller/controldevice/controller/Controller.h"

#include <utility>

namespace Lumo {

ControlPort::ControlPort(uint8_t portIndex) : mPortIndex(portIndex) {}

ControlPort::ControlPort(uint8_t portIndex, std::shared_ptr<ControlDevice> device)
    : mPortIndex(portIndex), mDevice(std::move(device)) {}

ControlPort::~ControlPort() = default;

void ControlPort::Connect(std::shared_ptr<ControlDevice> device) {
    // Replaces whatever was plugged in; the port drops its share of the old device.
    mDevice = std::move(device);
}

void ControlPort::Disconnect() {
    mDevice.reset();
}

std::shared_ptr<ControlDevice> ControlPort::GetConnectedDevice() {
    return mDevice;
}

std::shared_ptr<Controller> ControlPort::GetConnectedController() {
    // The cast yields an empty pointer both for an empty port and for a device of another kind.
    return std::dynamic_pointer_cast<Controller>(mDevice);
}

} // namespace Lumo
