/*
 * Stores six tables of default bindings, one for each pairing of input kind and target, and hands
 * out copies of them. Both constructors end up in the setters, which decide what an empty table
 * means. Button tables are kept exactly as given, while the keyboard and SDL axis stick tables are
 * replaced by built-in bindings when empty. A table that is not empty is taken whole and never
 * merged with the built-in one.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerDefaultMappings.h"

namespace Lumo {

ControllerDefaultMappings::ControllerDefaultMappings(
    DefaultKeyboardKeyToButtonMappings defaultKeyboardKeyToButtonMappings,
    DefaultKeyboardKeyToAxisDirectionMappings defaultKeyboardKeyToAxisDirectionMappings,
    DefaultSDLButtonToButtonMappings defaultSDLButtonToButtonMappings,
    DefaultSDLButtonToAxisDirectionMappings defaultSDLButtonToAxisDirectionMappings,
    DefaultSDLAxisDirectionToButtonMappings defaultSDLAxisDirectionToButtonMappings,
    DefaultSDLAxisDirectionToAxisDirectionMappings defaultSDLAxisDirectionToAxisDirectionMappings) {
    // Inside the constructor these calls reach this class's setters even for a subclass; the subclass applies its
    // own fallbacks afterwards.
    SetDefaultKeyboardKeyToButtonMappings(std::move(defaultKeyboardKeyToButtonMappings));
    // The order of these calls does not matter, since each setter touches only its own table.
    SetDefaultKeyboardKeyToAxisDirectionMappings(std::move(defaultKeyboardKeyToAxisDirectionMappings));
    SetDefaultSDLButtonToButtonMappings(std::move(defaultSDLButtonToButtonMappings));
    SetDefaultSDLButtonToAxisDirectionMappings(std::move(defaultSDLButtonToAxisDirectionMappings));
    SetDefaultSDLAxisDirectionToButtonMappings(std::move(defaultSDLAxisDirectionToButtonMappings));
    SetDefaultSDLAxisDirectionToAxisDirectionMappings(std::move(defaultSDLAxisDirectionToAxisDirectionMappings));
}

// Delegates with six empty tables, so the result has WASD and gamepad axis bindings for the sticks
// and no button bindings.
ControllerDefaultMappings::ControllerDefaultMappings()
    : ControllerDefaultMappings(DefaultKeyboardKeyToButtonMappings(), DefaultKeyboardKeyToAxisDirectionMappings(),
                                DefaultSDLButtonToButtonMappings(), DefaultSDLButtonToAxisDirectionMappings(),
                                DefaultSDLAxisDirectionToButtonMappings(),
                                DefaultSDLAxisDirectionToAxisDirectionMappings()) {}

ControllerDefaultMappings::~ControllerDefaultMappings() = default;

DefaultKeyboardKeyToButtonMappings ControllerDefaultMappings::GetDefaultKeyboardKeyToButtonMappings() {
    return mDefaultKeyboardKeyToButtonMappings;
}

DefaultKeyboardKeyToAxisDirectionMappings ControllerDefaultMappings::GetDefaultKeyboardKeyToAxisDirectionMappings() {
    return mDefaultKeyboardKeyToAxisDirectionMappings;
}

DefaultSDLButtonToButtonMappings ControllerDefaultMappings::GetDefaultSDLButtonToButtonMappings() {
    return mDefaultSDLButtonToButtonMappings;
}

DefaultSDLButtonToAxisDirectionMappings ControllerDefaultMappings::GetDefaultSDLButtonToAxisDirectionMappings() {
    return mDefaultSDLButtonToAxisDirectionMappings;
}

DefaultSDLAxisDirectionToButtonMappings ControllerDefaultMappings::GetDefaultSDLAxisDirectionToButtonMappings() {
    return mDefaultSDLAxisDirectionToButtonMappings;
}

DefaultSDLAxisDirectionToAxisDirectionMappings
ControllerDefaultMappings::GetDefaultSDLAxisDirectionToAxisDirectionMappings() {
    return mDefaultSDLAxisDirectionToAxisDirectionMappings;
}

// No fallback here: an empty table means that no key is bound to a button by default.
void ControllerDefaultMappings::SetDefaultKeyboardKeyToButtonMappings(DefaultKeyboardKeyToButtonMappings mappings) {
    mDefaultKeyboardKeyToButtonMappings = std::move(mappings);
}

void ControllerDefaultMappings::SetDefaultKeyboardKeyToAxisDirectionMappings(
    DefaultKeyboardKeyToAxisDirectionMappings mappings) {
    // One entry is enough to turn off the built-in keys. A table holding only RIGHT_STICK, for
    // example, leaves LEFT_STICK without any keyboard default.
    if (!mappings.empty()) {
        mDefaultKeyboardKeyToAxisDirectionMappings = std::move(mappings);
        return;
    }
    // Only the left stick gets keys; RIGHT_STICK has no entry, so a lookup for it finds nothing.
    // Assigning through the index operator replaces this one stick's list and would leave other
    // entries of the table as they were.
    mDefaultKeyboardKeyToAxisDirectionMappings[LEFT_STICK] = {
        {LEFT, VESSA_KB_A},
        {RIGHT, VESSA_KB_D},
        {UP, VESSA_KB_W},
        {DOWN, VESSA_KB_S},
    };
}

void ControllerDefaultMappings::SetDefaultSDLButtonToButtonMappings(DefaultSDLButtonToButtonMappings mappings) {
    mDefaultSDLButtonToButtonMappings = std::move(mappings);
}

void ControllerDefaultMappings::SetDefaultSDLButtonToAxisDirectionMappings(
    DefaultSDLButtonToAxisDirectionMappings mappings) {
    // Unlike the other two stick tables, this one has no built-in bindings. An empty argument
    // leaves the member unchanged, which during construction means empty.
    if (!mappings.empty()) {
        mDefaultSDLButtonToAxisDirectionMappings = std::move(mappings);
    }
}

void ControllerDefaultMappings::SetDefaultSDLAxisDirectionToButtonMappings(
    DefaultSDLAxisDirectionToButtonMappings mappings) {
    mDefaultSDLAxisDirectionToButtonMappings = std::move(mappings);
}

// An empty table gives each stick four bindings, one per direction, from the gamepad stick on the
// same side. Each pair holds the axis and the sign of the half to read, so LEFT on the left stick
// becomes SDL_CONTROLLER_AXIS_LEFTX with -1. The signs match NEGATIVE and POSITIVE of
// AxisDirection.
void ControllerDefaultMappings::SetDefaultSDLAxisDirectionToAxisDirectionMappings(
    DefaultSDLAxisDirectionToAxisDirectionMappings mappings) {
    if (!mappings.empty()) {
        mDefaultSDLAxisDirectionToAxisDirectionMappings = std::move(mappings);
        return;
    }
    // SDL axes read negative towards the left and towards the top.
    mDefaultSDLAxisDirectionToAxisDirectionMappings[LEFT_STICK] = {
        {LEFT, {SDL_CONTROLLER_AXIS_LEFTX, -1}},
        {RIGHT, {SDL_CONTROLLER_AXIS_LEFTX, 1}},
        {UP, {SDL_CONTROLLER_AXIS_LEFTY, -1}},
        {DOWN, {SDL_CONTROLLER_AXIS_LEFTY, 1}},
    };
    // Both sticks have to be filled here, as the early return above is taken only for a table
    // supplied by the caller.
    mDefaultSDLAxisDirectionToAxisDirectionMappings[RIGHT_STICK] = {
        {LEFT, {SDL_CONTROLLER_AXIS_RIGHTX, -1}},
        {RIGHT, {SDL_CONTROLLER_AXIS_RIGHTX, 1}},
        {UP, {SDL_CONTROLLER_AXIS_RIGHTY, -1}},
        {DOWN, {SDL_CONTROLLER_AXIS_RIGHTY, 1}},
    };
}

} // namespace Lumo
