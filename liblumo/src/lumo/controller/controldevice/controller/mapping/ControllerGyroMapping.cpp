/*
 * Keeps a gyro mapping's sensitivity both as a factor and as a whole percentage, and saves the
 * record after each change made through the setters.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"

namespace Lumo {

namespace {
// These two describe the same setting and must change together.
constexpr uint8_t DEFAULT_SENSITIVITY_PERCENT = 100;
constexpr float DEFAULT_SENSITIVITY = 1.0f;
} // namespace

// The percentage is cut off, not rounded, and must fit in 0 to 255. The factor itself is kept
// unrounded.
ControllerGyroMapping::ControllerGyroMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                             float sensitivity)
    : ControllerInputMapping(physicalDeviceType), mPortIndex(portIndex),
      // Single precision on purpose: 0.53 comes back as 52 percent, as saved configurations expect.
      mSensitivityPercent(static_cast<uint8_t>(sensitivity * 100.0f)), mSensitivity(sensitivity) {}

ControllerGyroMapping::~ControllerGyroMapping() = default;

float ControllerGyroMapping::GetSensitivity() {
    return mSensitivity;
}

uint8_t ControllerGyroMapping::GetSensitivityPercent() {
    return mSensitivityPercent;
}

void ControllerGyroMapping::SetSensitivity(uint8_t sensitivityPercent) {
    mSensitivityPercent = sensitivityPercent;
    mSensitivity = static_cast<float>(sensitivityPercent) / 100.0f;
    SaveToConfig();
}

void ControllerGyroMapping::ResetSensitivityToDefault() {
    mSensitivityPercent = DEFAULT_SENSITIVITY_PERCENT;
    mSensitivity = DEFAULT_SENSITIVITY;
    SaveToConfig();
}

// Compares the percentage, so a factor of 1.005, stored as 100 percent, also counts as default.
bool ControllerGyroMapping::SensitivityIsDefault() {
    return mSensitivityPercent == DEFAULT_SENSITIVITY_PERCENT;
}

void ControllerGyroMapping::SetPortIndex(uint8_t portIndex) {
    mPortIndex = portIndex;
}

} // namespace Lumo
