/*
 * Keeps a table of open SDL controllers by instance id and tells each port which of them it reads.
 * Connect and disconnect events both lead to one refresh, which compares the table with SDL's
 * current list, closes what is gone and opens what is new. Ports leave controllers out through
 * ignore sets, so one gamepad can serve several ports and one port several gamepads. The handles
 * are owned here: pointers handed out must not be used after a refresh or close has released them.
 */
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"

#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <vector>

namespace Lumo {

namespace {
// Ports run from 0 to 3. This bounds only the ignore loop for new controllers; the per-port
// methods do not check their index against it.
constexpr uint8_t PORT_COUNT = 4;

bool GuidIsZero(const SDL_JoystickGUID& guid) {
    return std::all_of(std::begin(guid.data), std::end(guid.data), [](Uint8 byte) { return byte == 0; });
}
} // namespace

ConnectedPhysicalDeviceManager::ConnectedPhysicalDeviceManager() = default;

ConnectedPhysicalDeviceManager::~ConnectedPhysicalDeviceManager() {
    CloseConnectedSDLGamepads();
}

std::unordered_map<int32_t, SDL_GameController*>
ConnectedPhysicalDeviceManager::GetConnectedSDLGamepadsForPort(uint8_t portIndex) {
    std::unordered_map<int32_t, SDL_GameController*> result;
    // Indexing adds an empty set for a port not seen before, so such a port reads every open
    // controller. It also means this lookup can change the map.
    const auto& ignored = mIgnoredInstanceIds[portIndex];
    for (const auto& [instanceId, gamepad] : mConnectedSDLGamepads) {
        if (!ignored.contains(instanceId)) {
            result[instanceId] = gamepad;
        }
    }
    return result;
}

std::unordered_map<int32_t, std::string> ConnectedPhysicalDeviceManager::GetConnectedSDLGamepadNames() {
    return mConnectedSDLGamepadNames;
}

std::unordered_set<int32_t> ConnectedPhysicalDeviceManager::GetIgnoredInstanceIdsForPort(uint8_t portIndex) {
    return mIgnoredInstanceIds[portIndex];
}

bool ConnectedPhysicalDeviceManager::PortIsIgnoringInstanceId(uint8_t portIndex, int32_t instanceId) {
    return mIgnoredInstanceIds[portIndex].contains(instanceId);
}

// Ignoring an id twice, or unignoring one that is not in the set, changes nothing.
void ConnectedPhysicalDeviceManager::IgnoreInstanceIdForPort(uint8_t portIndex, int32_t instanceId) {
    mIgnoredInstanceIds[portIndex].insert(instanceId);
}

void ConnectedPhysicalDeviceManager::UnignoreInstanceIdForPort(uint8_t portIndex, int32_t instanceId) {
    mIgnoredInstanceIds[portIndex].erase(instanceId);
}

// The index is not needed, as the refresh rereads SDL's whole list; the same goes for the instance
// id on disconnect.
void ConnectedPhysicalDeviceManager::HandlePhysicalDeviceConnect(int32_t /*sdlDeviceIndex*/) {
    RefreshConnectedSDLGamepads();
}

void ConnectedPhysicalDeviceManager::HandlePhysicalDeviceDisconnect(int32_t /*sdlJoystickInstanceId*/) {
    RefreshConnectedSDLGamepads();
}

void ConnectedPhysicalDeviceManager::RefreshConnectedSDLGamepads() {
    const int count = SDL_NumJoysticks();
    // A negative count is an SDL error, not an empty list. Going on with no joysticks would close
    // every open controller.
    if (count < 0) {
        return;
    }
    // Device index and instance id of every joystick SDL lists now, in SDL's order.
    std::vector<std::pair<int, int32_t>> joysticks;
    joysticks.reserve(static_cast<size_t>(count));
    for (int deviceIndex = 0; deviceIndex < count; ++deviceIndex) {
        const SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(deviceIndex);
        // SDL gives -1 when it has no instance id for the index, and such an entry could not serve
        // as a key.
        if (instanceId >= 0) {
            joysticks.emplace_back(deviceIndex, instanceId);
        }
    }

    // Closes controllers that have left SDL's list. The handle is closed before its entry goes,
    // since the table holds the owning pointer, and erase supplies the next iterator because the
    // current one becomes invalid.
    for (auto it = mConnectedSDLGamepads.begin(); it != mConnectedSDLGamepads.end();) {
        const int32_t instanceId = it->first;
        const bool listed = std::any_of(joysticks.begin(), joysticks.end(),
                                        [instanceId](const auto& joystick) { return joystick.second == instanceId; });
        if (listed) {
            ++it;
            continue;
        }
        SDL_GameControllerClose(it->second);
        mConnectedSDLGamepadNames.erase(instanceId);
        it = mConnectedSDLGamepads.erase(it);
    }

    for (const auto& [deviceIndex, instanceId] : joysticks) {
        // Opening a controller again would raise SDL's reference count, and the single close above
        // would no longer release it. Skipping it also preserves port choices: a controller
        // unignored for port 2 stays so after a refresh.
        if (mConnectedSDLGamepads.contains(instanceId)) {
            continue;
        }
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(deviceIndex);
        if (GuidIsZero(guid)) {
            SPDLOG_WARN("SDL_GetJoystickGUIDForID returned a zero GUID for joystick instance {:d}; skipping it.",
                        instanceId);
            continue;
        }
        // A GUID is 16 bytes, written as 32 hex digits plus the terminating zero.
        char guidText[33] = {};
        SDL_JoystickGetGUIDString(guid, guidText, sizeof(guidText));

        // Skipped joysticks are not remembered, so each refresh tries them again and one can be
        // opened once SDL has a mapping for it.
        if (!SDL_IsGameController(deviceIndex)) {
            SPDLOG_WARN("SDL Joystick (GUID: {}) not recognized as gamepad.This is likely due to a missing mapping "
                        "string in gamecontrollerdb.txt. Mapping strings for many controllers are collected at "
                        "https://github.com/mdqinc/SDL_GameControllerDB.",
                        guidText);
            continue;
        }

        SDL_GameController* gamepad = SDL_GameControllerOpen(deviceIndex);
        if (gamepad == nullptr) {
            SPDLOG_ERROR("SDL_OpenGamepad error (GUID: {}): {}", guidText, SDL_GetError());
            continue;
        }

        std::string name;
        if (const char* sdlName = SDL_GameControllerName(gamepad); sdlName != nullptr) {
            name = sdlName;
        } else {
            SPDLOG_WARN("SDL_GetGamepadName returned null. Setting name to GUID \"{}\" instead.", guidText);
            name = guidText;
        }

        mConnectedSDLGamepads[instanceId] = gamepad;
        mConnectedSDLGamepadNames[instanceId] = name;
        for (uint8_t port = 1; port < PORT_COUNT; ++port) {
            IgnoreInstanceIdForPort(port, instanceId);
        }
    }
}

void ConnectedPhysicalDeviceManager::CloseConnectedSDLGamepads() {
    // When the subsystem shuts down SDL closes its controllers itself, so closing these handles
    // afterwards would touch freed memory. The destructor can run that late.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        for (const auto& [instanceId, gamepad] : mConnectedSDLGamepads) {
            SDL_GameControllerClose(gamepad);
        }
    }
    // Emptying the tables makes a repeated call harmless. The next refresh treats every listed
    // controller as new and so adds it to the ignore sets of ports 1 to 3 again.
    mConnectedSDLGamepads.clear();
    mConnectedSDLGamepadNames.clear();
}

} // namespace Lumo
