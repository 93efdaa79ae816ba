#pragma once

// Reading which gamepad input or wheel direction the user gives while rebinding; shared by the factories.

#include "lumo/window/KeyboardScancodes.h"

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Lumo {

class ControlDeck;

// A gamepad input caught while the user rebinds: a button, or an axis pushed past 70 % one way.
struct CapturedSDLInput {
    bool IsButton;
    int32_t Number;        // the SDL button or axis
    int32_t AxisDirection; // -1 or 1 for an axis
};

// Probes the port's gamepads in the manager's order: the lowest button held on a gamepad wins at once; otherwise
// the lowest axis past the threshold counts, until a later gamepad has a button held. Gamepads that `accept`
// turns down (when given) are skipped.
std::optional<CapturedSDLInput> CaptureSDLInput(ControlDeck& controlDeck, uint8_t portIndex,
                                                const std::function<bool(SDL_GameController*)>& accept);

// The wheel direction of this frame, horizontal before vertical; VESSA_WHEEL_NONE when the wheel did not move.
WheelDirection CaptureWheelDirection(ControlDeck& controlDeck);

// Values a record may hold for a wheel direction or a mouse button. A wheel mapping without a direction would
// hold its button in nearly every frame, and the names are looked up by these values.
bool WheelDirectionIsValid(int32_t wheelDirection);
bool MouseButtonIsValid(int32_t mouseButton);

} // namespace Lumo
