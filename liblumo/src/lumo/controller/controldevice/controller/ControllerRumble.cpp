#include "lumo/controller/controldevice/controller/ControllerRumble.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/RumbleMappingFactory.h"

#include <utility>
#include <vector>

namespace Lumo {

ControllerRumble::ControllerRumble(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck)
    : mPortIndex(portIndex), mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

ControllerRumble::~ControllerRumble() = default;

void ControllerRumble::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

// Output

void ControllerRumble::StartRumble() {
    for (const auto& [id, mapping] : mRumbleMappings) {
        mapping->StartRumble();
    }
}

void ControllerRumble::StopRumble() {
    for (const auto& [id, mapping] : mRumbleMappings) {
        mapping->StopRumble();
    }
}

// Mappings

void ControllerRumble::AddRumbleMapping(std::shared_ptr<ControllerRumbleMapping> mapping) {
    const std::string id = mapping->GetRumbleMappingId();
    mRumbleMappings[id] = std::move(mapping);
}

void ControllerRumble::ClearRumbleMappingId(const std::string& id) {
    mRumbleMappings.erase(id);
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ClearRumbleMapping(const std::string& id) {
    const auto found = mRumbleMappings.find(id);
    if (found != mRumbleMappings.end()) {
        found->second->EraseFromConfig();
        mRumbleMappings.erase(found);
    }
    SaveRumbleMappingIdsToConfig();
}

std::unordered_map<std::string, std::shared_ptr<ControllerRumbleMapping>> ControllerRumble::GetAllRumbleMappings() {
    return mRumbleMappings;
}

bool ControllerRumble::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (const auto& [id, mapping] : mRumbleMappings) {
        if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
            return true;
        }
    }
    return false;
}

// Bulk operations

void ControllerRumble::AddDefaultMappings(PhysicalDeviceType physicalDeviceType) {
    for (auto& mapping : RumbleMappingFactory::CreateDefaultSDLRumbleMappings(physicalDeviceType, mPortIndex,
                                                                             mConsoleVariable, mControlDeck)) {
        AddRumbleMapping(std::move(mapping));
    }
    for (const auto& [id, mapping] : mRumbleMappings) {
        mapping->SaveToConfig();
    }
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ClearAllMappings() {
    for (const auto& [id, mapping] : mRumbleMappings) {
        mapping->EraseFromConfig();
    }
    mRumbleMappings.clear();
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    std::vector<std::string> erased;
    for (const auto& [id, mapping] : mRumbleMappings) {
        if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
            mapping->EraseFromConfig();
            erased.push_back(id);
        }
    }
    for (const std::string& id : erased) {
        mRumbleMappings.erase(id);
    }
    SaveRumbleMappingIdsToConfig();
}

void ControllerRumble::ReloadAllMappingsFromConfig() {
    mRumbleMappings.clear();
    const std::string key = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".RumbleMappingIds";
    for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(key.c_str(), ""))) {
        LoadRumbleMappingFromConfig(id);
    }
}

void ControllerRumble::LoadRumbleMappingFromConfig(const std::string& id) {
    auto mapping = RumbleMappingFactory::CreateRumbleMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck);
    if (mapping) {
        AddRumbleMapping(std::move(mapping));
    }
}

void ControllerRumble::SaveRumbleMappingIdsToConfig() {
    std::string list;
    for (const auto& [id, mapping] : mRumbleMappings) {
        AppendMappingId(list, id);
    }
    const std::string key = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".RumbleMappingIds";
    if (list.empty()) {
        mConsoleVariable->ClearVariable(key.c_str());
    } else {
        mConsoleVariable->SetString(key.c_str(), list.c_str());
    }
    mConsoleVariable->Save();
}

bool ControllerRumble::AddRumbleMappingFromRawPress() {
    auto mapping = RumbleMappingFactory::CreateRumbleMappingFromSDLInput(mPortIndex, mConsoleVariable, mControlDeck);
    if (!mapping) {
        return false;
    }
    AddRumbleMapping(mapping);
    mapping->SaveToConfig();
    SaveRumbleMappingIdsToConfig();
    const std::string hasConfig = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".HasConfig";
    mConsoleVariable->SetInteger(hasConfig.c_str(), 1);
    mConsoleVariable->Save();
    return true;
}

} // namespace Lumo
