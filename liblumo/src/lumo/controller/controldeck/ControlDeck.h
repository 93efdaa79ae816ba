#pragma once

// The framework's input component: everything between the host's keyboard, mouse and gamepads and the pad records
// the game reads.

#include "lumo/controller/controldeck/ControlPort.h"
#include "lumo/core/Component.h"
#include "lumo/window/KeyboardScancodes.h"
#include "lumo/window/gui/GuiWindowSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumo {

class ConnectedPhysicalDeviceManager;
class ConsoleVariable;
class Controller;
class ControllerDefaultMappings;
class GlobalSDLDeviceSettings;
class WheelHandler;
class Window;

// The framework's input component: the controller ports, the routing of keyboard and mouse-button events to every
// controller, the answers to whether input may reach the game, and the objects every mapping shares. The console
// deck supplies the ports and WriteToPad. Everything but PostRumbleRequest runs on the main thread. It brings the GUI
// host its window of connected input devices.
class ControlDeck : public Component, public GuiWindowSource {
public:
    ControlDeck(std::vector<uint16_t> additionalBitmasks,
                std::shared_ptr<ControllerDefaultMappings> controllerDefaultMappings,
                std::unordered_map<uint16_t, std::string> buttonNames, std::shared_ptr<Window> window,
                std::shared_ptr<ConsoleVariable> consoleVariables);
    ~ControlDeck() override;

    // Start-up
    using Component::Init;
    // Keeps the pointer, marks port 1 connected, binds the controllers and loads their mappings.
    void Init(uint8_t* controllerBits);

    // The devices window the GUI host adds when it starts.
    std::string GetGuiWindowName() const override;
    std::shared_ptr<GuiWindow> MakeGuiWindow(std::shared_ptr<ConsoleVariable> consoleVariable,
                                             std::shared_ptr<Window> window) override;

    // Dependencies, verified on every call
    std::shared_ptr<Window> GetWindow() const;
    std::shared_ptr<ConsoleVariable> GetConsoleVariables() const;

    // Event routing: whether any mapping of any controller used the event
    virtual bool ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode);
    virtual bool ProcessMouseButtonEvent(bool isPressed, MouseBtn button);

    // Game-input blocking
    bool AllGameInputBlocked();
    bool GamepadGameInputBlocked();
    bool KeyboardGameInputBlocked();
    bool MouseGameInputBlocked();
    void BlockGameInput(int32_t blockId);
    void UnblockGameInput(int32_t blockId);

    // Ports and shared objects
    std::shared_ptr<Controller> GetControllerByPort(uint8_t port);
    std::shared_ptr<ConnectedPhysicalDeviceManager> GetConnectedPhysicalDeviceManager();
    std::shared_ptr<GlobalSDLDeviceSettings> GetGlobalSDLDeviceSettings();
    std::shared_ptr<ControllerDefaultMappings> GetControllerDefaultMappings();
    std::shared_ptr<WheelHandler> GetWheelHandler() const;

    // Button names for configuration keys
    std::unordered_map<uint16_t, std::string> GetAllButtonNames() const;
    std::string GetButtonNameForBitmask(uint16_t bitmask);

    // Rumble from console threads. Rumble reaches the gamepads that the main thread opens, closes and maps, so a
    // console thread only posts its request (any thread); the pump applies the requests in order (main thread).
    void PostRumbleRequest(uint8_t port, bool start);
    void ApplyRumbleRequests();

    // Fills the console pad records from the controllers.
    virtual void WriteToPad(void* pads) = 0;

protected:
    std::vector<std::shared_ptr<ControlPort>> mPorts;

private:
    uint8_t* mControllerBits = nullptr;
    std::unordered_map<int32_t, bool> mGameInputBlockers;
    std::shared_ptr<ConnectedPhysicalDeviceManager> mConnectedPhysicalDeviceManager;
    std::shared_ptr<GlobalSDLDeviceSettings> mGlobalSDLDeviceSettings;
    std::shared_ptr<ControllerDefaultMappings> mControllerDefaultMappings;
    std::unordered_map<uint16_t, std::string> mButtonNames;
    std::shared_ptr<Window> mWindow;
    std::shared_ptr<ConsoleVariable> mConsoleVariables;
    std::shared_ptr<WheelHandler> mWheelHandler;

    std::mutex mRumbleRequestMutex;
    std::vector<std::pair<uint8_t, bool>> mRumbleRequests; // guarded by mRumbleRequestMutex
};

} // namespace Lumo
