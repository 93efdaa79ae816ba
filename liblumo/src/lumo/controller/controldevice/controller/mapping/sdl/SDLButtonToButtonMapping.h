/*
 * Joins an SDL gamepad button, handled through SDLButtonToAnyMapping, to a console button, handled
 * through ControllerButtonMapping, in one object.
 */
#pragma once

// A gamepad button that presses a console button while it is held.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

// Used here only as the target of a shared_ptr, so this declaration is enough and the config
// header need not be included.
class ConsoleVariable;

class SDLButtonToButtonMapping final : public SDLButtonToAnyMapping, public ControllerButtonMapping {
public:
    SDLButtonToButtonMapping(uint8_t portIndex, uint16_t bitmask, int32_t sdlControllerButton,
                             std::shared_ptr<ControlDeck> controlDeck,
                             std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLButtonToButtonMapping() override;

    // The button word comes in by reference and there is no return value, so any result reaches
    // the caller through `padButtons`.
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
