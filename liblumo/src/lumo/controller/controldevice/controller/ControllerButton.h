#pragma once

// One console button of a controller and the host inputs mapped to it.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/BindingCapture.h"
#include "lumo/controller/controldevice/controller/ControllerTypes.h"
#include "lumo/controller/controldevice/controller/MappingTable.h"
#include "lumo/window/KeyboardScancodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class ControllerButtonMapping;
class Window;

// One console button of a controller, by its bit in the pad's button word: the mappings that press it, their ids
// in the configuration, and capture of a new binding from raw input. Main thread only.
class ControllerButton {
public:
    ControllerButton(uint8_t portIndex, uint16_t bitmask, std::shared_ptr<ConsoleVariable> consoleVariable,
                     std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);
    ~ControllerButton();

    void SetControlDeck(std::shared_ptr<ControlDeck> controlDeck);

    // Mappings
    void AddButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping);
    void ClearButtonMappingId(const std::string& id);
    void ClearButtonMapping(const std::string& id);
    void ClearButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping);
    std::shared_ptr<ControllerButtonMapping> GetButtonMappingById(const std::string& id);
    std::unordered_map<std::string, std::shared_ptr<ControllerButtonMapping>> GetAllButtonMappings();
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType);

    // Bulk operations
    void ReloadAllMappingsFromConfig();
    void AddDefaultMappings(PhysicalDeviceType physicalDeviceType);
    void ClearAllButtonMappings();
    void ClearAllButtonMappingsForDeviceType(PhysicalDeviceType physicalDeviceType);
    void SaveButtonMappingIdsToConfig();

    // Pad and events
    void UpdatePad(uint16_t& padButtons);
    bool ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode);
    bool ProcessMouseButtonEvent(bool isPressed, MouseBtn button);

    // Binding: true once a mapping setting `bitmask` was made from raw input (replacing mapping `id` if not empty).
    bool AddOrEditButtonMappingFromRawPress(uint16_t bitmask, const std::string& id);

private:
    std::string GetConfigNameFromBitmask(uint16_t bitmask);
    std::string MappingIdsKey();
    void LoadButtonMappingFromConfig(const std::string& id);

    uint8_t mPortIndex;
    uint16_t mBitmask;
    MappingTable<ControllerButtonMapping> mButtonMappings;
    BindingCapture mCapture;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
    std::shared_ptr<Window> mWindow;
};

} // namespace Lumo
