#pragma once

// Making LED mappings from their saved records and from the gamepad the user touches while rebinding.

#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;

class LEDMappingFactory {
public:
    static std::shared_ptr<ControllerLEDMapping>
    CreateLEDMappingFromConfig(uint8_t portIndex, std::string id, std::shared_ptr<ConsoleVariable> consoleVariable,
                               std::shared_ptr<ControlDeck> controlDeck);

    // A dark LED mapping for the port when any input moves on one of its gamepads that has an LED.
    static std::shared_ptr<ControllerLEDMapping>
    CreateLEDMappingFromSDLInput(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                 std::shared_ptr<ControlDeck> controlDeck);
};

} // namespace Lumo
