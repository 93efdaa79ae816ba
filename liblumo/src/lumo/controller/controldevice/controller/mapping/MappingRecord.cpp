#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

namespace {
// Every field name any mapping class writes; clearing all of them leaves nothing of a record in memory.
constexpr const char* RECORD_FIELDS[] = {
    "ButtonMappingClass",
    "AxisDirectionMappingClass",
    "GyroMappingClass",
    "LEDMappingClass",
    "RumbleMappingClass",
    "Bitmask",
    "Stick",
    "Direction",
    "KeyboardScancode",
    "MouseButton",
    "WheelDirection",
    "SDLControllerButton",
    "SDLControllerAxis",
    "AxisDirection",
    "Sensitivity",
    "NeutralPitch",
    "NeutralYaw",
    "NeutralRoll",
    "ColorSource",
    "SavedColor",
    "LowFrequencyIntensity",
    "HighFrequencyIntensity",
};
} // namespace

std::string MappingRecordField(const std::string& recordKey, const char* field) {
    return StringHelper::Sprintf("%s.%s", recordKey.c_str(), field);
}

void RemoveMappingRecord(ConsoleVariable& consoleVariable, const std::string& recordKey) {
    // Saved only when something was there: a factory asked about an id of another kind, or a configuration full of
    // such ids, costs no write of the whole file per id.
    ConsoleVariable::SaveHold hold(consoleVariable);
    for (const char* field : RECORD_FIELDS) {
        consoleVariable.ClearVariable(MappingRecordField(recordKey, field).c_str());
    }
    consoleVariable.ClearVariable(recordKey.c_str());
    consoleVariable.Save();
}

} // namespace Lumo
