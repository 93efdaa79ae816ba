#pragma once

// Making button mappings, so that loading, defaults and rebinding build them alike.

#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class Window;

// Builds button mappings from configuration records, from the deck's default tables and from live input.
// Mappings come back unsaved and unheld; the caller adds and saves what it keeps.
class ButtonMappingFactory {
public:
    // An invalid record is removed from the configuration (which is saved) and gives an empty pointer; an unknown
    // class gives an empty pointer and leaves the record alone.
    static std::shared_ptr<ControllerButtonMapping>
    CreateButtonMappingFromConfig(uint8_t portIndex, std::string id, std::shared_ptr<ConsoleVariable> consoleVariable,
                                  std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);

    static std::vector<std::shared_ptr<ControllerButtonMapping>>
    CreateDefaultKeyboardButtonMappings(uint8_t portIndex, uint16_t bitmask,
                                        std::shared_ptr<ConsoleVariable> consoleVariable,
                                        std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);

    static std::vector<std::shared_ptr<ControllerButtonMapping>>
    CreateDefaultSDLButtonMappings(uint8_t portIndex, uint16_t bitmask,
                                   std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck);

    // The first gamepad button held, else the first axis pushed past 70 %, on the port's gamepads; else empty.
    static std::shared_ptr<ControllerButtonMapping>
    CreateButtonMappingFromSDLInput(uint8_t portIndex, uint16_t bitmask,
                                    std::shared_ptr<ConsoleVariable> consoleVariable,
                                    std::shared_ptr<ControlDeck> controlDeck);

    // The wheel direction of this frame (horizontal first); else empty.
    static std::shared_ptr<ControllerButtonMapping>
    CreateButtonMappingFromMouseWheelInput(uint8_t portIndex, uint16_t bitmask,
                                           std::shared_ptr<ConsoleVariable> consoleVariable,
                                           std::shared_ptr<ControlDeck> controlDeck);
};

} // namespace Lumo
