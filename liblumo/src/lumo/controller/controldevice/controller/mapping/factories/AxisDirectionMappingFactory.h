#pragma once

// Making stick-direction mappings, so that loading, defaults and rebinding build them alike.

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class Window;

// Builds stick-direction mappings from configuration records, from the deck's default tables and from live input.
// Mappings come back unsaved and unheld; the caller adds and saves what it keeps.
class AxisDirectionMappingFactory {
public:
    // The stick is the caller's; the record's Stick field is not read.
    static std::shared_ptr<ControllerAxisDirectionMapping>
    CreateAxisDirectionMappingFromConfig(uint8_t portIndex, StickIndex stickIndex, std::string id,
                                         std::shared_ptr<ConsoleVariable> consoleVariable,
                                         std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);

    static std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> CreateDefaultKeyboardAxisDirectionMappings(
        uint8_t portIndex, StickIndex stickIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
        std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);

    static std::vector<std::shared_ptr<ControllerAxisDirectionMapping>>
    CreateDefaultSDLAxisDirectionMappings(uint8_t portIndex, StickIndex stickIndex,
                                          std::shared_ptr<ConsoleVariable> consoleVariable,
                                          std::shared_ptr<ControlDeck> controlDeck);

    static std::shared_ptr<ControllerAxisDirectionMapping>
    CreateAxisDirectionMappingFromSDLInput(uint8_t portIndex, StickIndex stickIndex, Direction direction,
                                           std::shared_ptr<ConsoleVariable> consoleVariable,
                                           std::shared_ptr<ControlDeck> controlDeck);

    static std::shared_ptr<ControllerAxisDirectionMapping>
    CreateAxisDirectionMappingFromMouseWheelInput(uint8_t portIndex, StickIndex stickIndex, Direction direction,
                                                  std::shared_ptr<ConsoleVariable> consoleVariable,
                                                  std::shared_ptr<ControlDeck> controlDeck);
};

} // namespace Lumo
