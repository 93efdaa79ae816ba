/*
 * Turns the gyro readings of a port's gamepad into x and y values by subtracting a neutral reading
 * and scaling by the sensitivity. The constructor and Recalibrate set the neutral reading and
 * UpdatePad applies it; both read the sensor through the same helper. Changes stay in memory until
 * SaveToConfig writes them under a key built from the port.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLGyroMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

namespace Lumo {

namespace {
// Pitch, yaw and roll of the first gamepad of the port with a gyro; false when it has none.
bool ReadFirstGyro(const std::unordered_map<int32_t, SDL_GameController*>& gamepads, float (&reading)[3]) {
    // The map is unordered, so with several gyro gamepads on the port the one used depends on
    // iteration order, not on when each was connected.
    for (const auto& [instanceId, gamepad] : gamepads) {
        if (SDL_GameControllerHasSensor(gamepad, SDL_SENSOR_GYRO) == SDL_FALSE) {
            continue;
        }
        // SDL reports no sensor data until the sensor is switched on. Doing so at each read means
        // a newly connected gamepad needs no setup elsewhere.
        SDL_GameControllerSetSensorEnabled(gamepad, SDL_SENSOR_GYRO, SDL_TRUE);
        // Cleared first so that a data call that writes nothing leaves zeros in the result.
        reading[0] = reading[1] = reading[2] = 0.0f;
        SDL_GameControllerGetSensorData(gamepad, SDL_SENSOR_GYRO, reading, 3);
        return true;
    }
    return false;
}
} // namespace

// ControllerInputMapping is a virtual base, so this most derived class must construct it itself;
// an initialiser for it in ControllerGyroMapping would be ignored.
SDLGyroMapping::SDLGyroMapping(uint8_t portIndex, float sensitivity, float neutralPitch, float neutralYaw,
                               float neutralRoll, std::shared_ptr<ControlDeck> controlDeck,
                               std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::SDLGamepad),
      ControllerGyroMapping(PhysicalDeviceType::SDLGamepad, portIndex, sensitivity),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)), mNeutralPitch(neutralPitch),
      mNeutralYaw(neutralYaw), mNeutralRoll(neutralRoll) {}

SDLGyroMapping::~SDLGyroMapping() = default;

// Takes the current reading as the new rest position, so the gamepad should be held still during
// the call. Without a gyro on the port the earlier calibration is dropped and the neutral reading
// becomes zero.
void SDLGyroMapping::Recalibrate() {
    float reading[3] = {0.0f, 0.0f, 0.0f};
    if (!ReadFirstGyro(mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex),
                       reading)) {
        mNeutralPitch = mNeutralYaw = mNeutralRoll = 0.0f;
        return;
    }
    mNeutralPitch = reading[0];
    mNeutralYaw = reading[1];
    mNeutralRoll = reading[2];
}

// Writes x and y on every path, so blocked input or a missing gyro gives zero rather than the
// caller's previous values.
void SDLGyroMapping::UpdatePad(float& x, float& y) {
    if (mControlDeck->GamepadGameInputBlocked()) {
        x = y = 0.0f;
        return;
    }
    float reading[3] = {0.0f, 0.0f, 0.0f};
    if (!ReadFirstGyro(mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex),
                       reading)) {
        x = y = 0.0f;
        return;
    }
    // Roll is not used.
    x = (reading[0] - mNeutralPitch) * mSensitivity;
    // A neutral yaw of 0.1, a reading of 0.6 and a sensitivity of 2 give 1.0. The result is not
    // clamped here.
    y = (reading[1] - mNeutralYaw) * mSensitivity;
}

std::string SDLGyroMapping::GetGyroMappingId() {
    return StringHelper::Sprintf("P%d", mPortIndex);
}

void SDLGyroMapping::SaveToConfig() {
    const std::string key = GYRO_MAPPINGS_PREFIX + GetGyroMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "GyroMappingClass").c_str(), "SDLGyroMapping");
    mConsoleVariable->SetFloat(MappingRecordField(key, "Sensitivity").c_str(), mSensitivity);
    mConsoleVariable->SetFloat(MappingRecordField(key, "NeutralPitch").c_str(), mNeutralPitch);
    mConsoleVariable->SetFloat(MappingRecordField(key, "NeutralYaw").c_str(), mNeutralYaw);
    mConsoleVariable->SetFloat(MappingRecordField(key, "NeutralRoll").c_str(), mNeutralRoll);
    mConsoleVariable->Save();
}

// Must clear the same five fields that SaveToConfig writes; a field added there needs a line here,
// or it stays behind in the config.
void SDLGyroMapping::EraseFromConfig() {
    const std::string key = GYRO_MAPPINGS_PREFIX + GetGyroMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "GyroMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Sensitivity").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "NeutralPitch").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "NeutralYaw").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "NeutralRoll").c_str());
    mConsoleVariable->Save();
}

std::string SDLGyroMapping::GetPhysicalDeviceName() {
    return "SDL Gamepad";
}

} // namespace Lumo
