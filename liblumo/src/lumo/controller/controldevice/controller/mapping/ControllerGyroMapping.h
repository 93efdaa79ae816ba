#pragma once

// What every gyro mapping shares, the sensitivity among it.

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"

#include <cstdint>
#include <string>

namespace Lumo {

// Role base of the mapping that gives one port's pad its gyro values.
class ControllerGyroMapping : public virtual ControllerInputMapping {
public:
    ControllerGyroMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex, float sensitivity);
    ~ControllerGyroMapping() override;

    virtual void UpdatePad(float& x, float& y) = 0;
    virtual void SaveToConfig() = 0;
    virtual void EraseFromConfig() = 0;
    // Takes the current reading as the rest position.
    virtual void Recalibrate() = 0;
    virtual std::string GetGyroMappingId() = 0;

    float GetSensitivity();
    uint8_t GetSensitivityPercent();
    // Stores percent / 100 as the factor and saves the record.
    void SetSensitivity(uint8_t sensitivityPercent);
    void ResetSensitivityToDefault();
    bool SensitivityIsDefault();
    void SetPortIndex(uint8_t portIndex);

protected:
    uint8_t mPortIndex;
    uint8_t mSensitivityPercent;
    float mSensitivity;
};

} // namespace Lumo
