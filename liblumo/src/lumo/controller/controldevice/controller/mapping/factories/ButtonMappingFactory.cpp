/*
 * Builds the mapping that ties a gamepad, keyboard or mouse input to a bitmask on a port. Loading
 * reads a saved record, checks its values and picks the class by the stored name; the default
 * builders look the bitmask up in the deck's tables; the live builders ask the capture functions
 * what is held at that moment. Each route hands the deck and the configuration on to the new
 * mapping, and no state is kept here between calls. An empty pointer or vector means there is
 * nothing to add, so callers have to test for it.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerDefaultMappings.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/factories/MappingCapture.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToButtonMapping.h"

namespace Lumo {

// The checks go from general to specific: first the bitmask, which all classes need, then the
// class name, then the fields that belong to that class alone. A value that fails its check
// removes the whole record, not just the field.
std::shared_ptr<ControllerButtonMapping> ButtonMappingFactory::CreateButtonMappingFromConfig(
    uint8_t portIndex, std::string id, std::shared_ptr<ConsoleVariable> consoleVariable,
    std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window) {
    const std::string key = BUTTON_MAPPINGS_PREFIX + id;
    const std::string mappingClass =
        consoleVariable->GetString(MappingRecordField(key, "ButtonMappingClass").c_str(), "");
    // The cast keeps the low 16 bits, so a stored 65536 becomes 0 and is treated like a missing
    // bitmask.
    const auto bitmask =
        static_cast<uint16_t>(consoleVariable->GetInteger(MappingRecordField(key, "Bitmask").c_str(), 0));
    // Tested before the class name is compared, so a record without a bitmask is removed even when
    // its class is unknown.
    if (bitmask == 0) {
        RemoveMappingRecord(*consoleVariable, key);
        return nullptr;
    }

    if (mappingClass == "SDLButtonToButtonMapping") {
        // A missing button reads as -1 and not 0, because 0 is a real SDL button.
        const int32_t button = consoleVariable->GetInteger(MappingRecordField(key, "SDLControllerButton").c_str(), -1);
        if (button == -1) {
            RemoveMappingRecord(*consoleVariable, key);
            return nullptr;
        }
        return std::make_shared<SDLButtonToButtonMapping>(portIndex, bitmask, button, controlDeck, consoleVariable);
    }

    if (mappingClass == "MouseWheelToButtonMapping") {
        const int32_t wheelDirection =
            consoleVariable->GetInteger(MappingRecordField(key, "WheelDirection").c_str(), 0);
        // Checked while still a plain integer, so the cast to the enumeration below sees only
        // values within the range.
        if (!WheelDirectionIsValid(wheelDirection)) {
            RemoveMappingRecord(*consoleVariable, key);
            return nullptr;
        }
        return std::make_shared<MouseWheelToButtonMapping>(
            portIndex, bitmask, static_cast<WheelDirection>(wheelDirection), controlDeck, consoleVariable);
    }

    if (mappingClass == "KeyboardKeyToButtonMapping") {
        // Of the mappings made here, only the keyboard one also takes the window.
        const int32_t scancode = consoleVariable->GetInteger(MappingRecordField(key, "KeyboardScancode").c_str(), 0);
        return std::make_shared<KeyboardKeyToButtonMapping>(portIndex, bitmask, static_cast<KbScancode>(scancode),
                                                            controlDeck, window, consoleVariable);
    }

    if (mappingClass == "MouseButtonToButtonMapping") {
        const int32_t mouseButton = consoleVariable->GetInteger(MappingRecordField(key, "MouseButton").c_str(), 0);
        // A missing field reads as 0 and goes through the same range check as a stored 0.
        if (!MouseButtonIsValid(mouseButton)) {
            RemoveMappingRecord(*consoleVariable, key);
            return nullptr;
        }
        return std::make_shared<MouseButtonToButtonMapping>(portIndex, bitmask, static_cast<MouseBtn>(mouseButton),
                                                            controlDeck, consoleVariable);
    }

    if (mappingClass == "SDLAxisDirectionToButtonMapping") {
        const int32_t axis = consoleVariable->GetInteger(MappingRecordField(key, "SDLControllerAxis").c_str(), -1);
        const int32_t axisDirection = consoleVariable->GetInteger(MappingRecordField(key, "AxisDirection").c_str(), 0);
        // Axis 0 is a real axis, hence -1 for a missing one. The direction has to equal one of the
        // two constants; having the right sign is not enough.
        if (axis == -1 || (axisDirection != NEGATIVE && axisDirection != POSITIVE)) {
            RemoveMappingRecord(*consoleVariable, key);
            return nullptr;
        }
        return std::make_shared<SDLAxisDirectionToButtonMapping>(portIndex, bitmask, axis, axisDirection, controlDeck,
                                                                 consoleVariable);
    }

    // Reached when the name matches none of the five classes above. The record is not removed, so
    // its fields stay as they are in the configuration.
    return nullptr;
}

// A bitmask can have several default keys; each becomes a mapping of its own, in the order of the
// table's entry.
std::vector<std::shared_ptr<ControllerButtonMapping>> ButtonMappingFactory::CreateDefaultKeyboardButtonMappings(
    uint8_t portIndex, uint16_t bitmask, std::shared_ptr<ConsoleVariable> consoleVariable,
    std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window) {
    std::vector<std::shared_ptr<ControllerButtonMapping>> mappings;
    // This is a local object and not a reference. The iterator below points into it, so it has to
    // live until the loop is done.
    auto table = controlDeck->GetControllerDefaultMappings()->GetDefaultKeyboardKeyToButtonMappings();
    // The lookup takes the exact value: 0x0003 does not find entries stored under 0x0001 and
    // 0x0002.
    const auto entry = table.find(bitmask);
    if (entry == table.end()) {
        return mappings;
    }
    for (const KbScancode scancode : entry->second) {
        mappings.push_back(std::make_shared<KeyboardKeyToButtonMapping>(portIndex, bitmask, scancode, controlDeck,
                                                                        window, consoleVariable));
    }
    return mappings;
}

// A bitmask may be served by gamepad buttons, by axis directions or by both. With two buttons and
// one axis direction listed, the result holds three mappings, the buttons first.
std::vector<std::shared_ptr<ControllerButtonMapping>>
ButtonMappingFactory::CreateDefaultSDLButtonMappings(uint8_t portIndex, uint16_t bitmask,
                                                     std::shared_ptr<ConsoleVariable> consoleVariable,
                                                     std::shared_ptr<ControlDeck> controlDeck) {
    std::vector<std::shared_ptr<ControllerButtonMapping>> mappings;
    auto defaults = controlDeck->GetControllerDefaultMappings();

    auto buttonTable = defaults->GetDefaultSDLButtonToButtonMappings();
    if (const auto entry = buttonTable.find(bitmask); entry != buttonTable.end()) {
        for (const SDL_GameControllerButton button : entry->second) {
            mappings.push_back(
                std::make_shared<SDLButtonToButtonMapping>(portIndex, bitmask, button, controlDeck, consoleVariable));
        }
    }

    // Looked up whether or not the button table had an entry, so a bitmask bound to axes alone
    // still gets its defaults.
    auto axisTable = defaults->GetDefaultSDLAxisDirectionToButtonMappings();
    if (const auto entry = axisTable.find(bitmask); entry != axisTable.end()) {
        for (const auto& [axis, axisDirection] : entry->second) {
            mappings.push_back(std::make_shared<SDLAxisDirectionToButtonMapping>(
                portIndex, bitmask, axis, axisDirection, controlDeck, consoleVariable));
        }
    }
    return mappings;
}

std::shared_ptr<ControllerButtonMapping>
ButtonMappingFactory::CreateButtonMappingFromSDLInput(uint8_t portIndex, uint16_t bitmask,
                                                      std::shared_ptr<ConsoleVariable> consoleVariable,
                                                      std::shared_ptr<ControlDeck> controlDeck) {
    // This is a single look at the gamepads without waiting, so a caller that waits for the user
    // has to call again after an empty result. The null filter lets all of the port's gamepads
    // take part.
    const auto input = CaptureSDLInput(*controlDeck, portIndex, nullptr);
    if (!input) {
        return nullptr;
    }
    // Number is a button or an axis depending on IsButton, so this has to be settled before it is
    // used. A capture of {false, 2, -1} becomes a mapping for axis 2 in the negative direction.
    if (input->IsButton) {
        return std::make_shared<SDLButtonToButtonMapping>(portIndex, bitmask, input->Number, controlDeck,
                                                          consoleVariable);
    }
    return std::make_shared<SDLAxisDirectionToButtonMapping>(portIndex, bitmask, input->Number, input->AxisDirection,
                                                             controlDeck, consoleVariable);
}

std::shared_ptr<ControllerButtonMapping>
ButtonMappingFactory::CreateButtonMappingFromMouseWheelInput(uint8_t portIndex, uint16_t bitmask,
                                                             std::shared_ptr<ConsoleVariable> consoleVariable,
                                                             std::shared_ptr<ControlDeck> controlDeck) {
    const WheelDirection wheelDirection = CaptureWheelDirection(*controlDeck);
    // A wheel at rest ends here, so a mapping is made only in a frame that has a wheel direction.
    if (wheelDirection == VESSA_WHEEL_NONE) {
        return nullptr;
    }
    return std::make_shared<MouseWheelToButtonMapping>(portIndex, bitmask, wheelDirection, controlDeck,
                                                       consoleVariable);
}

} // namespace Lumo
