/*
 * Turns a held key into full or zero deflection of one stick direction and stores that mapping as
 * a record in the console variables. Key events handled in KeyboardKeyToAnyMapping set
 * mKeyPressed, and GetNormalizedAxisDirectionValue reads it when asked. Port, stick, direction and
 * scancode form the mapping's ID, and the ID names the record that SaveToConfig writes and
 * EraseFromConfig clears.
 */
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

// The most derived class constructs the virtual base ControllerInputMapping, so the initialiser
// for it in KeyboardKeyToAnyMapping is skipped here. Bases come before members: controlDeck is
// handed to the axis base first and moved into mControlDeck last, as moving it earlier would leave
// the member empty.
KeyboardKeyToAxisDirectionMapping::KeyboardKeyToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex,
                                                                     Direction direction, KbScancode scancode,
                                                                     std::shared_ptr<ControlDeck> controlDeck,
                                                                     std::shared_ptr<Window> window,
                                                                     std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::Keyboard), KeyboardKeyToAnyMapping(scancode, std::move(window)),
      ControllerAxisDirectionMapping(PhysicalDeviceType::Keyboard, portIndex, stickIndex, direction, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

KeyboardKeyToAxisDirectionMapping::~KeyboardKeyToAxisDirectionMapping() = default;

float KeyboardKeyToAxisDirectionMapping::GetNormalizedAxisDirectionValue() {
    // Blocking leaves mKeyPressed alone, so a key still marked as held deflects the stick again
    // once the block ends.
    if (mControlDeck->KeyboardGameInputBlocked()) {
        return 0.0f;
    }
    return mKeyPressed ? FULL_DEFLECTION : 0.0f;
}

int8_t KeyboardKeyToAxisDirectionMapping::GetMappingType() {
    return MAPPING_TYPE_KEYBOARD;
}

// Port 0, stick 1, direction 2 and scancode 30 give "P0-S1-D2-KB30". Changing this format changes
// the keys under which records are saved and erased.
std::string KeyboardKeyToAxisDirectionMapping::GetAxisDirectionMappingId() {
    return StringHelper::Sprintf("P%d-S%d-D%d-KB%d", mPortIndex, mStickIndex, mDirection, mKeyboardScancode);
}

void KeyboardKeyToAxisDirectionMapping::SaveToConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "AxisDirectionMappingClass").c_str(),
                                "KeyboardKeyToAxisDirectionMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Stick").c_str(), mStickIndex);
    mConsoleVariable->SetInteger(MappingRecordField(key, "Direction").c_str(), mDirection);
    mConsoleVariable->SetInteger(MappingRecordField(key, "KeyboardScancode").c_str(), mKeyboardScancode);
    mConsoleVariable->Save();
}

// Clears the four fields that SaveToConfig sets; a field added there must be added here too, or it
// stays behind. The key is rebuilt from the current values, so they must still be those that were
// saved.
void KeyboardKeyToAxisDirectionMapping::EraseFromConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Stick").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Direction").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirectionMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "KeyboardScancode").c_str());
    mConsoleVariable->Save();
}

// The qualified call picks the key half's version; an unqualified one would call this override
// again without end.
std::string KeyboardKeyToAxisDirectionMapping::GetPhysicalDeviceName() {
    return KeyboardKeyToAnyMapping::GetPhysicalDeviceName();
}

std::string KeyboardKeyToAxisDirectionMapping::GetPhysicalInputName() {
    return KeyboardKeyToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
