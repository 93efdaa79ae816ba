#pragma once

// A controller's LED and the gamepads that show its colour.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/config/ColorTypes.h"
#include "lumo/controller/controldevice/controller/ControllerTypes.h"
#include "lumo/controller/controldevice/controller/MappingTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class ControllerLEDMapping;

// A controller's LED: a colour set here goes to all its LED mappings. Main thread only.
class ControllerLED {
public:
    ControllerLED(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                  std::shared_ptr<ControlDeck> controlDeck);
    ~ControllerLED();

    void SetControlDeck(std::shared_ptr<ControlDeck> controlDeck);

    // Output
    void SetLEDColor(Color_RGB8 color);

    // Mappings
    void AddLEDMapping(std::shared_ptr<ControllerLEDMapping> mapping);
    void ClearLEDMappingId(const std::string& id);
    void ClearLEDMapping(const std::string& id);
    std::unordered_map<std::string, std::shared_ptr<ControllerLEDMapping>> GetAllLEDMappings();
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType);

    // Bulk operations
    void ClearAllMappings();
    void ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType);
    void ReloadAllMappingsFromConfig();
    void SaveLEDMappingIdsToConfig();
    bool AddLEDMappingFromRawPress();

private:
    void LoadLEDMappingFromConfig(const std::string& id);
    std::string MappingIdsKey() const;

    uint8_t mPortIndex;
    MappingTable<ControllerLEDMapping> mLEDMappings;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
