/*
 * Joins a wheel direction, the source from MouseWheelToAnyMapping, with a button bitmask on one
 * port, the target from ControllerButtonMapping. UpdatePad gets the pad's buttons by reference,
 * and the id, save and erase methods are there to keep the mapping in the config.
 */
#pragma once

// A wheel direction that presses a console button while the wheel turns that way.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class MouseWheelToButtonMapping final : public MouseWheelToAnyMapping, public ControllerButtonMapping {
public:
    MouseWheelToButtonMapping(uint8_t portIndex, uint16_t bitmask, WheelDirection wheelDirection,
                              std::shared_ptr<ControlDeck> controlDeck,
                              std::shared_ptr<ConsoleVariable> consoleVariable);
    ~MouseWheelToButtonMapping() override;

    void UpdatePad(uint16_t& padButtons) override;
    int8_t GetMappingType() override;
    std::string GetButtonMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

private:
    // Shared ownership keeps the variable store alive for as long as this mapping exists.
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
