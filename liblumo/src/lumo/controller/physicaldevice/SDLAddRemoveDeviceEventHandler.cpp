#include "lumo/controller/physicaldevice/SDLAddRemoveDeviceEventHandler.h"

#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"

#include <SDL2/SDL.h>

namespace Lumo {

SDLAddRemoveDeviceEventHandler::SDLAddRemoveDeviceEventHandler(std::shared_ptr<ConsoleVariable> consoleVariable,
                                                               std::shared_ptr<Window> window,
                                                               std::shared_ptr<ControlDeck> controlDeck,
                                                               std::string visibilityCvar, std::string name)
    : GuiWindow(std::move(consoleVariable), std::move(window), std::move(visibilityCvar), false, std::move(name),
                ImVec2(-1, -1), 0),
      mControlDeck(std::move(controlDeck)) {}

SDLAddRemoveDeviceEventHandler::~SDLAddRemoveDeviceEventHandler() = default;

void SDLAddRemoveDeviceEventHandler::DrawElement() {}

void SDLAddRemoveDeviceEventHandler::UpdateElement() {
    // The window backend leaves these two event types in SDL's queue for this handler.
    SDL_PumpEvents();
    bool changed = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEADDED) > 0) {
        if (mControlDeck) {
            mControlDeck->GetConnectedPhysicalDeviceManager()->HandlePhysicalDeviceConnect(event.cdevice.which);
            changed = true;
        }
    }
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERDEVICEREMOVED, SDL_CONTROLLERDEVICEREMOVED) > 0) {
        if (mControlDeck) {
            mControlDeck->GetConnectedPhysicalDeviceManager()->HandlePhysicalDeviceDisconnect(event.cdevice.which);
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    if (auto window = GetWindow()) {
        if (auto gui = window->GetGui()) {
            gui->RefreshImGuiGamepads();
        }
    }
}

} // namespace Lumo
