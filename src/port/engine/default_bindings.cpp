/*
 * Builds the default control tables as plain data: each call returns a fresh set that ties pad
 * button bits and stick directions to keyboard keys, gamepad buttons and halves of gamepad axes.
 * It reads no settings and calls nothing in SDL, whose names serve only as constants.
 */
#include "port/engine/default_bindings.h"

namespace Port {

using namespace Lumo;

DefaultBindings MakeDefaultBindings() {
    // SDL's vertical stick axes grow downward, so minus is up on a Y axis and left on an X axis.
    // The triggers rest at zero and only rise, hence plus for both.
    constexpr int kMinus = -1;
    constexpr int kPlus = 1;
    DefaultBindings bindings;
    // Each entry has its own bit, so held buttons can be ORed into one 16-bit pad word.
    bindings.buttons = {
        {0x8000, "A", {VESSA_KB_X}, {SDL_CONTROLLER_BUTTON_A}, {}},
        {0x4000, "B", {VESSA_KB_Z}, {SDL_CONTROLLER_BUTTON_B}, {}},
        {0x2000,
         "Z",
         {VESSA_KB_SHIFT, VESSA_KB_SPACE},
         {},
         {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, kPlus}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kPlus}}},
        {0x1000, "Start", {VESSA_KB_ENTER}, {SDL_CONTROLLER_BUTTON_START}, {}},
        {0x0800, "DUp", {VESSA_KB_ARROWKEY_UP}, {SDL_CONTROLLER_BUTTON_DPAD_UP}, {}},
        {0x0400, "DDown", {VESSA_KB_ARROWKEY_DOWN}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {}},
        {0x0200, "DLeft", {VESSA_KB_ARROWKEY_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {}},
        {0x0100, "DRight", {VESSA_KB_ARROWKEY_RIGHT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, {}},
        {0x0020, "L", {VESSA_KB_Q}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {}},
        {0x0010, "R", {VESSA_KB_E}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}, {}},
        {0x0008, "CUp", {VESSA_KB_I}, {}, {{SDL_CONTROLLER_AXIS_RIGHTY, kMinus}}},
        {0x0004, "CDown", {VESSA_KB_K}, {}, {{SDL_CONTROLLER_AXIS_RIGHTY, kPlus}}},
        {0x0002, "CLeft", {VESSA_KB_J}, {}, {{SDL_CONTROLLER_AXIS_RIGHTX, kMinus}}},
        {0x0001, "CRight", {VESSA_KB_L}, {}, {{SDL_CONTROLLER_AXIS_RIGHTX, kPlus}}},
    };
    // Opposite directions share an axis and differ only in sign.
    bindings.leftStick = {
        {StickDirection::Up, VESSA_KB_W, SDL_CONTROLLER_AXIS_LEFTY, kMinus},
        {StickDirection::Down, VESSA_KB_S, SDL_CONTROLLER_AXIS_LEFTY, kPlus},
        {StickDirection::Left, VESSA_KB_A, SDL_CONTROLLER_AXIS_LEFTX, kMinus},
        {StickDirection::Right, VESSA_KB_D, SDL_CONTROLLER_AXIS_LEFTX, kPlus},
    };
    return bindings;
}

} // namespace Port
