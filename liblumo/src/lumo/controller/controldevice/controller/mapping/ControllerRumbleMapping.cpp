/*
 * Stores the two motor strengths of a rumble mapping as percentages and compares them with, or
 * returns them to, the shared default. Nothing here starts a motor or saves the record.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"

namespace Lumo {

// Fills the fields directly without calling the virtual setters, so a class that derives motor
// strengths from the percentages has to compute them in its own constructor.
ControllerRumbleMapping::ControllerRumbleMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                                 uint8_t lowFrequencyIntensityPercentage,
                                                 uint8_t highFrequencyIntensityPercentage)
    : ControllerMapping(physicalDeviceType), mPortIndex(portIndex),
      mLowFrequencyIntensityPercentage(lowFrequencyIntensityPercentage),
      mHighFrequencyIntensityPercentage(highFrequencyIntensityPercentage) {}

ControllerRumbleMapping::~ControllerRumbleMapping() = default;

// Stores the value without a range check, so a percentage above 100 is kept as given.
void ControllerRumbleMapping::SetLowFrequencyIntensity(uint8_t intensityPercentage) {
    mLowFrequencyIntensityPercentage = intensityPercentage;
}

void ControllerRumbleMapping::SetHighFrequencyIntensity(uint8_t intensityPercentage) {
    mHighFrequencyIntensityPercentage = intensityPercentage;
}

uint8_t ControllerRumbleMapping::GetLowFrequencyIntensityPercentage() {
    return mLowFrequencyIntensityPercentage;
}

uint8_t ControllerRumbleMapping::GetHighFrequencyIntensityPercentage() {
    return mHighFrequencyIntensityPercentage;
}

bool ControllerRumbleMapping::LowFrequencyIntensityIsDefault() {
    return mLowFrequencyIntensityPercentage == DEFAULT_INTENSITY_PERCENTAGE;
}

bool ControllerRumbleMapping::HighFrequencyIntensityIsDefault() {
    return mHighFrequencyIntensityPercentage == DEFAULT_INTENSITY_PERCENTAGE;
}

// A reset sets 50 percent, after which LowFrequencyIntensityIsDefault is true as long as an
// override still stores the percentage.
void ControllerRumbleMapping::ResetLowFrequencyIntensityToDefault() {
    SetLowFrequencyIntensity(DEFAULT_INTENSITY_PERCENTAGE);
}

void ControllerRumbleMapping::ResetHighFrequencyIntensityToDefault() {
    SetHighFrequencyIntensity(DEFAULT_INTENSITY_PERCENTAGE);
}

void ControllerRumbleMapping::SetPortIndex(uint8_t portIndex) {
    mPortIndex = portIndex;
}

} // namespace Lumo
