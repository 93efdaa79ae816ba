/*
 * Joins the mouse-button half, which tracks one button, with the button half, which holds the port
 * and the bitmask. Events change the held state, and UpdatePad carries it into the pad.
 */
#pragma once

// A mouse button that presses a console button while it is held.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class MouseButtonToButtonMapping final : public MouseButtonToAnyMapping, public ControllerButtonMapping {
public:
    MouseButtonToButtonMapping(uint8_t portIndex, uint16_t bitmask, MouseBtn button,
                               std::shared_ptr<ControlDeck> controlDeck,
                               std::shared_ptr<ConsoleVariable> consoleVariable);
    ~MouseButtonToButtonMapping() override;

    // Can set the bits of the bitmask in padButtons but does not clear them on release; the caller
    // supplies the starting value.
    void UpdatePad(uint16_t& padButtons) override;
    int8_t GetMappingType() override;
    std::string GetButtonMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

private:
    // Used for saving and erasing the record; UpdatePad does not touch it.
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
