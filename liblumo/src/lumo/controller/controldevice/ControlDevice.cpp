/*
 * Stores the port index that derived devices read.
 */
#include "lumo/controller/controldevice/ControlDevice.h"

namespace Lumo {

ControlDevice::ControlDevice(uint8_t portIndex) : mPortIndex(portIndex) {}

ControlDevice::~ControlDevice() = default;

} // namespace Lumo
