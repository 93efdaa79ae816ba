/*
 * Makes gyro mappings from a saved record or from a gamepad on which the user holds an input.
 * Loading checks the sensitivity, then the class, and only then reads the neutral angles; the live
 * route filters the port's gamepads by sensor and recalibrates the mapping it makes. Both return
 * an empty pointer when there is nothing to add.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/GyroMappingFactory.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/factories/MappingCapture.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLGyroMapping.h"

namespace Lumo {

std::shared_ptr<ControllerGyroMapping>
GyroMappingFactory::CreateGyroMappingFromConfig(uint8_t portIndex, std::string id,
                                                std::shared_ptr<ConsoleVariable> consoleVariable,
                                                std::shared_ptr<ControlDeck> controlDeck) {
    const std::string key = GYRO_MAPPINGS_PREFIX + id;
    const std::string mappingClass =
        consoleVariable->GetString(MappingRecordField(key, "GyroMappingClass").c_str(), "");
    // A record without a sensitivity reads as 2.0 and goes.
    const float sensitivity = consoleVariable->GetFloat(MappingRecordField(key, "Sensitivity").c_str(), 2.0f);
    // Both ends of the range, 0.0 and 1.0, pass. The test comes before the class is compared, so a
    // record out of range is removed whatever its class.
    if (sensitivity < 0.0f || sensitivity > 1.0f) {
        RemoveMappingRecord(*consoleVariable, key);
        return nullptr;
    }
    if (mappingClass != "SDLGyroMapping") {
        return nullptr;
    }
    const float pitch = consoleVariable->GetFloat(MappingRecordField(key, "NeutralPitch").c_str(), 0.0f);
    const float yaw = consoleVariable->GetFloat(MappingRecordField(key, "NeutralYaw").c_str(), 0.0f);
    const float roll = consoleVariable->GetFloat(MappingRecordField(key, "NeutralRoll").c_str(), 0.0f);
    return std::make_shared<SDLGyroMapping>(portIndex, sensitivity, pitch, yaw, roll, controlDeck, consoleVariable);
}

std::shared_ptr<ControllerGyroMapping>
GyroMappingFactory::CreateGyroMappingFromSDLInput(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                                  std::shared_ptr<ControlDeck> controlDeck) {
    // Only the fact that an input was caught counts; which one is not kept. It has to be a button
    // or an axis, as turning the gamepad is not probed.
    const auto input = CaptureSDLInput(*controlDeck, portIndex, [](SDL_GameController* gamepad) {
        return SDL_GameControllerHasSensor(gamepad, SDL_SENSOR_GYRO) == SDL_TRUE;
    });
    if (!input) {
        return nullptr;
    }
    // Starts at the highest sensitivity that loading accepts; the zero angles only hold until the
    // call below.
    auto mapping = std::make_shared<SDLGyroMapping>(portIndex, 1.0f, 0.0f, 0.0f, 0.0f, controlDeck, consoleVariable);
    // The gamepad's current attitude becomes its rest position.
    mapping->Recalibrate();
    return mapping;
}

} // namespace Lumo
