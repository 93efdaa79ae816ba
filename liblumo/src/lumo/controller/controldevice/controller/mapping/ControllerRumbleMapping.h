#pragma once

// What every rumble mapping shares: the strength of its two motors.

#include "lumo/controller/controldevice/controller/mapping/ControllerMapping.h"

#include <cstdint>
#include <string>

namespace Lumo {

// Role base of the mapping that rumbles the gamepads of one port.
class ControllerRumbleMapping : public ControllerMapping {
public:
    // The strength of both motors until the user sets another.
    static constexpr uint8_t DEFAULT_INTENSITY_PERCENTAGE = 50;

    ControllerRumbleMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                            uint8_t lowFrequencyIntensityPercentage, uint8_t highFrequencyIntensityPercentage);
    ~ControllerRumbleMapping() override;

    virtual void StartRumble() = 0;
    virtual void StopRumble() = 0;
    // The base versions store the percentage only.
    virtual void SetLowFrequencyIntensity(uint8_t intensityPercentage);
    virtual void SetHighFrequencyIntensity(uint8_t intensityPercentage);
    virtual std::string GetRumbleMappingId() = 0;
    virtual void SaveToConfig() = 0;
    virtual void EraseFromConfig() = 0;

    uint8_t GetLowFrequencyIntensityPercentage();
    uint8_t GetHighFrequencyIntensityPercentage();
    bool LowFrequencyIntensityIsDefault();
    bool HighFrequencyIntensityIsDefault();
    // Through the virtual setters, so derived motor strengths follow; nothing is saved.
    void ResetLowFrequencyIntensityToDefault();
    void ResetHighFrequencyIntensityToDefault();
    void SetPortIndex(uint8_t portIndex);

protected:
    uint8_t mPortIndex;
    uint8_t mLowFrequencyIntensityPercentage;
    uint8_t mHighFrequencyIntensityPercentage;
};

} // namespace Lumo
