/*
 * Adds a console button's bits to the pad while a mouse button is held, and stores that mapping as
 * a record in the console variables. Mouse events set mKeyPressed in the button half, and
 * UpdatePad applies it when called. Port, bitmask and mouse button form the ID that names the
 * record.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToButtonMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

// The button base receives controlDeck before the member takes it by move; the order holds because
// bases are initialised before members.
MouseButtonToButtonMapping::MouseButtonToButtonMapping(uint8_t portIndex, uint16_t bitmask, MouseBtn button,
                                                       std::shared_ptr<ControlDeck> controlDeck,
                                                       std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::Mouse), MouseButtonToAnyMapping(button),
      ControllerButtonMapping(PhysicalDeviceType::Mouse, portIndex, bitmask, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

MouseButtonToButtonMapping::~MouseButtonToButtonMapping() = default;

void MouseButtonToButtonMapping::UpdatePad(uint16_t& padButtons) {
    // Returning early leaves padButtons as it came in, so bits set by other mappings survive the
    // block.
    if (mControlDeck->MouseGameInputBlocked()) {
        return;
    }
    if (mKeyPressed) {
        // Two mappings for the same console button combine without harm: 0x8000 OR 0x8000 is still
        // 0x8000.
        padButtons |= mBitmask;
    }
}

int8_t MouseButtonToButtonMapping::GetMappingType() {
    return MAPPING_TYPE_MOUSE;
}

// Port 1, bitmask 0x4000 and mouse button 2 give "P1-B16384-MOUSE2", with the bitmask in decimal.
std::string MouseButtonToButtonMapping::GetButtonMappingId() {
    return StringHelper::Sprintf("P%d-B%d-MOUSE%d", mPortIndex, mBitmask, mButton);
}

void MouseButtonToButtonMapping::SaveToConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "ButtonMappingClass").c_str(), "MouseButtonToButtonMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Bitmask").c_str(), mBitmask);
    mConsoleVariable->SetInteger(MappingRecordField(key, "MouseButton").c_str(), mButton);
    mConsoleVariable->Save();
}

// Clears the three fields that SaveToConfig sets. The key comes from the current port, bitmask and
// button, so these must not change between saving and erasing.
void MouseButtonToButtonMapping::EraseFromConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "ButtonMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Bitmask").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "MouseButton").c_str());
    mConsoleVariable->Save();
}

std::string MouseButtonToButtonMapping::GetPhysicalDeviceName() {
    return MouseButtonToAnyMapping::GetPhysicalDeviceName();
}

std::string MouseButtonToButtonMapping::GetPhysicalInputName() {
    return MouseButtonToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
