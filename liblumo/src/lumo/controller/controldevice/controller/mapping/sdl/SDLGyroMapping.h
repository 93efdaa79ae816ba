#pragma once

// Gyro input read from a gamepad through SDL.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;

// Gyro of the first gamepad of the port that has one, relative to a rest position taken by Recalibrate.
class SDLGyroMapping final : public ControllerGyroMapping {
public:
    SDLGyroMapping(uint8_t portIndex, float sensitivity, float neutralPitch, float neutralYaw, float neutralRoll,
                   std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLGyroMapping() override;

    void UpdatePad(float& x, float& y) override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    void Recalibrate() override;
    std::string GetGyroMappingId() override;
    std::string GetPhysicalDeviceName() override;

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
    float mNeutralPitch;
    float mNeutralYaw;
    float mNeutralRoll;
};

} // namespace Lumo
