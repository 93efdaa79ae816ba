/*
 * Sends one colour to all LED mappings of a port and keeps their ids in the configuration.
 * Mappings enter the table from stored ids or from SDL input. The clearing methods store the new
 * id list themselves, while AddLEDMapping changes only the table and leaves saving to its caller.
 */
#include "lumo/controller/controldevice/controller/ControllerLED.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/LEDMappingFactory.h"

#include <utility>

namespace Lumo {

ControllerLED::ControllerLED(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                             std::shared_ptr<ControlDeck> controlDeck)
    : mPortIndex(portIndex), mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

ControllerLED::~ControllerLED() = default;

std::string ControllerLED::MappingIdsKey() const {
    return PortConfigKey(mPortIndex, "LEDMappingIds");
}

void ControllerLED::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

// Output

void ControllerLED::SetLEDColor(Color_RGB8 color) {
    // With no mappings this does nothing. The colour isn't kept here, so a mapping added later
    // shows it only once it is set again.
    for (const auto& [id, mapping] : mLEDMappings.All()) {
        mapping->SetLEDColor(color);
    }
}

// Mappings

void ControllerLED::AddLEDMapping(std::shared_ptr<ControllerLEDMapping> mapping) {
    // Read before the move below, which leaves mapping empty.
    const std::string id = mapping->GetLEDMappingId();
    mLEDMappings.Add(id, std::move(mapping));
}

void ControllerLED::ClearLEDMappingId(const std::string& id) {
    mLEDMappings.Remove(id);
    SaveLEDMappingIdsToConfig();
}

void ControllerLED::ClearLEDMapping(const std::string& id) {
    mLEDMappings.Erase(id);
    SaveLEDMappingIdsToConfig();
}

std::unordered_map<std::string, std::shared_ptr<ControllerLEDMapping>> ControllerLED::GetAllLEDMappings() {
    return mLEDMappings.All();
}

bool ControllerLED::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    return mLEDMappings.HasType(physicalDeviceType);
}

// Bulk operations

void ControllerLED::ClearAllMappings() {
    mLEDMappings.EraseAll();
    SaveLEDMappingIdsToConfig();
}

void ControllerLED::ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    mLEDMappings.EraseType(physicalDeviceType);
    // Runs even if no mapping had this type; the list is then stored with the same ids.
    SaveLEDMappingIdsToConfig();
}

void ControllerLED::ReloadAllMappingsFromConfig() {
    // Without this, mappings whose ids are no longer stored would survive the reload.
    mLEDMappings.Clear();
    for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(MappingIdsKey().c_str(), ""))) {
        LoadLEDMappingFromConfig(id);
    }
}

void ControllerLED::LoadLEDMappingFromConfig(const std::string& id) {
    auto mapping = LEDMappingFactory::CreateLEDMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck);
    // A null result means no mapping could be made from this id; the loop in the reload goes on
    // with the next.
    if (mapping) {
        AddLEDMapping(std::move(mapping));
    }
}

void ControllerLED::SaveLEDMappingIdsToConfig() {
    StoreMappingIdList(*mConsoleVariable, MappingIdsKey(), mLEDMappings.IdList());
    mConsoleVariable->Save();
}

bool ControllerLED::AddLEDMappingFromRawPress() {
    auto mapping = LEDMappingFactory::CreateLEDMappingFromSDLInput(mPortIndex, mConsoleVariable, mControlDeck);
    if (!mapping) {
        return false;
    }
    // Passed as a copy of the pointer, not moved, because the mapping is still needed to save its
    // settings. Those and the id list are both stored: the list leads a later reload to the
    // mapping, and the settings let it be rebuilt.
    AddLEDMapping(mapping);
    mapping->SaveToConfig();
    SaveLEDMappingIdsToConfig();
    MarkPortConfigured(*mConsoleVariable, mPortIndex);
    return true;
}

} // namespace Lumo
