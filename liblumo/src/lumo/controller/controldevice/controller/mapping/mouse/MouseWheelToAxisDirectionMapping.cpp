/*
 * Turns movement of the mouse wheel in one direction into full or zero deflection of a stick
 * direction, and stores that mapping as a record in the console variables. Unlike the key and
 * mouse-button mappings, it keeps no held state and handles no events:
 * GetNormalizedAxisDirectionValue asks the deck's wheel handler on each call. Port, stick,
 * direction and wheel direction form the ID that names the record.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToAxisDirectionMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

// The virtual base ControllerInputMapping is constructed from this most derived class. The axis
// base gets controlDeck first and the member takes it by move afterwards; the member is needed to
// reach the wheel handler.
MouseWheelToAxisDirectionMapping::MouseWheelToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex,
                                                                   Direction direction, WheelDirection wheelDirection,
                                                                   std::shared_ptr<ControlDeck> controlDeck,
                                                                   std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::Mouse), MouseWheelToAnyMapping(wheelDirection),
      ControllerAxisDirectionMapping(PhysicalDeviceType::Mouse, portIndex, stickIndex, direction, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

MouseWheelToAxisDirectionMapping::~MouseWheelToAxisDirectionMapping() = default;

float MouseWheelToAxisDirectionMapping::GetNormalizedAxisDirectionValue() {
    if (mControlDeck->MouseGameInputBlocked()) {
        return 0.0f;
    }
    // The amount is reduced to on or off: buffered values of 1 and 5 both give FULL_DEFLECTION,
    // and 0 gives 0.
    return mControlDeck->GetWheelHandler()->GetBufferedDirectionValue(mWheelDirection) > 0 ? FULL_DEFLECTION : 0.0f;
}

// The same type as for mouse buttons, so it cannot tell wheel and button mappings apart; the saved
// class name and the WHEEL tag in the ID do.
int8_t MouseWheelToAxisDirectionMapping::GetMappingType() {
    return MAPPING_TYPE_MOUSE;
}

// Port 0, stick 1, direction 2 and wheel direction 3 give "P0-S1-D2-WHEEL3".
std::string MouseWheelToAxisDirectionMapping::GetAxisDirectionMappingId() {
    return StringHelper::Sprintf("P%d-S%d-D%d-WHEEL%d", mPortIndex, mStickIndex, mDirection, mWheelDirection);
}

void MouseWheelToAxisDirectionMapping::SaveToConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "AxisDirectionMappingClass").c_str(),
                                "MouseWheelToAxisDirectionMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Stick").c_str(), mStickIndex);
    mConsoleVariable->SetInteger(MappingRecordField(key, "Direction").c_str(), mDirection);
    mConsoleVariable->SetInteger(MappingRecordField(key, "WheelDirection").c_str(), mWheelDirection);
    mConsoleVariable->Save();
}

// Clears the fields that SaveToConfig sets, in a different order but under the same key. A new
// field has to be added to both methods.
void MouseWheelToAxisDirectionMapping::EraseFromConfig() {
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + GetAxisDirectionMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Stick").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Direction").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "AxisDirectionMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "WheelDirection").c_str());
    mConsoleVariable->Save();
}

std::string MouseWheelToAxisDirectionMapping::GetPhysicalDeviceName() {
    return MouseWheelToAnyMapping::GetPhysicalDeviceName();
}

// Names the wheel half explicitly, since a plain call would recurse into this override.
std::string MouseWheelToAxisDirectionMapping::GetPhysicalInputName() {
    return MouseWheelToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
