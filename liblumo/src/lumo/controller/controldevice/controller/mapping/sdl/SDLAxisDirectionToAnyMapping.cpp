/*
 * Describes the source side of gamepad-axis mappings: it holds an SDL axis number with a direction
 * and answers what to call it and what kind of axis it is. The number is stored unchecked, so
 * AxisIsInRange lets derived classes test it before asking SDL, and numbers SDL lacks still get a
 * name. Nothing here reads a gamepad.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToAnyMapping.h"

#include "lumo/controller/controldevice/controller/mapping/sdl/GamepadIcons.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

SDLAxisDirectionToAnyMapping::SDLAxisDirectionToAnyMapping(int32_t sdlControllerAxis, int32_t axisDirection)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad), mControllerAxis(sdlControllerAxis),
      mAxisDirection(static_cast<AxisDirection>(axisDirection)) {}

SDLAxisDirectionToAnyMapping::~SDLAxisDirectionToAnyMapping() = default;

std::string SDLAxisDirectionToAnyMapping::GetPhysicalDeviceName() {
    return "SDL Gamepad";
}

std::string SDLAxisDirectionToAnyMapping::GetPhysicalInputName() {
    const bool negative = mAxisDirection == NEGATIVE;
    switch (mControllerAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return StringHelper::Sprintf("Left Stick %s", negative ? ICON_ARROW_LEFT : ICON_ARROW_RIGHT);
    case SDL_CONTROLLER_AXIS_LEFTY:
        // SDL's Y axes grow downwards, so the negative half is up.
        return StringHelper::Sprintf("Left Stick %s", negative ? ICON_ARROW_UP : ICON_ARROW_DOWN);
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return StringHelper::Sprintf("Right Stick %s", negative ? ICON_ARROW_LEFT : ICON_ARROW_RIGHT);
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return StringHelper::Sprintf("Right Stick %s", negative ? ICON_ARROW_UP : ICON_ARROW_DOWN);
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return "LT";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return "RT";
    default:
        // The negative half of axis 7 is shown as "Axis 7" and a minus icon.
        return StringHelper::Sprintf("Axis %d %s", mControllerAxis, negative ? ICON_MINUS : ICON_PLUS);
    }
}

bool SDLAxisDirectionToAnyMapping::AxisIsTrigger() {
    return mControllerAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || mControllerAxis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// Relies on SDL numbering the four stick axes 0 to 3 in a row, before the triggers at 4 and 5.
bool SDLAxisDirectionToAnyMapping::AxisIsStick() {
    return mControllerAxis >= SDL_CONTROLLER_AXIS_LEFTX && mControllerAxis <= SDL_CONTROLLER_AXIS_RIGHTY;
}

bool SDLAxisDirectionToAnyMapping::AxisIsInRange() const {
    return mControllerAxis >= 0 && mControllerAxis < SDL_CONTROLLER_AXIS_MAX;
}

} // namespace Lumo
