/*
 * Adds a console button's bits to the pad when the wheel moves in a chosen direction, and stores
 * that mapping as a record in the console variables. UpdatePad compares its direction with the
 * ones the deck's wheel handler reports at that moment, so there is no held state and no event to
 * process. Port, bitmask and wheel direction form the ID shared by saving and erasing.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToButtonMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

// controlDeck goes to the button base first and is then moved into the member, through which
// UpdatePad reaches both the input block and the wheel handler.
MouseWheelToButtonMapping::MouseWheelToButtonMapping(uint8_t portIndex, uint16_t bitmask, WheelDirection wheelDirection,
                                                     std::shared_ptr<ControlDeck> controlDeck,
                                                     std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::Mouse), MouseWheelToAnyMapping(wheelDirection),
      ControllerButtonMapping(PhysicalDeviceType::Mouse, portIndex, bitmask, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

MouseWheelToButtonMapping::~MouseWheelToButtonMapping() = default;

void MouseWheelToButtonMapping::UpdatePad(uint16_t& padButtons) {
    // "No direction" would match every frame in which one axis stayed still.
    if (mWheelDirection == VESSA_WHEEL_NONE || mControlDeck->MouseGameInputBlocked()) {
        return;
    }
    const WheelDirections directions = mControlDeck->GetWheelHandler()->GetDirections();
    // A match with either reported direction is enough, so when the two differ, two mappings can
    // press their buttons in the same frame.
    if (mWheelDirection == directions.X || mWheelDirection == directions.Y) {
        padButtons |= mBitmask;
    }
}

int8_t MouseWheelToButtonMapping::GetMappingType() {
    return MAPPING_TYPE_MOUSE;
}

// Port 0, bitmask 0x0008 and wheel direction 2 give "P0-B8-WHEEL2". Two mappings with the same
// three values share one record, and the later save overwrites the earlier.
std::string MouseWheelToButtonMapping::GetButtonMappingId() {
    return StringHelper::Sprintf("P%d-B%d-WHEEL%d", mPortIndex, mBitmask, mWheelDirection);
}

void MouseWheelToButtonMapping::SaveToConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "ButtonMappingClass").c_str(), "MouseWheelToButtonMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Bitmask").c_str(), mBitmask);
    mConsoleVariable->SetInteger(MappingRecordField(key, "WheelDirection").c_str(), mWheelDirection);
    mConsoleVariable->Save();
}

// Rebuilds the key from the current values and clears the three fields set by SaveToConfig; call
// it before changing the port, bitmask or wheel direction, or the old record stays behind.
void MouseWheelToButtonMapping::EraseFromConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "ButtonMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Bitmask").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "WheelDirection").c_str());
    mConsoleVariable->Save();
}

std::string MouseWheelToButtonMapping::GetPhysicalDeviceName() {
    return MouseWheelToAnyMapping::GetPhysicalDeviceName();
}

// The class name before the call selects the wheel half's version, which also copes with a
// direction outside its name table.
std::string MouseWheelToButtonMapping::GetPhysicalInputName() {
    return MouseWheelToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
