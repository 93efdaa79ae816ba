/*
 * Joins the key half, which tracks one scancode, with the button half, which holds the port and
 * the bitmask. A key event changes just the held state; the pad changes when UpdatePad is called.
 */
#pragma once

// A key that presses a console button while it is held.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class KeyboardKeyToButtonMapping final : public KeyboardKeyToAnyMapping, public ControllerButtonMapping {
public:
    KeyboardKeyToButtonMapping(uint8_t portIndex, uint16_t bitmask, KbScancode scancode,
                               std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window,
                               std::shared_ptr<ConsoleVariable> consoleVariable);
    ~KeyboardKeyToButtonMapping() override;

    // ORs the bitmask into padButtons while the key is held and keyboard input is not blocked;
    // otherwise padButtons is left untouched.
    void UpdatePad(uint16_t& padButtons) override;
    int8_t GetMappingType() override;
    std::string GetButtonMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
