/*
 * Holds at most one gyro mapping for a port and keeps its id in the configuration in step with it.
 * The mapping comes from a stored id or from SDL input, and UpdatePad lets it fill the caller's
 * two values. SetGyroMapping changes memory only; the id is stored by SaveGyroMappingIdToConfig,
 * which the clearing, binding and reloading paths call themselves.
 */
#include "lumo/controller/controldevice/controller/ControllerGyro.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/GyroMappingFactory.h"

#include <string>
#include <utility>

namespace Lumo {

ControllerGyro::ControllerGyro(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                               std::shared_ptr<ControlDeck> controlDeck)
    : mPortIndex(portIndex), mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

ControllerGyro::~ControllerGyro() = default;

void ControllerGyro::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

std::string ControllerGyro::GyroMappingIdKey() const {
    return PortConfigKey(mPortIndex, "Gyro.GyroMappingId");
}

// Mapping

std::shared_ptr<ControllerGyroMapping> ControllerGyro::GetGyroMapping() {
    return mGyroMapping;
}

void ControllerGyro::SetGyroMapping(std::shared_ptr<ControllerGyroMapping> mapping) {
    mGyroMapping = std::move(mapping);
}

void ControllerGyro::ClearGyroMapping() {
    if (!mGyroMapping) {
        return;
    }
    // Erasing needs the mapping object, so it comes before the reset. The save comes after it,
    // because it removes the stored id only when it finds no mapping.
    mGyroMapping->EraseFromConfig();
    mGyroMapping.reset();
    SaveGyroMappingIdToConfig();
}

void ControllerGyro::SaveGyroMappingIdToConfig() {
    const std::string key = GyroMappingIdKey();
    if (mGyroMapping) {
        mConsoleVariable->SetString(key.c_str(), mGyroMapping->GetGyroMappingId().c_str());
    } else {
        mConsoleVariable->ClearVariable(key.c_str());
    }
    mConsoleVariable->Save();
}

void ControllerGyro::ReloadGyroMappingFromConfig() {
    const std::string id = mConsoleVariable->GetString(GyroMappingIdKey().c_str(), "");
    // With no stored id the mapping in memory is dropped and nothing is written.
    if (id.empty()) {
        mGyroMapping.reset();
        return;
    }
    mGyroMapping = GyroMappingFactory::CreateGyroMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck);
    if (mGyroMapping) {
        mGyroMapping->SaveToConfig();
    }
    // If the factory made no mapping from the id, this removes the id from the configuration, and
    // the next reload takes the empty path above.
    SaveGyroMappingIdToConfig();
}

bool ControllerGyro::SetGyroMappingFromRawPress() {
    auto mapping = GyroMappingFactory::CreateGyroMappingFromSDLInput(mPortIndex, mConsoleVariable, mControlDeck);
    // Without usable input the current mapping stays in place and nothing is saved.
    if (!mapping) {
        return false;
    }
    mGyroMapping = std::move(mapping);
    mGyroMapping->SaveToConfig();
    SaveGyroMappingIdToConfig();
    MarkPortConfigured(*mConsoleVariable, mPortIndex);
    return true;
}

bool ControllerGyro::HasMappingForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    // The null test comes first, so a gyro without a mapping matches no device type.
    return mGyroMapping && mGyroMapping->GetPhysicalDeviceType() == physicalDeviceType;
}

// Pad

void ControllerGyro::UpdatePad(float& x, float& y) {
    if (mGyroMapping) {
        mGyroMapping->UpdatePad(x, y);
    }
}

} // namespace Lumo
