/*
 * Looks once at the current state of the port's gamepads or of the wheel and reports what the user
 * is giving, without waiting or keeping anything between calls. The range checks at the end serve
 * the loading of records, which tests stored integers before casting them to enumerations.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/MappingCapture.h"

#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"

namespace Lumo {

namespace {
constexpr float CAPTURE_THRESHOLD = 0.7f;
} // namespace

std::optional<CapturedSDLInput> CaptureSDLInput(ControlDeck& controlDeck, uint8_t portIndex,
                                                const std::function<bool(SDL_GameController*)>& accept) {
    std::optional<CapturedSDLInput> result;
    for (const auto& [instanceId, gamepad] :
         controlDeck.GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(portIndex)) {
        if (accept && !accept(gamepad)) {
            continue;
        }
        // SDL2 has buttons 0 to 20 only; the ids SDL3 adds up to 25 cannot be held.
        for (int32_t button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
            if (SDL_GameControllerGetButton(gamepad, static_cast<SDL_GameControllerButton>(button)) != 0) {
                return CapturedSDLInput{true, button, 0};
            }
        }
        if (result) {
            return result;
        }
        for (int32_t axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
            // Scales the raw value to about -1 to 1, so a raw 22937 (0.700003) passes the
            // threshold and 22936 (0.69997) does not. Triggers run from 0 upwards in SDL, so they
            // are caught only with direction 1.
            const float value =
                static_cast<float>(SDL_GameControllerGetAxis(gamepad, static_cast<SDL_GameControllerAxis>(axis))) /
                SDL_JOYSTICK_AXIS_MAX;
            if (value < -CAPTURE_THRESHOLD) {
                result = CapturedSDLInput{false, axis, -1};
                break;
            }
            if (value > CAPTURE_THRESHOLD) {
                result = CapturedSDLInput{false, axis, 1};
                break;
            }
        }
    }
    return result;
}

WheelDirection CaptureWheelDirection(ControlDeck& controlDeck) {
    const WheelDirections directions = controlDeck.GetWheelHandler()->GetDirections();
    if (directions.X != VESSA_WHEEL_NONE) {
        return directions.X;
    }
    return directions.Y;
}

// Relies on the enumerators from left to down being consecutive; a direction added outside that
// span would be refused.
bool WheelDirectionIsValid(int32_t wheelDirection) {
    return wheelDirection >= VESSA_WHEEL_LEFT && wheelDirection <= VESSA_WHEEL_DOWN;
}

bool MouseButtonIsValid(int32_t mouseButton) {
    return mouseButton >= VESSA_MOUSE_BTN_LEFT && mouseButton <= VESSA_MOUSE_BTN_UNKNOWN;
}

} // namespace Lumo
