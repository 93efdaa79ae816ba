#pragma once

// Making gyro mappings from their saved records and from the gamepad the user moves while rebinding.

#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;

class GyroMappingFactory {
public:
    static std::shared_ptr<ControllerGyroMapping>
    CreateGyroMappingFromConfig(uint8_t portIndex, std::string id, std::shared_ptr<ConsoleVariable> consoleVariable,
                                std::shared_ptr<ControlDeck> controlDeck);

    // A gyro mapping for the port when any input moves on one of its gamepads that has a gyro; recalibrated.
    static std::shared_ptr<ControllerGyroMapping>
    CreateGyroMappingFromSDLInput(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                  std::shared_ptr<ControlDeck> controlDeck);
};

} // namespace Lumo
