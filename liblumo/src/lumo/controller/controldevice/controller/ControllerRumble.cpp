/*
 * Starts and stops rumble on all mappings of a port together, and loads, saves and clears those
 * mappings. Each mapping is known by its id: the table holds the objects, and the configuration
 * holds a list of the ids from which a reload rebuilds the table. Default mappings and those made
 * from SDL input are saved as they are added, while AddRumbleMapping alone writes nothing.
 */
#include "lumo/controller/controldevice/controller/ControllerRumble.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/RumbleMappingFactory.h"

#include <utility>

namespace Lumo {

ControllerRumble::ControllerRumble(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck)
    : mPortIndex(portIndex), mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

ControllerRumble::~ControllerRumble() = default;

std::string ControllerRumble::MappingIdsKey() const {
    return PortConfigKey(mPortIndex, "RumbleMappingIds");
}

void ControllerRumble::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

// Output

void ControllerRumble::StartRumble() {
    // Reaches the mappings present at this moment; one added while rumble is on starts with the
    // next call.
    for (const auto& [id, mapping] : mRumbleMappings.All()) {
        mapping->StartRumble();
    }
}

void ControllerRumble::StopRumble() {
    for (const auto& [id, mapping] : mRumbleMappings.All()) {
        mapping->StopRumble();
    }
}

// Mappings

void ControllerRumble::AddRumbleMapping(std::shared_ptr<ControllerRumbleMapping> mapping) {
    // The table is keyed by the mapping's own id, fetched while the pointer is still valid; the
    // move on the next line empties it.
    const std::string id = mapping->GetRumbleMappingId();
    mRumbleMappings.Add(id, std::move(mapping));
}

void ControllerRumble::ClearRumbleMappingId(const std::string& id) {
    mRumbleMappings.Remove(id);
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ClearRumbleMapping(const std::string& id) {
    mRumbleMappings.Erase(id);
    SaveRumbleMappingIdsToConfig();
}

std::unordered_map<std::string, std::shared_ptr<ControllerRumbleMapping>> ControllerRumble::GetAllRumbleMappings() {
    return mRumbleMappings.All();
}

bool ControllerRumble::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    return mRumbleMappings.HasType(physicalDeviceType);
}

// Bulk operations

void ControllerRumble::AddDefaultMappings(PhysicalDeviceType physicalDeviceType) {
    // The device type goes straight to the factory, which decides what to create. The loop
    // variable is a non-const reference so that each pointer can be moved into the table.
    for (auto& mapping : RumbleMappingFactory::CreateDefaultSDLRumbleMappings(physicalDeviceType, mPortIndex,
                                                                              mConsoleVariable, mControlDeck)) {
        AddRumbleMapping(std::move(mapping));
    }
    // Settings are saved before the list that names them. Both saves cover the whole table,
    // including mappings that were there before the defaults.
    mRumbleMappings.SaveAllToConfig();
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ClearAllMappings() {
    mRumbleMappings.EraseAll();
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    // Mappings of other device types stay, and the list stored next holds just their ids.
    mRumbleMappings.EraseType(physicalDeviceType);
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ReloadAllMappingsFromConfig() {
    // Empties the table only; the stored id list is still needed by the next line.
    mRumbleMappings.Clear();
    for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(MappingIdsKey().c_str(), ""))) {
        LoadRumbleMappingFromConfig(id);
    }
}

void ControllerRumble::LoadRumbleMappingFromConfig(const std::string& id) {
    auto mapping = RumbleMappingFactory::CreateRumbleMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck);
    // Ids that yield no mapping are left out of the table, and so out of the list when it is next
    // saved.
    if (mapping) {
        AddRumbleMapping(std::move(mapping));
    }
}

void ControllerRumble::SaveRumbleMappingIdsToConfig() {
    StoreMappingIdList(*mConsoleVariable, MappingIdsKey(), mRumbleMappings.IdList());
    mConsoleVariable->Save();
}

bool ControllerRumble::AddRumbleMappingFromRawPress() {
    auto mapping = RumbleMappingFactory::CreateRumbleMappingFromSDLInput(mPortIndex, mConsoleVariable, mControlDeck);
    // No usable input yet: table and configuration are unchanged, and the port isn't marked as
    // configured.
    if (!mapping) {
        return false;
    }
    AddRumbleMapping(mapping);
    mapping->SaveToConfig();
    SaveRumbleMappingIdsToConfig();
    MarkPortConfigured(*mConsoleVariable, mPortIndex);
    return true;
}

} // namespace Lumo
