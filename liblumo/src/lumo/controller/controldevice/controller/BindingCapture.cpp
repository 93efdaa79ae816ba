/*
 * Diverts presses into a pending binding while capture is active, and tells when the mouse points
 * at the binding popup.
 */
#include "lumo/controller/controldevice/controller/BindingCapture.h"

#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"

#include <imgui.h>

namespace Lumo {

bool BindingCapture::TakeKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    if (!Active) {
        return false;
    }
    if (eventType == VESSA_KB_EVENT_KEY_DOWN) {
        Key = scancode;
        return true;
    }
    // Releases still reach the mappings, so an input held since before the capture does not stay
    // pressed there.
    Key = VESSA_KB_UNKNOWN;
    return false;
}

bool BindingCapture::TakeMouseButtonEvent(bool isPressed, MouseBtn button) {
    if (!Active) {
        return false;
    }
    if (isPressed) {
        Button = button;
        return true;
    }
    Button = VESSA_MOUSE_BTN_UNKNOWN;
    return false;
}

void BindingCapture::Finish() {
    Key = VESSA_KB_UNKNOWN;
    Button = VESSA_MOUSE_BTN_UNKNOWN;
    Active = false;
}

bool MouseIsOverBindingPopup(const std::shared_ptr<Window>& window) {
    if (!window || ImGui::GetCurrentContext() == nullptr) {
        return false;
    }
    auto gui = window->GetGui();
    // Items are excluded so that clicking a button inside the popup works as a click.
    return gui && !gui->IsMouseOverAnyGuiItem() && gui->IsMouseOverActivePopup();
}

} // namespace Lumo
