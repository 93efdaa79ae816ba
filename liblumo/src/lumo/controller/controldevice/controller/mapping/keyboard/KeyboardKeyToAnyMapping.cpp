/*
 * Tracks from key events whether one key is held, and supplies the device and input names for it.
 * ProcessKeyboardEvent sets mKeyPressed, and the derived mappings read that flag later, when they
 * are asked for their output. The window is used just to look up the key's name, so tracking works
 * before the window is initialised.
 */
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAnyMapping.h"

#include "lumo/window/Window.h"

#include <stdexcept>

namespace Lumo {

KeyboardKeyToAnyMapping::KeyboardKeyToAnyMapping(KbScancode scancode, std::shared_ptr<Window> window)
    : ControllerInputMapping(PhysicalDeviceType::Keyboard), mKeyboardScancode(scancode), mKeyPressed(false),
      mWindow(std::move(window)) {}

KeyboardKeyToAnyMapping::~KeyboardKeyToAnyMapping() = default;

bool KeyboardKeyToAnyMapping::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    // Tested before the scancode because this event concerns a mapping whatever its key is. Behind
    // the scancode test, a mapping could miss the release and stay held.
    if (eventType == VESSA_KB_EVENT_ALL_KEYS_UP) {
        mKeyPressed = false;
        return true;
    }
    if (scancode != mKeyboardScancode) {
        return false;
    }
    switch (eventType) {
    case VESSA_KB_EVENT_KEY_DOWN:
        mKeyPressed = true;
        return true;
    case VESSA_KB_EVENT_KEY_UP:
        mKeyPressed = false;
        return true;
    default:
        return false;
    }
}

std::string KeyboardKeyToAnyMapping::GetPhysicalDeviceName() {
    return "Keyboard";
}

// Passes on the exceptions of GetWindow, so ask for the name once the window is initialised.
std::string KeyboardKeyToAnyMapping::GetPhysicalInputName() {
    return GetWindow()->GetKeyName(mKeyboardScancode);
}

std::shared_ptr<Window> KeyboardKeyToAnyMapping::GetWindow() const {
    if (!mWindow) {
        throw std::runtime_error("KeyboardKeyToAnyMapping requires Window dependency");
    }
    if (!mWindow->IsInitialized()) {
        throw std::runtime_error("KeyboardKeyToAnyMapping requires Window to be initialized");
    }
    return mWindow;
}

} // namespace Lumo
