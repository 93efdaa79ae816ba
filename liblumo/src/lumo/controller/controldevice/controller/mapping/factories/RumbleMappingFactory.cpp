/*
 * Makes rumble mappings from a saved record, as defaults for a type of device, or from a gamepad
 * on which the user holds an input. Loading takes both intensities from the record, while the
 * other two routes use the default percentage for both motors. The results carry the port and not
 * a particular gamepad, and an empty pointer or vector means there is nothing to add.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/RumbleMappingFactory.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/factories/MappingCapture.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLRumbleMapping.h"

namespace Lumo {

namespace {
// The limit is inclusive: 100 passes and 101 does not.
constexpr uint32_t MAX_INTENSITY_PERCENTAGE = 100;
} // namespace

std::shared_ptr<ControllerRumbleMapping>
RumbleMappingFactory::CreateRumbleMappingFromConfig(uint8_t portIndex, std::string id,
                                                    std::shared_ptr<ConsoleVariable> consoleVariable,
                                                    std::shared_ptr<ControlDeck> controlDeck) {
    const std::string key = RUMBLE_MAPPINGS_PREFIX + id;
    const std::string mappingClass =
        consoleVariable->GetString(MappingRecordField(key, "RumbleMappingClass").c_str(), "");
    // The fallback of -1 lies outside the accepted range on purpose of the check below: as
    // unsigned it is 4294967295, far above 100. A stored 0 is valid and differs from a missing
    // field.
    const int32_t low = consoleVariable->GetInteger(MappingRecordField(key, "LowFrequencyIntensity").c_str(), -1);
    const int32_t high = consoleVariable->GetInteger(MappingRecordField(key, "HighFrequencyIntensity").c_str(), -1);
    // Unsigned, so a missing or negative value fails too.
    if (static_cast<uint32_t>(low) > MAX_INTENSITY_PERCENTAGE ||
        static_cast<uint32_t>(high) > MAX_INTENSITY_PERCENTAGE) {
        // One bad intensity is enough to remove the whole record, and this happens before the
        // class is compared.
        RemoveMappingRecord(*consoleVariable, key);
        return nullptr;
    }
    if (mappingClass != "SDLRumbleMapping") {
        return nullptr;
    }
    // Both values are known to lie between 0 and 100 here, so the narrowing loses nothing.
    return std::make_shared<SDLRumbleMapping>(portIndex, static_cast<uint8_t>(low), static_cast<uint8_t>(high),
                                              controlDeck, consoleVariable);
}

std::vector<std::shared_ptr<ControllerRumbleMapping>>
RumbleMappingFactory::CreateDefaultSDLRumbleMappings(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                                     std::shared_ptr<ConsoleVariable> consoleVariable,
                                                     std::shared_ptr<ControlDeck> controlDeck) {
    std::vector<std::shared_ptr<ControllerRumbleMapping>> mappings;
    // Other device types have no rumble defaults here and get an empty vector, which callers can
    // loop over without a special case.
    if (physicalDeviceType != PhysicalDeviceType::SDLGamepad) {
        return mappings;
    }
    mappings.push_back(std::make_shared<SDLRumbleMapping>(
        portIndex, ControllerRumbleMapping::DEFAULT_INTENSITY_PERCENTAGE,
        ControllerRumbleMapping::DEFAULT_INTENSITY_PERCENTAGE, controlDeck, consoleVariable));
    return mappings;
}

std::shared_ptr<ControllerRumbleMapping> RumbleMappingFactory::CreateRumbleMappingFromSDLInput(
    uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<ControlDeck> controlDeck) {
    // Gamepads without rumble are skipped before their inputs are read, so holding a button on one
    // does not create a mapping. The caught input itself is only a signal and is not stored.
    const auto input = CaptureSDLInput(*controlDeck, portIndex, [](SDL_GameController* gamepad) {
        return SDL_GameControllerHasRumble(gamepad) == SDL_TRUE;
    });
    if (!input) {
        return nullptr;
    }
    return std::make_shared<SDLRumbleMapping>(portIndex, ControllerRumbleMapping::DEFAULT_INTENSITY_PERCENTAGE,
                                              ControllerRumbleMapping::DEFAULT_INTENSITY_PERCENTAGE, controlDeck,
                                              consoleVariable);
}

} // namespace Lumo
