/*
 * Presses console buttons from one half of a gamepad axis and keeps that mapping in the config.
 * UpdatePad picks a threshold from the shared SDL settings by the kind of axis, scales it to SDL's
 * axis range and compares it with the reading of each gamepad on the port. It only sets bits in
 * the caller's word, so several mappings can feed the same pad in turn. The config methods find
 * their record through GetButtonMappingId, so a change to its format would cut off mappings
 * already saved.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToButtonMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/controller/physicaldevice/GlobalSDLDeviceSettings.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

namespace Lumo {

namespace {
constexpr int32_t FALLBACK_THRESHOLD_PERCENTAGE = 25;
} // namespace

SDLAxisDirectionToButtonMapping::SDLAxisDirectionToButtonMapping(uint8_t portIndex, uint16_t bitmask,
                                                                 int32_t sdlControllerAxis, int32_t axisDirection,
                                                                 std::shared_ptr<ControlDeck> controlDeck,
                                                                 std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad),
      ControllerButtonMapping(PhysicalDeviceType::SDLGamepad, portIndex, bitmask, controlDeck),
      SDLAxisDirectionToAnyMapping(sdlControllerAxis, axisDirection), mConsoleVariable(std::move(consoleVariable)),
      mControlDeck(std::move(controlDeck)) {}

SDLAxisDirectionToButtonMapping::~SDLAxisDirectionToButtonMapping() = default;

void SDLAxisDirectionToButtonMapping::UpdatePad(uint16_t& padButtons) {
    // Leaves the word as it is, so buttons already set by other mappings stay pressed.
    if (mControlDeck->GamepadGameInputBlocked()) {
        return;
    }
    int32_t percentage = FALLBACK_THRESHOLD_PERCENTAGE;
    if (AxisIsStick()) {
        percentage = mControlDeck->GetGlobalSDLDeviceSettings()->GetStickAxisThresholdPercentage();
    } else if (AxisIsTrigger()) {
        percentage = mControlDeck->GetGlobalSDLDeviceSettings()->GetTriggerAxisThresholdPercentage();
    }
    // A setting of 25 percent becomes 8191.75, in the units SDL reports.
    const float threshold = static_cast<float>(percentage) / 100.0f * SDL_JOYSTICK_AXIS_MAX;

    // An axis SDL does not have reads as resting.
    if (!AxisIsInRange()) {
        return;
    }
    const auto axis = static_cast<SDL_GameControllerAxis>(mControllerAxis);
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        const float value = SDL_GameControllerGetAxis(gamepad, axis);
        // Both tests are strict: at a threshold of 8191.75 a reading of 8192 or -8192 presses in
        // its own half and 8191 does not. Even a threshold of 0 leaves an axis resting at 0
        // unpressed.
        if ((mAxisDirection == POSITIVE && value > threshold) || (mAxisDirection == NEGATIVE && value < -threshold)) {
            // Setting the same bits again for a second gamepad changes nothing, so the loop needs
            // no early exit.
            padButtons |= mBitmask;
        }
    }
}

int8_t SDLAxisDirectionToButtonMapping::GetMappingType() {
    return MAPPING_TYPE_GAMEPAD;
}

// The bitmask is written in decimal: port 0, bitmask 0x8000 and the negative half of axis 1 give
// P0-B32768-SDLA1-ADN.
std::string SDLAxisDirectionToButtonMapping::GetButtonMappingId() {
    return StringHelper::Sprintf("P%d-B%d-SDLA%d-AD%s", mPortIndex, mBitmask, mControllerAxis,
                                 mAxisDirection == POSITIVE ? "P" : "N");
}

void SDLAxisDirectionToButtonMapping::SaveToConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "ButtonMappingClass").c_str(),
                                "SDLAxisDirectionToButtonMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Bitmask").c_str(), mBitmask);
    mConsoleVariable->SetInteger(MappingRecordField(key, "SDLControllerAxis").c_str(), mControllerAxis);
    mConsoleVariable->SetInteger(MappingRecordField(key, "AxisDirection").c_str(), mAxisDirection);
    // Saved once, after all four fields are set.
    mConsoleVariable->Save();
}

// The key is rebuilt from the current fields, so it matches the saved one only while port,
// bitmask, axis and half are unchanged.
void SDLAxisDirectionToButtonMapping::EraseFromConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "ButtonMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Bitmask").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "SDLControllerAxis").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirection").c_str());
    mConsoleVariable->Save();
}

std::string SDLAxisDirectionToButtonMapping::GetPhysicalDeviceName() {
    return SDLAxisDirectionToAnyMapping::GetPhysicalDeviceName();
}

std::string SDLAxisDirectionToButtonMapping::GetPhysicalInputName() {
    return SDLAxisDirectionToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
