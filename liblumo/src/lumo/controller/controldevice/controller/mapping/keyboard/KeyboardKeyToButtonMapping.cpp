/*
 * Adds a console button's bits to the pad while a key is held, and stores that mapping as a record
 * in the console variables. Key events set mKeyPressed in the key half, and UpdatePad applies it
 * later to the button word its caller passes in. Port, bitmask and scancode form the ID under
 * which the record is saved and erased.
 */
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/utils/StringHelper.h"

namespace Lumo {

// controlDeck is passed to the button base before it is moved into mControlDeck, because bases are
// initialised ahead of members. The virtual base ControllerInputMapping is constructed from here,
// not from the key half.
KeyboardKeyToButtonMapping::KeyboardKeyToButtonMapping(uint8_t portIndex, uint16_t bitmask, KbScancode scancode,
                                                       std::shared_ptr<ControlDeck> controlDeck,
                                                       std::shared_ptr<Window> window,
                                                       std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerInputMapping(PhysicalDeviceType::Keyboard), KeyboardKeyToAnyMapping(scancode, std::move(window)),
      ControllerButtonMapping(PhysicalDeviceType::Keyboard, portIndex, bitmask, controlDeck),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

KeyboardKeyToButtonMapping::~KeyboardKeyToButtonMapping() = default;

void KeyboardKeyToButtonMapping::UpdatePad(uint16_t& padButtons) {
    if (mControlDeck->KeyboardGameInputBlocked()) {
        return;
    }
    if (mKeyPressed) {
        // OR keeps the bits that are already set: 0x0010 with a bitmask of 0x8000 becomes 0x8010.
        // A released key clears nothing, so the caller has to start from a fresh word to see the
        // release.
        padButtons |= mBitmask;
    }
}

int8_t KeyboardKeyToButtonMapping::GetMappingType() {
    return MAPPING_TYPE_KEYBOARD;
}

// The bitmask is printed in decimal: port 0, bitmask 0x8000 and scancode 57 give "P0-B32768-KB57".
std::string KeyboardKeyToButtonMapping::GetButtonMappingId() {
    return StringHelper::Sprintf("P%d-B%d-KB%d", mPortIndex, mBitmask, mKeyboardScancode);
}

void KeyboardKeyToButtonMapping::SaveToConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "ButtonMappingClass").c_str(), "KeyboardKeyToButtonMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "Bitmask").c_str(), mBitmask);
    mConsoleVariable->SetInteger(MappingRecordField(key, "KeyboardScancode").c_str(), mKeyboardScancode);
    mConsoleVariable->Save();
}

// Must clear the same fields that SaveToConfig sets, under the same key. That key follows from
// port, bitmask and scancode, so erase before changing one of them.
void KeyboardKeyToButtonMapping::EraseFromConfig() {
    const std::string key = BUTTON_MAPPINGS_PREFIX + GetButtonMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "ButtonMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "Bitmask").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "KeyboardScancode").c_str());
    mConsoleVariable->Save();
}

std::string KeyboardKeyToButtonMapping::GetPhysicalDeviceName() {
    return KeyboardKeyToAnyMapping::GetPhysicalDeviceName();
}

std::string KeyboardKeyToButtonMapping::GetPhysicalInputName() {
    return KeyboardKeyToAnyMapping::GetPhysicalInputName();
}

} // namespace Lumo
