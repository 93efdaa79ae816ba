/*
 * Runs the rumble motors of the gamepads a port reads, at strengths worked out from two
 * percentages. Each percentage is kept beside its 16-bit strength: the config stores the
 * percentage, and SDL gets the strength. The constructor and the two setters convert through
 * StrengthFromPercentage, so StartRumble only has to pass the values on.
 */
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLRumbleMapping.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/MappingConfigKeys.h"
#include "lumo/controller/controldevice/controller/mapping/MappingRecord.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/utils/StringHelper.h"

#include <SDL2/SDL_gamecontroller.h>

namespace Lumo {

SDLRumbleMapping::SDLRumbleMapping(uint8_t portIndex, uint8_t lowFrequencyIntensityPercentage,
                                   uint8_t highFrequencyIntensityPercentage, std::shared_ptr<ControlDeck> controlDeck,
                                   std::shared_ptr<ConsoleVariable> consoleVariable)
    : ControllerRumbleMapping(PhysicalDeviceType::SDLGamepad, portIndex, lowFrequencyIntensityPercentage,
                              highFrequencyIntensityPercentage),
      mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)),
      mLowFrequencyIntensity(StrengthFromPercentage(lowFrequencyIntensityPercentage)),
      mHighFrequencyIntensity(StrengthFromPercentage(highFrequencyIntensityPercentage)) {}

SDLRumbleMapping::~SDLRumbleMapping() = default;

uint16_t SDLRumbleMapping::StrengthFromPercentage(uint8_t percentage) {
    // Single precision, truncated: 50 % gives 32767, 100 % gives 65535.
    const float strength = static_cast<float>(percentage) / 100.0f * 65535.0f;
    // The step through 32 bits keeps the conversion defined for every uint8_t input, as a float
    // too large for uint16_t may not be cast to it directly. Above 100 the mask wraps the value:
    // 101 % gives 66190, which becomes 654.
    return static_cast<uint16_t>(static_cast<uint32_t>(strength) & 0xFFFFu);
}

std::string SDLRumbleMapping::GetPhysicalDeviceName() {
    return "SDL Gamepad";
}

void SDLRumbleMapping::StartRumble() {
    // The gamepads are looked up at each call, so one connected after this mapping was made
    // rumbles as well.
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        // With a duration of 0 SDL sets no expiry, so the motors run until StopRumble or another
        // rumble call replaces the effect.
        SDL_GameControllerRumble(gamepad, mLowFrequencyIntensity, mHighFrequencyIntensity, 0);
    }
}

void SDLRumbleMapping::StopRumble() {
    for (const auto& [instanceId, gamepad] :
         mControlDeck->GetConnectedPhysicalDeviceManager()->GetConnectedSDLGamepadsForPort(mPortIndex)) {
        SDL_GameControllerRumble(gamepad, 0, 0, 0);
    }
}

// Percentage and strength must change together, or the config would hold a different value from
// the one in use. A rumble already running keeps its strength until the next StartRumble.
void SDLRumbleMapping::SetLowFrequencyIntensity(uint8_t intensityPercentage) {
    mLowFrequencyIntensityPercentage = intensityPercentage;
    mLowFrequencyIntensity = StrengthFromPercentage(intensityPercentage);
}

void SDLRumbleMapping::SetHighFrequencyIntensity(uint8_t intensityPercentage) {
    mHighFrequencyIntensityPercentage = intensityPercentage;
    mHighFrequencyIntensity = StrengthFromPercentage(intensityPercentage);
}

std::string SDLRumbleMapping::GetRumbleMappingId() {
    return StringHelper::Sprintf("P%d", mPortIndex);
}

// Stores the percentages, not the strengths, because the constructor takes percentages and derives
// the strengths from them again.
void SDLRumbleMapping::SaveToConfig() {
    const std::string key = RUMBLE_MAPPINGS_PREFIX + GetRumbleMappingId();
    mConsoleVariable->SetString(MappingRecordField(key, "RumbleMappingClass").c_str(), "SDLRumbleMapping");
    mConsoleVariable->SetInteger(MappingRecordField(key, "LowFrequencyIntensity").c_str(),
                                 mLowFrequencyIntensityPercentage);
    mConsoleVariable->SetInteger(MappingRecordField(key, "HighFrequencyIntensity").c_str(),
                                 mHighFrequencyIntensityPercentage);
    mConsoleVariable->Save();
}

void SDLRumbleMapping::EraseFromConfig() {
    const std::string key = RUMBLE_MAPPINGS_PREFIX + GetRumbleMappingId();
    mConsoleVariable->ClearVariable(MappingRecordField(key, "RumbleMappingClass").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "LowFrequencyIntensity").c_str());
    mConsoleVariable->ClearVariable(MappingRecordField(key, "HighFrequencyIntensity").c_str());
    mConsoleVariable->Save();
}

} // namespace Lumo
