/*
 * Holds the stick and trigger axis thresholds and moves them between memory and the config. The
 * constructor loads them, the getters and setters work on memory alone, and SaveToConfig makes a
 * change last. Both keys come from the helpers below, so loading, saving and erasing agree on the
 * names.
 */
#include "lumo/controller/physicaldevice/GlobalSDLDeviceSettings.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

namespace {
constexpr const char* SETTINGS_PREFIX = "gControllers.GlobalSDLDeviceSettings";
constexpr int32_t DEFAULT_AXIS_THRESHOLD_PERCENTAGE = 25;

// Gives "gControllers.GlobalSDLDeviceSettings.StickAxisThresholdPercentage". Changing the prefix
// or suffix would orphan values saved earlier.
std::string StickThresholdKey() {
    return StringHelper::Sprintf("%s.StickAxisThresholdPercentage", SETTINGS_PREFIX);
}

std::string TriggerThresholdKey() {
    return StringHelper::Sprintf("%s.TriggerAxisThresholdPercentage", SETTINGS_PREFIX);
}
} // namespace

GlobalSDLDeviceSettings::GlobalSDLDeviceSettings(std::shared_ptr<ConsoleVariable> consoleVariable)
    : mStickAxisThresholdPercentage(DEFAULT_AXIS_THRESHOLD_PERCENTAGE),
      mTriggerAxisThresholdPercentage(DEFAULT_AXIS_THRESHOLD_PERCENTAGE), mConsoleVariable(std::move(consoleVariable)) {
    // Without a config store both thresholds stay at the default of 25 set above.
    if (mConsoleVariable) {
        mStickAxisThresholdPercentage =
            mConsoleVariable->GetInteger(StickThresholdKey().c_str(), DEFAULT_AXIS_THRESHOLD_PERCENTAGE);
        mTriggerAxisThresholdPercentage =
            mConsoleVariable->GetInteger(TriggerThresholdKey().c_str(), DEFAULT_AXIS_THRESHOLD_PERCENTAGE);
    }
}

GlobalSDLDeviceSettings::~GlobalSDLDeviceSettings() = default;

int32_t GlobalSDLDeviceSettings::GetStickAxisThresholdPercentage() {
    return mStickAxisThresholdPercentage;
}

// The value is taken as given, with no range check, and is lost unless SaveToConfig follows.
void GlobalSDLDeviceSettings::SetStickAxisThresholdPercentage(int32_t stickAxisThresholdPercentage) {
    mStickAxisThresholdPercentage = stickAxisThresholdPercentage;
}

int32_t GlobalSDLDeviceSettings::GetTriggerAxisThresholdPercentage() {
    return mTriggerAxisThresholdPercentage;
}

void GlobalSDLDeviceSettings::SetTriggerAxisThresholdPercentage(int32_t triggerAxisThresholdPercentage) {
    mTriggerAxisThresholdPercentage = triggerAxisThresholdPercentage;
}

// Needs a config store, unlike the constructor, which also accepts null.
void GlobalSDLDeviceSettings::SaveToConfig() {
    mConsoleVariable->SetInteger(StickThresholdKey().c_str(), mStickAxisThresholdPercentage);
    mConsoleVariable->SetInteger(TriggerThresholdKey().c_str(), mTriggerAxisThresholdPercentage);
    mConsoleVariable->Save();
}

// Only the saved values go: the thresholds in memory stay in force, and the default returns when a
// new object is constructed.
void GlobalSDLDeviceSettings::EraseFromConfig() {
    mConsoleVariable->ClearVariable(StickThresholdKey().c_str());
    mConsoleVariable->ClearVariable(TriggerThresholdKey().c_str());
    mConsoleVariable->Save();
}

} // namespace Lumo
