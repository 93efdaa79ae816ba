#pragma once

// The keyboard half of the key mappings: which key, and whether it is held.

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"
#include "lumo/window/KeyboardScancodes.h"

#include <memory>
#include <string>

namespace Lumo {

class Window;

// Source half of the keyboard mappings: one key and whether it is held. Keys arrive as events through the deck.
class KeyboardKeyToAnyMapping : public virtual ControllerInputMapping {
public:
    KeyboardKeyToAnyMapping(KbScancode scancode, std::shared_ptr<Window> window);
    ~KeyboardKeyToAnyMapping() override;

    // Updates the held state; returns whether the event concerned this mapping.
    bool ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode);
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;
    // Throws std::runtime_error when the window is missing or not initialised yet.
    std::shared_ptr<Window> GetWindow() const;

protected:
    KbScancode mKeyboardScancode;
    bool mKeyPressed;
    std::shared_ptr<Window> mWindow;
};

} // namespace Lumo
