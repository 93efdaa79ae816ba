#pragma once

// Picks up gamepads being connected and disconnected once a GUI frame. It is a GUI window only so that it is
// updated with the others; it draws nothing.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/window/gui/GuiWindow.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class Window;

// The GUI window that lists the connected input devices.
class SDLAddRemoveDeviceEventHandler : public GuiWindow {
public:
    SDLAddRemoveDeviceEventHandler(std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<Window> window,
                                   std::shared_ptr<ControlDeck> controlDeck, std::string visibilityCvar,
                                   std::string name);
    ~SDLAddRemoveDeviceEventHandler() override;

    void DrawElement() override;
    void UpdateElement() override;

    std::shared_ptr<ControlDeck> GetControlDeck() { return mControlDeck; }

private:
    DeckRef mControlDeck;
};

} // namespace Lumo
