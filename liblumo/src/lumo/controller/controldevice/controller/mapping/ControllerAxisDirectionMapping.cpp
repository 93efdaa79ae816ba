/*
 * Holds what mappings onto a stick direction share: the port, stick and direction they serve, and
 * checked access to the control deck.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"

#include "lumo/controller/controldeck/ControlDeck.h"

#include <stdexcept>

namespace Lumo {

ControllerAxisDirectionMapping::ControllerAxisDirectionMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                                               StickIndex stickIndex, Direction direction,
                                                               std::shared_ptr<ControlDeck> controlDeck)
    : ControllerInputMapping(physicalDeviceType), mPortIndex(portIndex), mStickIndex(stickIndex), mDirection(direction),
      mControlDeck(std::move(controlDeck)) {}

ControllerAxisDirectionMapping::~ControllerAxisDirectionMapping() = default;

int8_t ControllerAxisDirectionMapping::GetMappingType() {
    // ControllerStick compares this type with the wanted one before it offers an event, so a
    // mapping has to report its own type to receive input.
    return MAPPING_TYPE_UNKNOWN;
}

Direction ControllerAxisDirectionMapping::GetDirection() {
    return mDirection;
}

void ControllerAxisDirectionMapping::SetPortIndex(uint8_t portIndex) {
    mPortIndex = portIndex;
}

std::shared_ptr<ControlDeck> ControllerAxisDirectionMapping::GetControlDeck() const {
    // The pointer is tested first because the next check calls through it. Callers get a non-null,
    // initialized deck or a std::runtime_error.
    if (!mControlDeck) {
        throw std::runtime_error("ControllerAxisDirectionMapping requires ControlDeck dependency");
    }
    if (!mControlDeck->IsInitialized()) {
        throw std::runtime_error("ControllerAxisDirectionMapping requires ControlDeck to be initialized");
    }
    return mControlDeck;
}

} // namespace Lumo
