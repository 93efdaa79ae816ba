#include "lumo/controller/controldevice/controller/ControllerLED.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/LEDMappingFactory.h"

#include <utility>
#include <vector>

namespace Lumo {

ControllerLED::ControllerLED(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck)
    : mPortIndex(portIndex), mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

ControllerLED::~ControllerLED() = default;

void ControllerLED::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

// Output

void ControllerLED::SetLEDColor(Color_RGB8 color) {
    for (const auto& [id, mapping] : mLEDMappings) {
        mapping->SetLEDColor(color);
    }
}

// Mappings

void ControllerLED::AddLEDMapping(std::shared_ptr<ControllerLEDMapping> mapping) {
    const std::string id = mapping->GetLEDMappingId();
    mLEDMappings[id] = std::move(mapping);
}

void ControllerLED::ClearLEDMappingId(const std::string& id) {
    mLEDMappings.erase(id);
    SaveLEDMappingIdsToConfig();
}

void ControllerLED::ClearLEDMapping(const std::string& id) {
    const auto found = mLEDMappings.find(id);
    if (found != mLEDMappings.end()) {
        found->second->EraseFromConfig();
        mLEDMappings.erase(found);
    }
    SaveLEDMappingIdsToConfig();
}

std::unordered_map<std::string, std::shared_ptr<ControllerLEDMapping>> ControllerLED::GetAllLEDMappings() {
    return mLEDMappings;
}

bool ControllerLED::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (const auto& [id, mapping] : mLEDMappings) {
        if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
            return true;
        }
    }
    return false;
}

// Bulk operations

void ControllerLED::ClearAllMappings() {
    for (const auto& [id, mapping] : mLEDMappings) {
        mapping->EraseFromConfig();
    }
    mLEDMappings.clear();
    SaveLEDMappingIdsToConfig();
}

void ControllerLED::ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    std::vector<std::string> erased;
    for (const auto& [id, mapping] : mLEDMappings) {
        if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
            mapping->EraseFromConfig();
            erased.push_back(id);
        }
    }
    for (const std::string& id : erased) {
        mLEDMappings.erase(id);
    }
    SaveLEDMappingIdsToConfig();
}

void ControllerLED::ReloadAllMappingsFromConfig() {
    mLEDMappings.clear();
    const std::string key = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".LEDMappingIds";
    for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(key.c_str(), ""))) {
        LoadLEDMappingFromConfig(id);
    }
}

void ControllerLED::LoadLEDMappingFromConfig(const std::string& id) {
    auto mapping = LEDMappingFactory::CreateLEDMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck);
    if (mapping) {
        AddLEDMapping(std::move(mapping));
    }
}

void ControllerLED::SaveLEDMappingIdsToConfig() {
    std::string list;
    for (const auto& [id, mapping] : mLEDMappings) {
        AppendMappingId(list, id);
    }
    const std::string key = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".LEDMappingIds";
    if (list.empty()) {
        mConsoleVariable->ClearVariable(key.c_str());
    } else {
        mConsoleVariable->SetString(key.c_str(), list.c_str());
    }
    mConsoleVariable->Save();
}

bool ControllerLED::AddLEDMappingFromRawPress() {
    auto mapping = LEDMappingFactory::CreateLEDMappingFromSDLInput(mPortIndex, mConsoleVariable, mControlDeck);
    if (!mapping) {
        return false;
    }
    AddLEDMapping(mapping);
    mapping->SaveToConfig();
    SaveLEDMappingIdsToConfig();
    const std::string hasConfig = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".HasConfig";
    mConsoleVariable->SetInteger(hasConfig.c_str(), 1);
    mConsoleVariable->Save();
    return true;
}

} // namespace Lumo
