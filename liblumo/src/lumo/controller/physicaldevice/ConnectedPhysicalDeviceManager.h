#pragma once

// Which gamepads are connected and which port reads each, kept in step with SDL as devices come and go.

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Lumo {

// The open SDL game controllers and which ports read them. A newly connected controller is read by the first port
// only: its instance id goes into the ignore sets of the other three.
//
// Main thread only: the mappings read it during the pad write, the add/remove handler refreshes it in the GUI frame,
// and rumble asked for by a console thread reaches the gamepads through the deck's queue on the main thread.
class ConnectedPhysicalDeviceManager {
public:
    ConnectedPhysicalDeviceManager();
    ~ConnectedPhysicalDeviceManager();

    // Instance id to open controller, for every controller the port does not ignore.
    std::unordered_map<int32_t, SDL_GameController*> GetConnectedSDLGamepadsForPort(uint8_t portIndex);
    std::unordered_map<int32_t, std::string> GetConnectedSDLGamepadNames();
    std::unordered_set<int32_t> GetIgnoredInstanceIdsForPort(uint8_t portIndex);
    bool PortIsIgnoringInstanceId(uint8_t portIndex, int32_t instanceId);
    void IgnoreInstanceIdForPort(uint8_t portIndex, int32_t instanceId);
    void UnignoreInstanceIdForPort(uint8_t portIndex, int32_t instanceId);

    void HandlePhysicalDeviceConnect(int32_t sdlDeviceIndex);
    void HandlePhysicalDeviceDisconnect(int32_t sdlJoystickInstanceId);
    // Opens the joysticks SDL knows as game controllers and closes the ones it no longer lists.
    void RefreshConnectedSDLGamepads();
    // Closes every open controller (when SDL's controller subsystem still runs) and forgets them; ignore sets stay.
    void CloseConnectedSDLGamepads();

private:
    std::unordered_map<int32_t, SDL_GameController*> mConnectedSDLGamepads;
    std::unordered_map<int32_t, std::string> mConnectedSDLGamepadNames;
    std::unordered_map<uint8_t, std::unordered_set<int32_t>> mIgnoredInstanceIds;
};

} // namespace Lumo
