/*
 * Supplies default bindings of the console's buttons and stick to keyboard keys, gamepad buttons
 * and gamepad axis directions. The constructor hands six tables to the framework's base and then
 * runs the three button setters, each of which swaps an empty table for its built-in layout before
 * calling the base setter. The three tables that drive sticks have no such fallback here. The
 * factory function at the end builds a separate layout whose button tables are all filled, so the
 * fallbacks do not touch it.
 */
#include "liblumo/controller/ControllerDefaultMappings.h"

#include "liblumo/controller/ConsoleButtons.h"

namespace Vessa {

using namespace Lumo;

// The three button tables go to the base as copies because the body needs them again: moving them
// here could leave them empty, and the setters would then put the fallback layout over the
// caller's bindings. The three stick tables are used once, so they can be moved.
ControllerDefaultMappings::ControllerDefaultMappings(
    DefaultKeyboardKeyToButtonMappings defaultKeyboardKeyToButtonMappings,
    DefaultKeyboardKeyToAxisDirectionMappings defaultKeyboardKeyToAxisDirectionMappings,
    DefaultSDLButtonToButtonMappings defaultSDLButtonToButtonMappings,
    DefaultSDLButtonToAxisDirectionMappings defaultSDLButtonToAxisDirectionMappings,
    DefaultSDLAxisDirectionToButtonMappings defaultSDLAxisDirectionToButtonMappings,
    DefaultSDLAxisDirectionToAxisDirectionMappings defaultSDLAxisDirectionToAxisDirectionMappings)
    : Lumo::ControllerDefaultMappings(
          defaultKeyboardKeyToButtonMappings, std::move(defaultKeyboardKeyToAxisDirectionMappings),
          defaultSDLButtonToButtonMappings, std::move(defaultSDLButtonToAxisDirectionMappings),
          defaultSDLAxisDirectionToButtonMappings, std::move(defaultSDLAxisDirectionToAxisDirectionMappings)) {
    // The base constructor could not reach these overrides; run them now for the fallbacks.
    SetDefaultKeyboardKeyToButtonMappings(std::move(defaultKeyboardKeyToButtonMappings));
    SetDefaultSDLButtonToButtonMappings(std::move(defaultSDLButtonToButtonMappings));
    SetDefaultSDLAxisDirectionToButtonMappings(std::move(defaultSDLAxisDirectionToButtonMappings));
}

// Passes six empty tables, so all three button fallbacks apply and the stick tables reach the base
// empty.
ControllerDefaultMappings::ControllerDefaultMappings()
    : ControllerDefaultMappings(DefaultKeyboardKeyToButtonMappings(), DefaultKeyboardKeyToAxisDirectionMappings(),
                                DefaultSDLButtonToButtonMappings(), DefaultSDLButtonToAxisDirectionMappings(),
                                DefaultSDLAxisDirectionToButtonMappings(),
                                DefaultSDLAxisDirectionToAxisDirectionMappings()) {}

ControllerDefaultMappings::~ControllerDefaultMappings() = default;

// The fallback replaces a whole table and does not fill single gaps: a table that binds just BTN_A
// is passed on as it is, and the other thirteen buttons get nothing from here.
void ControllerDefaultMappings::SetDefaultKeyboardKeyToButtonMappings(DefaultKeyboardKeyToButtonMappings mappings) {
    if (mappings.empty()) {
        mappings = {
            {BTN_A, {VESSA_KB_X}},
            {BTN_B, {VESSA_KB_C}},
            {BTN_L, {VESSA_KB_E}},
            {BTN_R, {VESSA_KB_R}},
            {BTN_Z, {VESSA_KB_Z}},
            {BTN_START, {VESSA_KB_SPACE}},
            {BTN_CUP, {VESSA_KB_ARROWKEY_UP}},
            {BTN_CDOWN, {VESSA_KB_ARROWKEY_DOWN}},
            {BTN_CLEFT, {VESSA_KB_ARROWKEY_LEFT}},
            {BTN_CRIGHT, {VESSA_KB_ARROWKEY_RIGHT}},
            {BTN_DUP, {VESSA_KB_T}},
            {BTN_DDOWN, {VESSA_KB_G}},
            {BTN_DLEFT, {VESSA_KB_F}},
            {BTN_DRIGHT, {VESSA_KB_H}},
        };
    }
    Lumo::ControllerDefaultMappings::SetDefaultKeyboardKeyToButtonMappings(std::move(mappings));
}

void ControllerDefaultMappings::SetDefaultSDLButtonToButtonMappings(DefaultSDLButtonToButtonMappings mappings) {
    if (mappings.empty()) {
        // Covers eight of the fourteen buttons; BTN_R, BTN_Z and the four C buttons are in the
        // axis fallback below. Each table is tested on its own, so a caller who fills just the
        // axis table still gets these eight and has to bind the other six there.
        mappings = {
            {BTN_A, {SDL_CONTROLLER_BUTTON_A}},
            {BTN_B, {SDL_CONTROLLER_BUTTON_B}},
            {BTN_L, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}},
            {BTN_START, {SDL_CONTROLLER_BUTTON_START}},
            {BTN_DUP, {SDL_CONTROLLER_BUTTON_DPAD_UP}},
            {BTN_DDOWN, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
            {BTN_DLEFT, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
            {BTN_DRIGHT, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
        };
    }
    Lumo::ControllerDefaultMappings::SetDefaultSDLButtonToButtonMappings(std::move(mappings));
}

void ControllerDefaultMappings::SetDefaultSDLAxisDirectionToButtonMappings(
    DefaultSDLAxisDirectionToButtonMappings mappings) {
    if (mappings.empty()) {
        // The number beside each axis is its direction. SDL's stick Y axis grows downwards, so up
        // is -1; its triggers run from 0 upwards, so they are bound with 1.
        mappings = {
            {BTN_R, {{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1}}}, {BTN_Z, {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1}}},
            {BTN_CUP, {{SDL_CONTROLLER_AXIS_RIGHTY, -1}}},    {BTN_CDOWN, {{SDL_CONTROLLER_AXIS_RIGHTY, 1}}},
            {BTN_CLEFT, {{SDL_CONTROLLER_AXIS_RIGHTX, -1}}},  {BTN_CRIGHT, {{SDL_CONTROLLER_AXIS_RIGHTX, 1}}},
        };
    }
    Lumo::ControllerDefaultMappings::SetDefaultSDLAxisDirectionToButtonMappings(std::move(mappings));
}

// Each call builds a new object. The layout differs from the fallbacks, so the same input can mean
// another button: key E is BTN_R here but BTN_L there, and the right trigger gives BTN_Z here but
// BTN_R there. BTN_Z has two keys and both triggers, while BTN_R sits on the right shoulder
// button.
std::shared_ptr<ControllerDefaultMappings> CreateGameDefaultMappings() {
    DefaultKeyboardKeyToButtonMappings keyboardToButton = {
        {BTN_A, {VESSA_KB_X}},
        {BTN_B, {VESSA_KB_Z}},
        {BTN_Z, {VESSA_KB_SHIFT, VESSA_KB_SPACE}},
        {BTN_START, {VESSA_KB_ENTER}},
        {BTN_DUP, {VESSA_KB_ARROWKEY_UP}},
        {BTN_DDOWN, {VESSA_KB_ARROWKEY_DOWN}},
        {BTN_DLEFT, {VESSA_KB_ARROWKEY_LEFT}},
        {BTN_DRIGHT, {VESSA_KB_ARROWKEY_RIGHT}},
        {BTN_L, {VESSA_KB_Q}},
        {BTN_R, {VESSA_KB_E}},
        {BTN_CUP, {VESSA_KB_I}},
        {BTN_CDOWN, {VESSA_KB_K}},
        {BTN_CLEFT, {VESSA_KB_J}},
        {BTN_CRIGHT, {VESSA_KB_L}},
    };
    DefaultKeyboardKeyToAxisDirectionMappings keyboardToStick = {
        {LEFT_STICK, {{UP, VESSA_KB_W}, {DOWN, VESSA_KB_S}, {LEFT, VESSA_KB_A}, {RIGHT, VESSA_KB_D}}},
    };
    DefaultSDLButtonToButtonMappings gamepadButtonToButton = {
        {BTN_A, {SDL_CONTROLLER_BUTTON_A}},
        {BTN_B, {SDL_CONTROLLER_BUTTON_B}},
        {BTN_START, {SDL_CONTROLLER_BUTTON_START}},
        {BTN_DUP, {SDL_CONTROLLER_BUTTON_DPAD_UP}},
        {BTN_DDOWN, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
        {BTN_DLEFT, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
        {BTN_DRIGHT, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
        {BTN_L, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}},
        {BTN_R, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}},
    };
    // Stays empty: no gamepad button moves a stick in this layout, and the class has no fallback
    // that would fill the table.
    DefaultSDLButtonToAxisDirectionMappings gamepadButtonToStick;
    DefaultSDLAxisDirectionToButtonMappings gamepadAxisToButton = {
        {BTN_Z, {{SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1}}},
        {BTN_CUP, {{SDL_CONTROLLER_AXIS_RIGHTY, -1}}},
        {BTN_CDOWN, {{SDL_CONTROLLER_AXIS_RIGHTY, 1}}},
        {BTN_CLEFT, {{SDL_CONTROLLER_AXIS_RIGHTX, -1}}},
        {BTN_CRIGHT, {{SDL_CONTROLLER_AXIS_RIGHTX, 1}}},
    };
    // The right stick has no default: on a gamepad it drives the C buttons.
    DefaultSDLAxisDirectionToAxisDirectionMappings gamepadAxisToStick = {
        {LEFT_STICK,
         {{UP, {SDL_CONTROLLER_AXIS_LEFTY, -1}},
          {DOWN, {SDL_CONTROLLER_AXIS_LEFTY, 1}},
          {LEFT, {SDL_CONTROLLER_AXIS_LEFTX, -1}},
          {RIGHT, {SDL_CONTROLLER_AXIS_LEFTX, 1}}}},
    };
    return std::make_shared<ControllerDefaultMappings>(
        std::move(keyboardToButton), std::move(keyboardToStick), std::move(gamepadButtonToButton),
        std::move(gamepadButtonToStick), std::move(gamepadAxisToButton), std::move(gamepadAxisToStick));
}

} // namespace Vessa
