#pragma once

// The game's default controls: console pad buttons and the left stick on keyboard keys and gamepad inputs, handed
// to the control deck when it is made.

#include "lumo/window/KeyboardScancodes.h"

#include <SDL_gamecontroller.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Port {

struct ButtonBinding {
    uint16_t bit = 0; // OSContPad button bit
    const char* name = "";
    std::vector<Lumo::KbScancode> keys;
    std::vector<SDL_GameControllerButton> gamepadButtons;
    // Axis and sign (+1 or -1).
    std::vector<std::pair<SDL_GameControllerAxis, int>> gamepadAxes;
};

enum class StickDirection : int { Left = 0, Right = 1, Up = 2, Down = 3 };

struct StickBinding {
    StickDirection direction = StickDirection::Up;
    Lumo::KbScancode key = Lumo::VESSA_KB_UNKNOWN;
    SDL_GameControllerAxis axis = SDL_CONTROLLER_AXIS_INVALID;
    int sign = 1;
};

struct DefaultBindings {
    std::vector<ButtonBinding> buttons;
    // The left stick; the right stick has no defaults.
    std::vector<StickBinding> leftStick;
};

DefaultBindings MakeDefaultBindings();

} // namespace Port
