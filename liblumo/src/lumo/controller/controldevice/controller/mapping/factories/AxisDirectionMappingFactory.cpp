/*
 * Builds the mappings that deflect a stick, from three origins: a saved record, the default tables
 * of the control deck, or an input captured at the moment of the call. Each path settles on a
 * source kind (key, mouse button, wheel, gamepad button or axis half) and creates the concrete
 * class for it, returned as the shared role base. The port and stick come from the caller in every
 * case. A null pointer or an empty list means there was nothing to build. No function here calls
 * SaveToConfig on what it creates.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerDefaultMappings.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/factories/MappingCapture.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToAxisDirectionMapping.h"

namespace Lumo {

namespace {
// Read as unsigned, so every negative value fails too.
bool DirectionIsValid(int32_t direction) {
    // Relies on the directions running without gaps from LEFT, 0, to DOWN, 3. A stored -1 turns
    // into 4294967295 and is refused, as is 4. A direction added after DOWN would be refused too
    // until this bound moves.
    return static_cast<uint32_t>(direction) <= static_cast<uint32_t>(DOWN);
}
} // namespace

// The saved class name selects the branch, and each branch checks its fields before casting them
// to enums. A record that names a known class but fails the check is removed from the
// configuration, so loading can change what is stored.
std::shared_ptr<ControllerAxisDirectionMapping> AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(
    uint8_t portIndex, StickIndex stickIndex, std::string id, std::shared_ptr<ConsoleVariable> consoleVariable,
    std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window) {
    // For an id of "abc" the direction is read from
    // "gControllers.AxisDirectionMappings.abc.Direction".
    const std::string key = AXIS_DIRECTION_MAPPINGS_PREFIX + id;
    const std::string mappingClass =
        consoleVariable->GetString(MappingRecordField(key, "AxisDirectionMappingClass").c_str(), "");

    // A missing field reads as -1, which DirectionIsValid refuses, so absent and out-of-range
    // directions are handled alike.
    const auto readDirection = [&] {
        return consoleVariable->GetInteger(MappingRecordField(key, "Direction").c_str(), -1);
    };
    // Returns a null pointer so that a branch can drop the record and leave in one statement.
    const auto remove = [&] {
        RemoveMappingRecord(*consoleVariable, key);
        return nullptr;
    };

    if (mappingClass == "SDLButtonToAxisDirectionMapping") {
        const int32_t direction = readDirection();
        const int32_t button = consoleVariable->GetInteger(MappingRecordField(key, "SDLControllerButton").c_str(), -1);
        // Only -1, the value for a missing field, is refused; other button numbers are passed on
        // unchecked.
        if (!DirectionIsValid(direction) || button == -1) {
            return remove();
        }
        return std::make_shared<SDLButtonToAxisDirectionMapping>(
            portIndex, stickIndex, static_cast<Direction>(direction), button, controlDeck, consoleVariable);
    }

    if (mappingClass == "MouseWheelToAxisDirectionMapping") {
        const int32_t direction = readDirection();
        // A missing wheel direction reads as 0, and WheelDirectionIsValid decides whether the
        // value can be used.
        const int32_t wheelDirection =
            consoleVariable->GetInteger(MappingRecordField(key, "WheelDirection").c_str(), 0);
        if (!DirectionIsValid(direction) || !WheelDirectionIsValid(wheelDirection)) {
            return remove();
        }
        return std::make_shared<MouseWheelToAxisDirectionMapping>(
            portIndex, stickIndex, static_cast<Direction>(direction), static_cast<WheelDirection>(wheelDirection),
            controlDeck, consoleVariable);
    }

    if (mappingClass == "KeyboardKeyToAxisDirectionMapping") {
        const int32_t direction = readDirection();
        const int32_t scancode = consoleVariable->GetInteger(MappingRecordField(key, "KeyboardScancode").c_str(), 0);
        // The direction alone can reject a keyboard record. A missing scancode reads as 0 and
        // still yields a mapping.
        if (!DirectionIsValid(direction)) {
            return remove();
        }
        return std::make_shared<KeyboardKeyToAxisDirectionMapping>(
            portIndex, stickIndex, static_cast<Direction>(direction), static_cast<KbScancode>(scancode), controlDeck,
            window, consoleVariable);
    }

    if (mappingClass == "MouseButtonToAxisDirectionMapping") {
        const int32_t direction = readDirection();
        const int32_t mouseButton = consoleVariable->GetInteger(MappingRecordField(key, "MouseButton").c_str(), 0);
        // The mouse button is checked as a plain integer, before the cast to MouseBtn below.
        if (!DirectionIsValid(direction) || !MouseButtonIsValid(mouseButton)) {
            return remove();
        }
        return std::make_shared<MouseButtonToAxisDirectionMapping>(
            portIndex, stickIndex, static_cast<Direction>(direction), static_cast<MouseBtn>(mouseButton), controlDeck,
            consoleVariable);
    }

    if (mappingClass == "SDLAxisDirectionToAxisDirectionMapping") {
        const int32_t direction = readDirection();
        const int32_t axis = consoleVariable->GetInteger(MappingRecordField(key, "SDLControllerAxis").c_str(), -1);
        const int32_t axisDirection = consoleVariable->GetInteger(MappingRecordField(key, "AxisDirection").c_str(), 0);
        // The axis direction defaults to 0 because that is neither NEGATIVE nor POSITIVE, so a
        // record without the field fails. Only -1 and 1 get through, as a mapping reads exactly
        // one half of an axis.
        if (!DirectionIsValid(direction) || axis == -1 || (axisDirection != NEGATIVE && axisDirection != POSITIVE)) {
            return remove();
        }
        return std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(portIndex, stickIndex,
                                                                        static_cast<Direction>(direction), axis,
                                                                        axisDirection, controlDeck, consoleVariable);
    }

    // An unknown or missing class name gives null too, but the record is left in place.
    return nullptr;
}

std::vector<std::shared_ptr<ControllerAxisDirectionMapping>>
AxisDirectionMappingFactory::CreateDefaultKeyboardAxisDirectionMappings(
    uint8_t portIndex, StickIndex stickIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
    std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window) {
    std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> mappings;
    // The getter returns a copy, which must stay in a named variable: the iterator found below
    // points into it and would dangle if the lookup were chained onto the call.
    auto table = controlDeck->GetControllerDefaultMappings()->GetDefaultKeyboardKeyToAxisDirectionMappings();
    const auto entry = table.find(stickIndex);
    // A stick without an entry is normal. With the built-in keys, RIGHT_STICK ends here with an
    // empty list, while LEFT_STICK goes on to produce four mappings.
    if (entry == table.end()) {
        return mappings;
    }
    for (const auto& [direction, scancode] : entry->second) {
        mappings.push_back(std::make_shared<KeyboardKeyToAxisDirectionMapping>(
            portIndex, stickIndex, direction, scancode, controlDeck, window, consoleVariable));
    }
    return mappings;
}

// Joins two tables into one list, button mappings first and axis mappings after them. Either table
// may lack the stick without affecting the other. With the built-in defaults the button table is
// empty, so each stick gets four axis mappings.
std::vector<std::shared_ptr<ControllerAxisDirectionMapping>>
AxisDirectionMappingFactory::CreateDefaultSDLAxisDirectionMappings(uint8_t portIndex, StickIndex stickIndex,
                                                                   std::shared_ptr<ConsoleVariable> consoleVariable,
                                                                   std::shared_ptr<ControlDeck> controlDeck) {
    std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> mappings;
    auto defaults = controlDeck->GetControllerDefaultMappings();

    auto buttonTable = defaults->GetDefaultSDLButtonToAxisDirectionMappings();
    if (const auto entry = buttonTable.find(stickIndex); entry != buttonTable.end()) {
        for (const auto& [direction, button] : entry->second) {
            mappings.push_back(std::make_shared<SDLButtonToAxisDirectionMapping>(portIndex, stickIndex, direction,
                                                                                 button, controlDeck, consoleVariable));
        }
    }

    auto axisTable = defaults->GetDefaultSDLAxisDirectionToAxisDirectionMappings();
    if (const auto entry = axisTable.find(stickIndex); entry != axisTable.end()) {
        // The inner pair is the axis and its sign, so {UP, {SDL_CONTROLLER_AXIS_LEFTY, -1}} makes
        // a mapping that pushes the stick up from the negative half of that axis.
        for (const auto& [direction, axisAndDirection] : entry->second) {
            mappings.push_back(std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(
                portIndex, stickIndex, direction, axisAndDirection.first, axisAndDirection.second, controlDeck,
                consoleVariable));
        }
    }
    return mappings;
}

std::shared_ptr<ControllerAxisDirectionMapping> AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(
    uint8_t portIndex, StickIndex stickIndex, Direction direction, std::shared_ptr<ConsoleVariable> consoleVariable,
    std::shared_ptr<ControlDeck> controlDeck) {
    const auto input = CaptureSDLInput(*controlDeck, portIndex, nullptr);
    // Nothing was captured, so the caller gets null and may ask again later.
    if (!input) {
        return nullptr;
    }
    // Number holds a button or an axis number depending on IsButton, so this test must come before
    // it is used. AxisDirection is read for an axis only.
    if (input->IsButton) {
        return std::make_shared<SDLButtonToAxisDirectionMapping>(portIndex, stickIndex, direction, input->Number,
                                                                 controlDeck, consoleVariable);
    }
    return std::make_shared<SDLAxisDirectionToAxisDirectionMapping>(portIndex, stickIndex, direction, input->Number,
                                                                    input->AxisDirection, controlDeck, consoleVariable);
}

std::shared_ptr<ControllerAxisDirectionMapping>
AxisDirectionMappingFactory::CreateAxisDirectionMappingFromMouseWheelInput(
    uint8_t portIndex, StickIndex stickIndex, Direction direction, std::shared_ptr<ConsoleVariable> consoleVariable,
    std::shared_ptr<ControlDeck> controlDeck) {
    const WheelDirection wheelDirection = CaptureWheelDirection(*controlDeck);
    // VESSA_WHEEL_NONE means that no wheel movement was captured, and no mapping is made from it.
    if (wheelDirection == VESSA_WHEEL_NONE) {
        return nullptr;
    }
    return std::make_shared<MouseWheelToAxisDirectionMapping>(portIndex, stickIndex, direction, wheelDirection,
                                                              controlDeck, consoleVariable);
}

} // namespace Lumo
