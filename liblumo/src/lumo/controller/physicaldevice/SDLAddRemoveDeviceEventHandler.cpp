/*
 * Draws a window listing the joysticks SDL currently reports. The list is queried at each draw, so
 * no copy has to be kept in step with devices coming and going.
 */
#include "lumo/controller/physicaldevice/SDLAddRemoveDeviceEventHandler.h"

#include "lumo/controller/controldeck/ControlDeck.h"

#include <SDL.h>
#include <imgui.h>

namespace Lumo {

SDLAddRemoveDeviceEventHandler::SDLAddRemoveDeviceEventHandler(std::shared_ptr<ConsoleVariable> consoleVariable,
                                                               std::shared_ptr<Window> window,
                                                               std::shared_ptr<ControlDeck> controlDeck,
                                                               std::string visibilityCvar, std::string name)
    : GuiWindow(std::move(consoleVariable), std::move(window), std::move(visibilityCvar), false, std::move(name),
                ImVec2(-1, -1), 0),
      mControlDeck(std::move(controlDeck)) {}

SDLAddRemoveDeviceEventHandler::~SDLAddRemoveDeviceEventHandler() = default;

void SDLAddRemoveDeviceEventHandler::DrawElement() {
    // The joystick list is SDL's; without its joystick subsystem there is nothing to list.
    const int count = SDL_WasInit(SDL_INIT_JOYSTICK) != 0 ? SDL_NumJoysticks() : 0;
    // Also covers the negative count SDL returns on an error.
    if (count <= 0) {
        ImGui::TextUnformatted("No input devices connected");
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Both lookups work by device index without opening the device. Joysticks that SDL does
        // not know as game controllers are listed too.
        const char* name = SDL_IsGameController(i) ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        // The name goes in as an argument, so a percent sign in it is not read as a format. SDL
        // may return null for a name.
        ImGui::BulletText("%s", name != nullptr ? name : "Unknown device");
    }
}

// Nothing to do here, because DrawElement fetches all it shows.
void SDLAddRemoveDeviceEventHandler::UpdateElement() {}

} // namespace Lumo
