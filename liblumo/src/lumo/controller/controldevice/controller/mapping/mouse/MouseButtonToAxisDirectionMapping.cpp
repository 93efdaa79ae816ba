/*
 * Turns a held mouse button into full or zero deflection of one stick direction and stores that
 * mapping as a record in the console variables. ProcessMouseButtonEvent in the button half sets
 * mKeyPressed, and GetNormalizedAxisDirectionValue reads it when asked. The record's key is built
 * from port, stick, direction and button, so saving and erasing meet at the same entry.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAxisDirectionMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

// The shared virtual base is constructed here because this is the most derived class. controlDeck
// must be passed to the axis base before the move into mControlDeck, which empties the parameter.
MouseButtonToAxisDirectionMapping::MouseButtonToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex,
                                                                     Direction direction, MouseBtn button,
                                                                     std::shared_ptr<ControlDeck> controlDeck,
                                                                     std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::Mouse), MouseButtonToAnyMapping(button),
      ControllerAxisDirectionMapping(PhysicalDeviceType::Mouse, portIndex, stickIndex, direction, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

MouseButtonToAxisDirectionMapping::~MouseButtonToAxisDirectionMapping() = default;

float MouseButtonToAxisDirectionMapping::GetNormalizedAxisDirectionValue() {
    // The block is tested on each read and does not reset mKeyPressed, so a button still marked as
    // held takes effect again when the block ends.
    if (mControlDeck->MouseGameInputBlocked()) {
        return 0.0f;
    }
    return mKeyPressed ? FULL_DEFLECTION : 0.0f;
}

int8_t MouseButtonToAxisDirectionMapping::GetMappingType() {
    return MAPPING_TYPE_MOUSE;
}

// Port 0, stick 1, direction 2 and button 3 give "P0-S1-D2-MOUSE3". The MOUSE tag keeps this ID
// apart from that of a key or wheel mapping with the same numbers.
std::string MouseButtonToAxisDirectionMapping::GetAxisDirectionMappingId() {
    return StringHelper::Sprintf("P%d-S%d-D%d-MOUSE%d", mPortIndex, mStickIndex, mDirection, mButton);
}

void MouseButtonToAxisDirectionMapping::SaveToConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    // The stored class name matches this class and tells the record apart from other axis records,
    // so renaming the class alone must not change the string.
    mConsoleVariable->SetString(MappingRecordField(key, "AxisDirectionMappingClass").c_str(),
                                "MouseButtonToAxisDirectionMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Stick").c_str(), mStickIndex);
    mConsoleVariable->SetInteger(MappingRecordField(key, "Direction").c_str(), mDirection);
    mConsoleVariable->SetInteger(MappingRecordField(key, "MouseButton").c_str(), mButton);
    mConsoleVariable->Save();
}

// Undoes SaveToConfig field by field. Keep the two lists of field names equal, or parts of the
// record outlive the mapping.
void MouseButtonToAxisDirectionMapping::EraseFromConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Stick").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Direction").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirectionMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "MouseButton").c_str());
    mConsoleVariable->Save();
}

std::string MouseButtonToAxisDirectionMapping::GetPhysicalDeviceName() {
    return MouseButtonToAnyMapping::GetPhysicalDeviceName();
}

// Qualified on purpose: without the class name the call would come back to this override.
std::string MouseButtonToAxisDirectionMapping::GetPhysicalInputName() {
    return MouseButtonToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
