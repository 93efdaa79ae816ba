#pragma once

// What every LED mapping shares: where its colour comes from and the colour the user saved.

#include "lumo/config/ColorTypes.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerMapping.h"

#include <cstdint>
#include <string>

namespace Lumo {

// Where an LED mapping takes its colour from.
enum LEDColorSource : uint8_t {
    LED_COLOR_SOURCE_OFF = 0,
    LED_COLOR_SOURCE_SET = 1,
    LED_COLOR_SOURCE_GAME = 2,
};

// Role base of the mapping that drives the LED of one port's gamepads.
class ControllerLEDMapping : public ControllerMapping {
public:
    ControllerLEDMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex, uint8_t colorSource,
                         Color_RGB8 savedColor);
    ~ControllerLEDMapping() override;

    virtual void SetLEDColor(Color_RGB8 color) = 0;
    virtual std::string GetLEDMappingId() = 0;
    virtual void SaveToConfig() = 0;
    virtual void EraseFromConfig() = 0;

    // Source 0 turns the LED dark, 1 shows the saved colour; both then save the record.
    void SetColorSource(uint8_t colorSource);
    uint8_t GetColorSource();
    void SetSavedColor(Color_RGB8 colorToSave);
    Color_RGB8 GetSavedColor();
    void SetPortIndex(uint8_t portIndex);

protected:
    uint8_t mPortIndex;
    uint8_t mColorSource;
    Color_RGB8 mSavedColor;
};

} // namespace Lumo
