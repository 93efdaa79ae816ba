#pragma once

// The gamepad half of the axis mappings: which axis of the port's gamepads, and which half of it.

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"

#include <SDL2/SDL_gamecontroller.h>

#include <string>

namespace Lumo {

// Source half of the gamepad-axis mappings: one axis and which half of it (negative or positive) counts.
class SDLAxisDirectionToAnyMapping : public virtual ControllerInputMapping {
public:
    SDLAxisDirectionToAnyMapping(int32_t sdlControllerAxis, int32_t axisDirection);
    ~SDLAxisDirectionToAnyMapping() override;

    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;
    bool AxisIsTrigger();
    bool AxisIsStick();

protected:
    // Whether SDL2 has the axis, so it can be asked about it.
    bool AxisIsInRange() const;

    // An SDL_GameControllerAxis kept as a plain int, as the button source does.
    int32_t mControllerAxis;
    AxisDirection mAxisDirection;
};

} // namespace Lumo
