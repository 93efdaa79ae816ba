#pragma once

// A controller's gyro and the one gamepad mapping that may feed it.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/ControllerTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class ControllerGyroMapping;

// A controller's gyro: at most one gyro mapping, which fills the pad's two gyro values. Main thread only.
class ControllerGyro {
public:
    ControllerGyro(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                   std::shared_ptr<ControlDeck> controlDeck);
    ~ControllerGyro();

    void SetControlDeck(std::shared_ptr<ControlDeck> controlDeck);

    // Mapping
    std::shared_ptr<ControllerGyroMapping> GetGyroMapping();
    void SetGyroMapping(std::shared_ptr<ControllerGyroMapping> mapping);
    void ClearGyroMapping();
    void SaveGyroMappingIdToConfig();
    void ReloadGyroMappingFromConfig();
    bool SetGyroMappingFromRawPress();
    bool HasMappingForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType);

    // Pad: x and y stay as the caller set them when there is no mapping.
    void UpdatePad(float& x, float& y);

private:
    std::string GyroMappingIdKey() const;

    uint8_t mPortIndex;
    std::shared_ptr<ControllerGyroMapping> mGyroMapping;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
