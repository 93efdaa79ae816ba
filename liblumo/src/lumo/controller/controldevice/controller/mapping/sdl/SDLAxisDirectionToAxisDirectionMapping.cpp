/*
 * Turns one half of a gamepad axis into a stick deflection and keeps the mapping in the config.
 * GetNormalizedAxisDirectionValue polls the port's connected gamepads on each call and stores
 * nothing between calls. The id built from port, stick, direction, axis and half names the config
 * record; SaveToConfig and EraseFromConfig both rebuild it, so they reach the same record as long
 * as those fields do not change. Display names come from SDLAxisDirectionToAnyMapping.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToAxisDirectionMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

#include <algorithm>
#include <cmath>

namespace Lumo {

// The base is built before the members, so it is handed controlDeck unmoved; moving it there could
// leave mControlDeck empty.
SDLAxisDirectionToAxisDirectionMapping::SDLAxisDirectionToAxisDirectionMapping(
    uint8_t portIndex, StickIndex stickIndex, Direction direction, int32_t sdlControllerAxis, int32_t axisDirection,
    std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad),
      ControllerAxisDirectionMapping(PhysicalDeviceType::SDLGamepad, portIndex, stickIndex, direction, controlDeck),
      SDLAxisDirectionToAnyMapping(sdlControllerAxis, axisDirection), mConsoleVariable(std::move(consoleVariable)),
      mControlDeck(std::move(controlDeck)) {}

SDLAxisDirectionToAxisDirectionMapping::~SDLAxisDirectionToAxisDirectionMapping() = default;

// Several gamepads on one port do not add up: the one pushed furthest in this half wins, and the
// result is 0 when none is connected or all are pushed the other way.
float SDLAxisDirectionToAxisDirectionMapping::GetNormalizedAxisDirectionValue() {
    if (mControlDeck->GamepadGameInputBlocked()) {
        return 0.0f;
    }
    // No dead zone or clamp here: the stick applies its own.
    const auto axis = static_cast<SDL_GameControllerAxis>(mControllerAxis);
    float largest = 0.0f;
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        const float value = SDL_GameControllerGetAxis(gamepad, axis);
        if ((mAxisDirection == POSITIVE && value < 0) || (mAxisDirection == NEGATIVE && value > 0)) {
            continue;
        }
        // A reading of 16384 gives about half of FULL_DEFLECTION. The lowest one, -32768, gives a
        // hair more than FULL_DEFLECTION, as the divisor is 32767.
        largest = std::max(largest, std::fabs(value * FULL_DEFLECTION / SDL_JOYSTICK_AXIS_MAX));
    }
    return largest;
}

int8_t SDLAxisDirectionToAxisDirectionMapping::GetMappingType() {
    return MAPPING_TYPE_GAMEPAD;
}

// Port 0, stick 1, direction 2 and the positive half of axis 3 give P0-S1-D2-SDLA3-ADP. Two
// mappings alike in all five parts share one record.
std::string SDLAxisDirectionToAxisDirectionMapping::GetAxisDirectionMappingId() {
    return StringHelper::Sprintf("P%d-S%d-D%d-SDLA%d-AD%s", mPortIndex, mStickIndex, mDirection, mControllerAxis,
                                 mAxisDirection == POSITIVE ? "P" : "N");
}

void SDLAxisDirectionToAxisDirectionMapping::SaveToConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "AxisDirectionMappingClass").c_str(),
                                "SDLAxisDirectionToAxisDirectionMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Stick").c_str(), mStickIndex);
    mConsoleVariable->SetInteger(MappingRecordField(key, "Direction").c_str(), mDirection);
    mConsoleVariable->SetInteger(MappingRecordField(key, "SDLControllerAxis").c_str(), mControllerAxis);
    mConsoleVariable->SetInteger(MappingRecordField(key, "AxisDirection").c_str(), mAxisDirection);
    mConsoleVariable->Save();
}

// Clears the same five fields that SaveToConfig sets; a field added there has to be added here
// too, or it stays behind.
void SDLAxisDirectionToAxisDirectionMapping::EraseFromConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Stick").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Direction").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirectionMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "SDLControllerAxis").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirection").c_str());
    mConsoleVariable->Save();
}

std::string SDLAxisDirectionToAxisDirectionMapping::GetPhysicalDeviceName() {
    return SDLAxisDirectionToAnyMapping::GetPhysicalDeviceName();
}

std::string SDLAxisDirectionToAxisDirectionMapping::GetPhysicalInputName() {
    return SDLAxisDirectionToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
