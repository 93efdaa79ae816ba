/*
 * Holds what button mappings have in common: the port, the bitmask and a checked way to reach the
 * control deck. Concrete classes read the input and set the pad bits.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"

#include "lumo/controller/controldeck/ControlDeck.h"

#include <stdexcept>

namespace Lumo {

// ControllerInputMapping is a virtual base, so the concrete class must construct it itself; the
// initialiser here is skipped for a derived object.
ControllerButtonMapping::ControllerButtonMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                                 uint16_t bitmask, std::shared_ptr<ControlDeck> controlDeck)
    : ControllerInputMapping(physicalDeviceType), mPortIndex(portIndex), mBitmask(bitmask),
      mControlDeck(std::move(controlDeck)) {}

ControllerButtonMapping::~ControllerButtonMapping() = default;

int8_t ControllerButtonMapping::GetMappingType() {
    return MAPPING_TYPE_UNKNOWN;
}

uint16_t ControllerButtonMapping::GetBitmask() {
    return mBitmask;
}

void ControllerButtonMapping::SetPortIndex(uint8_t portIndex) {
    mPortIndex = portIndex;
}

std::shared_ptr<ControlDeck> ControllerButtonMapping::GetControlDeck() const {
    // Presence is tested first because the next check calls through the reference.
    if (!mControlDeck) {
        throw std::runtime_error("ControllerButtonMapping requires ControlDeck dependency");
    }
    if (!mControlDeck->IsInitialized()) {
        throw std::runtime_error("ControllerButtonMapping requires ControlDeck to be initialized");
    }
    return mControlDeck;
}

} // namespace Lumo
