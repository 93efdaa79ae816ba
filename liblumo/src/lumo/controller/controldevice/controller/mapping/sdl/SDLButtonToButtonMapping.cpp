/*
 * Presses console buttons while a gamepad button is held and keeps that mapping in the config.
 * UpdatePad polls the port's gamepads and ORs the bitmask into the caller's word, leaving all
 * other bits alone. The config methods share the id from GetButtonMappingId, so mappings with the
 * same port, bitmask and button land on the same record.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToButtonMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

namespace Lumo {

SDLButtonToButtonMapping::SDLButtonToButtonMapping(uint8_t portIndex, uint16_t bitmask, int32_t sdlControllerButton,
                                                   std::shared_ptr<ControlDeck> controlDeck,
                                                   std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad), SDLButtonToAnyMapping(sdlControllerButton),
      ControllerButtonMapping(PhysicalDeviceType::SDLGamepad, portIndex, bitmask, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

SDLButtonToButtonMapping::~SDLButtonToButtonMapping() = default;

void SDLButtonToButtonMapping::UpdatePad(uint16_t& padButtons) {
    // Returning without touching the word means a block adds no press here but does not release
    // bits set by other mappings.
    if (mControlDeck->GamepadGameInputBlocked()) {
        return;
    }
    // SDL2 has no buttons past SDL_CONTROLLER_BUTTON_MAX (21): those saved ids never read as down.
    if (!ButtonIsInRange()) {
        return;
    }
    const auto button = static_cast<SDL_GameControllerButton>(mControllerButton);
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        if (SDL_GameControllerGetButton(gamepad, button) != 0) {
            // A bitmask with several bits presses all of them at once: 0x0003 sets both low bits.
            padButtons |= mBitmask;
            // One pressed gamepad is enough; the others would set the same bits.
            return;
        }
    }
}

int8_t SDLButtonToButtonMapping::GetMappingType() {
    return MAPPING_TYPE_GAMEPAD;
}

// Port 0, bitmask 0x0010 and button 9 give P0-B16-SDLB9.
std::string SDLButtonToButtonMapping::GetButtonMappingId() {
    return StringHelper::Sprintf("P%d-B%d-SDLB%d", mPortIndex, mBitmask, mControllerButton);
}

void SDLButtonToButtonMapping::SaveToConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "ButtonMappingClass").c_str(), "SDLButtonToButtonMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Bitmask").c_str(), mBitmask);
    mConsoleVariable->SetInteger(MappingRecordField(key, "SDLControllerButton").c_str(), mControllerButton);
    // Runs last, once the class name, bitmask and button are all set.
    mConsoleVariable->Save();
}

// Erasing goes by the id alone, so another mapping object with the same port, bitmask and button
// would clear the same record.
void SDLButtonToButtonMapping::EraseFromConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "ButtonMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Bitmask").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "SDLControllerButton").c_str());
    mConsoleVariable->Save();
}

std::string SDLButtonToButtonMapping::GetPhysicalDeviceName() {
    return SDLButtonToAnyMapping::GetPhysicalDeviceName();
}

std::string SDLButtonToButtonMapping::GetPhysicalInputName() {
    return SDLButtonToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
