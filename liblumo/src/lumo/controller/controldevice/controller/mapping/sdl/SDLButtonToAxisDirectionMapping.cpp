/*
 * Lets a gamepad button act as a stick direction, all or nothing, and keeps the mapping in the
 * config. GetNormalizedAxisDirectionValue goes through the port's connected gamepads on each call,
 * so no pressed state is stored between calls. The id made from port, stick, direction and button
 * names the record that SaveToConfig writes and EraseFromConfig clears. Device and input names are
 * those of SDLButtonToAnyMapping.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToAxisDirectionMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

namespace Lumo {

// The virtual base ControllerInputMapping is initialised here, by the most derived class; the
// initialiser for it in SDLButtonToAnyMapping is not used.
SDLButtonToAxisDirectionMapping::SDLButtonToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex,
                                                                 Direction direction, int32_t sdlControllerButton,
                                                                 std::shared_ptr<ControlDeck> controlDeck,
                                                                 std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad),
      ControllerAxisDirectionMapping(PhysicalDeviceType::SDLGamepad, portIndex, stickIndex, direction, controlDeck),
      SDLButtonToAnyMapping(sdlControllerButton), mConsoleVariable(std::move(consoleVariable)),
      mControlDeck(std::move(controlDeck)) {}

SDLButtonToAxisDirectionMapping::~SDLButtonToAxisDirectionMapping() = default;

float SDLButtonToAxisDirectionMapping::GetNormalizedAxisDirectionValue() {
    // While input is blocked, a held button reads as released.
    if (mControlDeck->GamepadGameInputBlocked()) {
        return 0.0f;
    }
    // SDL2 has no buttons past SDL_CONTROLLER_BUTTON_MAX (21): those saved ids never read as down.
    if (!ButtonIsInRange()) {
        return 0.0f;
    }
    // The cast comes after the range check, since a number outside the enum's range has no defined
    // value as an SDL_GameControllerButton.
    const auto button = static_cast<SDL_GameControllerButton>(mControllerButton);
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        if (SDL_GameControllerGetButton(gamepad, button) != 0) {
            // One gamepad with the button down is enough, as further ones could not push the stick
            // beyond this.
            return FULL_DEFLECTION;
        }
    }
    return 0.0f;
}

int8_t SDLButtonToAxisDirectionMapping::GetMappingType() {
    return MAPPING_TYPE_GAMEPAD;
}

// Port 1, stick 0, direction 3 and button 11 give P1-S0-D3-SDLB11.
std::string SDLButtonToAxisDirectionMapping::GetAxisDirectionMappingId() {
    return StringHelper::Sprintf("P%d-S%d-D%d-SDLB%d", mPortIndex, mStickIndex, mDirection, mControllerButton);
}

void SDLButtonToAxisDirectionMapping::SaveToConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    // This text is stored in the config, so renaming the class must not change it without dealing
    // with records already saved.
    mConsoleVariable->SetString(MappingRecordField(key, "AxisDirectionMappingClass").c_str(),
                                "SDLButtonToAxisDirectionMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Stick").c_str(), mStickIndex);
    mConsoleVariable->SetInteger(MappingRecordField(key, "Direction").c_str(), mDirection);
    mConsoleVariable->SetInteger(MappingRecordField(key, "SDLControllerButton").c_str(), mControllerButton);
    mConsoleVariable->Save();
}

// The order of clearing does not matter, but the list has to cover each field that SaveToConfig
// sets.
void SDLButtonToAxisDirectionMapping::EraseFromConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Stick").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Direction").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirectionMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "SDLControllerButton").c_str());
    mConsoleVariable->Save();
}

std::string SDLButtonToAxisDirectionMapping::GetPhysicalDeviceName() {
    return SDLButtonToAnyMapping::GetPhysicalDeviceName();
}

std::string SDLButtonToAxisDirectionMapping::GetPhysicalInputName() {
    return SDLButtonToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
