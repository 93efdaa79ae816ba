#pragma once

// Gamepad settings that hold for every port alike.

#include <cstdint>
#include <memory>

namespace Lumo {

class ConsoleVariable;

// Settings shared by every gamepad of every port: how far an axis mapped to a button must move to press it.
class GlobalSDLDeviceSettings {
public:
    // Reads both thresholds (25 % when unsaved).
    explicit GlobalSDLDeviceSettings(std::shared_ptr<ConsoleVariable> consoleVariable);
    ~GlobalSDLDeviceSettings();

    int32_t GetStickAxisThresholdPercentage();
    void SetStickAxisThresholdPercentage(int32_t stickAxisThresholdPercentage);
    int32_t GetTriggerAxisThresholdPercentage();
    void SetTriggerAxisThresholdPercentage(int32_t triggerAxisThresholdPercentage);

    void SaveToConfig();
    void EraseFromConfig();

private:
    int32_t mStickAxisThresholdPercentage;
    int32_t mTriggerAxisThresholdPercentage;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
};

} // namespace Lumo
