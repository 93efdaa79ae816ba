/*
 * Holds the SDL button number that gamepad-button mappings read, and turns it into a label for
 * display. Labels are looked up by number alone, without asking the connected gamepad, and a
 * number without a label of its own falls back to the generic form. ButtonIsInRange lets derived
 * classes check the number before they pass it to SDL.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToAnyMapping.h"

#include "lumo/controller/controldevice/controller/mapping/sdl/GamepadIcons.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

SDLButtonToAnyMapping::SDLButtonToAnyMapping(int32_t sdlControllerButton)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad), mControllerButton(sdlControllerButton) {}

SDLButtonToAnyMapping::~SDLButtonToAnyMapping() = default;

std::string SDLButtonToAnyMapping::GetPhysicalDeviceName() {
    return "SDL Gamepad";
}

// Button 20 gives B20; numbers SDL2 does not have, such as 25, get a name too.
std::string SDLButtonToAnyMapping::GetGenericButtonName() {
    return StringHelper::Sprintf("B%d", mControllerButton);
}

// Also turns away negative numbers, such as SDL_CONTROLLER_BUTTON_INVALID, which is -1.
bool SDLButtonToAnyMapping::ButtonIsInRange() const {
    return mControllerButton >= 0 && mControllerButton < SDL_CONTROLLER_BUTTON_MAX;
}

std::string SDLButtonToAnyMapping::GetPhysicalInputName() {
    // One set of names whatever the make of the gamepad.
    switch (mControllerButton) {
    // The case numbers are those of SDL_GameControllerButton, so 0 is the A button and 11 to 14
    // are the D-pad.
    case 0:
        return "A";
    case 1:
        return "B";
    case 2:
        return "X";
    case 3:
        return "Y";
    case 4:
        return "View";
    case 5:
        return "Xbox";
    case 6:
        return ICON_BARS;
    case 7:
        return "LS";
    case 8:
        return "RS";
    case 9:
        return "LB";
    case 10:
        return "RB";
    case 11:
        return StringHelper::Sprintf("D-Pad %s", ICON_ARROW_UP);
    case 12:
        return StringHelper::Sprintf("D-Pad %s", ICON_ARROW_DOWN);
    case 13:
        return StringHelper::Sprintf("D-Pad %s", ICON_ARROW_LEFT);
    case 14:
        return StringHelper::Sprintf("D-Pad %s", ICON_ARROW_RIGHT);
    case 15:
        return "Share";
    case 16:
        return "P1";
    case 17:
        return "P2";
    case 18:
        return "P3";
    case 19:
        return "P4";
    default:
        return GetGenericButtonName();
    }
}

} // namespace Lumo
