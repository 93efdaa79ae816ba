#pragma once

// Rumble carried out on gamepads through SDL.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;

// Rumble of every gamepad of the port. The console's motor call reaches it through the deck on the main thread.
class SDLRumbleMapping final : public ControllerRumbleMapping {
public:
    SDLRumbleMapping(uint8_t portIndex, uint8_t lowFrequencyIntensityPercentage,
                     uint8_t highFrequencyIntensityPercentage, std::shared_ptr<ControlDeck> controlDeck,
                     std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLRumbleMapping() override;

    std::string GetPhysicalDeviceName() override;
    void StartRumble() override;
    void StopRumble() override;
    void SetLowFrequencyIntensity(uint8_t intensityPercentage) override;
    void SetHighFrequencyIntensity(uint8_t intensityPercentage) override;
    std::string GetRumbleMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;

    // The motor strengths handed to SDL, derived from the percentages.
    uint16_t GetLowFrequencyIntensity() const { return mLowFrequencyIntensity; }
    uint16_t GetHighFrequencyIntensity() const { return mHighFrequencyIntensity; }

private:
    static uint16_t StrengthFromPercentage(uint8_t percentage);

    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
    uint16_t mLowFrequencyIntensity;
    uint16_t mHighFrequencyIntensity;
};

} // namespace Lumo
