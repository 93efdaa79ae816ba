#pragma once

// The gamepad half of the gamepad-button mappings: which button of the port's gamepads.

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"

#include <SDL2/SDL_gamecontroller.h>

#include <string>

namespace Lumo {

// Source half of the gamepad-button mappings. SDL2 numbers its controller buttons as SDL3 numbers its gamepad
// buttons, up to 20; SDL2 stops there, so saved buttons 21 to 25 never read as down.
class SDLButtonToAnyMapping : public virtual ControllerInputMapping {
public:
    explicit SDLButtonToAnyMapping(int32_t sdlControllerButton);
    ~SDLButtonToAnyMapping() override;

    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;
    std::string GetGenericButtonName();

protected:
    // Whether SDL2 has the button, so it can be asked about it.
    bool ButtonIsInRange() const;

    // An SDL_GameControllerButton kept as a plain int: a record may hold any number, and SDL's enum has no fixed
    // underlying type to hold it.
    int32_t mControllerButton;
};

} // namespace Lumo
