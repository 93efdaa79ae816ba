/*
 * Links a gamepad axis half, from SDLAxisDirectionToAnyMapping, to a button bitmask on one port,
 * from ControllerButtonMapping. UpdatePad adds the bitmask to the caller's word when a gamepad on
 * the port is past the threshold, and the id, save and erase methods keep the mapping as one
 * config record.
 */
#pragma once

// A gamepad axis half that presses a console button once pushed past the shared threshold.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class SDLAxisDirectionToButtonMapping final : public ControllerButtonMapping, public SDLAxisDirectionToAnyMapping {
public:
    SDLAxisDirectionToButtonMapping(uint8_t portIndex, uint16_t bitmask, int32_t sdlControllerAxis,
                                    int32_t axisDirection, std::shared_ptr<ControlDeck> controlDeck,
                                    std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLAxisDirectionToButtonMapping() override;

    // Only sets bits, so a released input shows only if the caller starts from a cleared word.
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
