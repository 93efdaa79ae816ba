/*
 * Chooses a colour from the mapping's colour source and sends it to the gamepads of the port that
 * have an LED. The choice is made anew at each SetLEDColor call, and the gamepads are looked up
 * then too, so nothing about them is kept between calls. Saving and erasing share a key built from
 * the port index.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLLEDMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

namespace Lumo {

SDLLEDMapping::SDLLEDMapping(uint8_t portIndex, uint8_t colorSource, Color_RGB8 savedColor,
                             std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerLEDMapping(PhysicalDeviceType::SDLGamepad, portIndex, colorSource, savedColor),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)) {}

SDLLEDMapping::~SDLLEDMapping() = default;

std::string SDLLEDMapping::GetPhysicalDeviceName() {
    return "SDL Gamepad";
}

// The argument matters only when the source is neither off nor set. With a saved colour of (0, 0,
// 255) and the source on set, a call with (255, 0, 0) still shows blue.
void SDLLEDMapping::SetLEDColor(Color_RGB8 color) {
    Color_RGB8 shown = color;
    if (mColorSource == LED_COLOR_SOURCE_OFF) {
        shown = Color_RGB8{0, 0, 0};
    } else if (mColorSource == LED_COLOR_SOURCE_SET) {
        shown = mSavedColor;
    }
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        // One gamepad without an LED must not end the loop, since others on the port may have one.
        if (SDL_GameControllerHasLED(gamepad) == SDL_FALSE) {
            continue;
        }
        SDL_GameControllerSetLED(gamepad, shown.r, shown.g, shown.b);
    }
}

// Built from the port alone, so port 0 gives "P0" and a second LED mapping saved for that port
// would overwrite the first.
std::string SDLLEDMapping::GetLEDMappingId() {
    return StringHelper::Sprintf("P%d", mPortIndex);
}

void SDLLEDMapping::SaveToConfig() {
    const std::string key = LED_MAPPINGS_PREFIX + GetLEDMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "LEDMappingClass").c_str(), "SDLLEDMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "ColorSource").c_str(), mColorSource);
    mConsoleVariable->SetColor24(MappingRecordField(key, "SavedColor").c_str(), mSavedColor);
    mConsoleVariable->Save();
}

// Clears the three fields SaveToConfig writes. The source and colour held in this object are left
// as they are.
void SDLLEDMapping::EraseFromConfig() {
    const std::string key = LED_MAPPINGS_PREFIX + GetLEDMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "LEDMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "ColorSource").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "SavedColor").c_str());
    mConsoleVariable->Save();
}

} // namespace Lumo
