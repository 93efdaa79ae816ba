#pragma once

// Making rumble mappings from their saved records, for a new gamepad and from the gamepad the user touches while
// rebinding.

#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;

class RumbleMappingFactory {
public:
    static std::shared_ptr<ControllerRumbleMapping>
    CreateRumbleMappingFromConfig(uint8_t portIndex, std::string id, std::shared_ptr<ConsoleVariable> consoleVariable,
                                  std::shared_ptr<ControlDeck> controlDeck);

    // One rumble mapping at 50 % for a gamepad, none for other devices.
    static std::vector<std::shared_ptr<ControllerRumbleMapping>>
    CreateDefaultSDLRumbleMappings(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                   std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck);

    // A rumble mapping for the port when any input moves on one of its gamepads that can rumble.
    static std::shared_ptr<ControllerRumbleMapping>
    CreateRumbleMappingFromSDLInput(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                    std::shared_ptr<ControlDeck> controlDeck);
};

} // namespace Lumo
