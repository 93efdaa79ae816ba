#pragma once

// A controller's rumble and the gamepads that carry it out.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/ControllerTypes.h"
#include "lumo/controller/controldevice/controller/MappingTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class ControllerRumbleMapping;

// A controller's rumble: starts and stops all its rumble mappings. Main thread only; console threads reach it
// through ControlDeck::PostRumbleRequest.
class ControllerRumble {
public:
    ControllerRumble(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                     std::shared_ptr<ControlDeck> controlDeck);
    ~ControllerRumble();

    void SetControlDeck(std::shared_ptr<ControlDeck> controlDeck);

    // Output
    void StartRumble();
    void StopRumble();

    // Mappings
    void AddRumbleMapping(std::shared_ptr<ControllerRumbleMapping> mapping);
    void ClearRumbleMappingId(const std::string& id);
    void ClearRumbleMapping(const std::string& id);
    std::unordered_map<std::string, std::shared_ptr<ControllerRumbleMapping>> GetAllRumbleMappings();
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType);

    // Bulk operations
    void AddDefaultMappings(PhysicalDeviceType physicalDeviceType);
    void ClearAllMappings();
    void ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType);
    void ReloadAllMappingsFromConfig();
    void SaveRumbleMappingIdsToConfig();
    bool AddRumbleMappingFromRawPress();

private:
    void LoadRumbleMappingFromConfig(const std::string& id);
    std::string MappingIdsKey() const;

    uint8_t mPortIndex;
    MappingTable<ControllerRumbleMapping> mRumbleMappings;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
