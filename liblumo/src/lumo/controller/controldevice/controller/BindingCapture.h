#pragma once

// Taking a key or mouse button as a new binding while the user rebinds, so that the press does not also reach
// the mappings.

#include "lumo/window/KeyboardScancodes.h"

#include <memory>

namespace Lumo {

class Window;

// Capture of a new binding from raw input, as buttons and sticks do it for a binding screen: while it is active a
// key-down or mouse-button press is taken as the binding and reaches no mapping; a key-up or release clears what
// was taken and goes on to the mappings. Main thread only.
struct BindingCapture {
    bool Active = false;
    KbScancode Key = VESSA_KB_UNKNOWN;
    MouseBtn Button = VESSA_MOUSE_BTN_UNKNOWN;

    // True when the event was taken as the binding.
    bool TakeKeyboardEvent(KbEventType eventType, KbScancode scancode);
    bool TakeMouseButtonEvent(bool isPressed, MouseBtn button);
    // A binding was made: capture ends and forgets what it took.
    void Finish();
};

// The mouse is over the binding popup and over none of its items, so a mouse input there is meant as the binding.
bool MouseIsOverBindingPopup(const std::shared_ptr<Window>& window);

} // namespace Lumo
