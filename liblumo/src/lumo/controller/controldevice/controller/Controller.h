#pragma once

// A whole controller on one port: its buttons, sticks, gyro, rumble and LED, and the mappings behind them.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/ControlDevice.h"
#include "lumo/controller/controldevice/controller/ControllerTypes.h"
#include "lumo/window/KeyboardScancodes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class ControllerButton;
class ControllerGyro;
class ControllerLED;
class ControllerMapping;
class ControllerRumble;
class ControllerStick;
class Window;

// The device of a control port: one button per console button bitmask, two sticks, gyro, rumble and LED, handled
// together. The console controller turns the parts' state into a pad record. Main thread only.
class Controller : public ControlDevice {
public:
    Controller(uint8_t portIndex, std::vector<uint16_t> bitmasks, std::shared_ptr<ConsoleVariable> consoleVariable,
               std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);
    ~Controller() override;

    // Fills one console pad record from the parts.
    virtual void ReadToPad(void* pad) = 0;

    // Binding and configuration
    void SetControlDeck(std::shared_ptr<ControlDeck> controlDeck);
    bool HasConfig();
    void ReloadAllMappingsFromConfig();
    void AddDefaultMappings(PhysicalDeviceType physicalDeviceType);
    void ClearAllMappings();
    void ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType);
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType);

    // Events: whether any mapping used the event
    bool ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode);
    bool ProcessMouseButtonEvent(bool isPressed, MouseBtn button);

    // Parts
    std::vector<std::shared_ptr<ControllerMapping>> GetAllMappings();
    std::unordered_map<uint16_t, std::shared_ptr<ControllerButton>> GetAllButtons();
    std::shared_ptr<ControllerButton> GetButton(uint16_t bitmask);
    std::shared_ptr<ControllerButton> GetButtonByBitmask(uint16_t bitmask);
    std::shared_ptr<ControllerStick> GetLeftStick();
    std::shared_ptr<ControllerStick> GetRightStick();
    std::shared_ptr<ControllerGyro> GetGyro();
    std::shared_ptr<ControllerRumble> GetRumble();
    std::shared_ptr<ControllerLED> GetLED();
    uint8_t GetPortIndex();

protected:
    std::unordered_map<uint16_t, std::shared_ptr<ControllerButton>> mButtons;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;

private:
    DeckRef mControlDeck;
    std::shared_ptr<Window> mWindow;
    std::shared_ptr<ControllerStick> mLeftStick;
    std::shared_ptr<ControllerStick> mRightStick;
    std::shared_ptr<ControllerGyro> mGyro;
    std::shared_ptr<ControllerRumble> mRumble;
    std::shared_ptr<ControllerLED> mLED;
};

} // namespace Lumo
