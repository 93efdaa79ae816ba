/*
 * Makes LED mappings from a saved record or from a gamepad on which the user holds an input.
 * Loading lets a record through only with a known colour source and class; the live route
 * considers only gamepads with an LED and starts with the colour source off. Both return an empty
 * pointer when there is nothing to add.
 */
#include "lumo/controller/controldevice/controller/mapping/factories/LEDMappingFactory.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/controldevice/controller/mapping/factories/MappingCapture.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLLEDMapping.h"

namespace Lumo {

std::shared_ptr<ControllerLEDMapping>
LEDMappingFactory::CreateLEDMappingFromConfig(uint8_t portIndex, std::string id,
                                              std::shared_ptr<ConsoleVariable> consoleVariable,
                                              std::shared_ptr<ControlDeck> controlDeck) {
    const std::string key = LED_MAPPINGS_PREFIX + id;
    const std::string mappingClass = consoleVariable->GetString(MappingRecordField(key, "LEDMappingClass").c_str(), "");
    const int32_t colorSource = consoleVariable->GetInteger(MappingRecordField(key, "ColorSource").c_str(), -1);
    const Color_RGB8 savedColor =
        consoleVariable->GetColor24(MappingRecordField(key, "SavedColor").c_str(), Color_RGB8{0, 0, 0});
    // As unsigned, a missing source (-1) becomes 4294967295, so one comparison catches negative
    // and too large values. The constant has to stay the highest source: records with a higher one
    // are removed here. Testing before the narrowing below matters too, as 256 would turn into 0.
    if (static_cast<uint32_t>(colorSource) > LED_COLOR_SOURCE_GAME) {
        RemoveMappingRecord(*consoleVariable, key);
        return nullptr;
    }
    if (mappingClass != "SDLLEDMapping") {
        return nullptr;
    }
    return std::make_shared<SDLLEDMapping>(portIndex, static_cast<uint8_t>(colorSource), savedColor, controlDeck,
                                           consoleVariable);
}

std::shared_ptr<ControllerLEDMapping>
LEDMappingFactory::CreateLEDMappingFromSDLInput(uint8_t portIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                                                std::shared_ptr<ControlDeck> controlDeck) {
    const auto input = CaptureSDLInput(*controlDeck, portIndex, [](SDL_GameController* gamepad) {
        return SDL_GameControllerHasLED(gamepad) == SDL_TRUE;
    });
    if (!input) {
        return nullptr;
    }
    return std::make_shared<SDLLEDMapping>(portIndex, LED_COLOR_SOURCE_OFF, Color_RGB8{0, 0, 0}, controlDeck,
                                           consoleVariable);
}

} // namespace Lumo
