/*
 * Keeps an LED mapping's colour source and saved colour, pushing a colour to the device through
 * the derived class when the source calls for it, and then saving the record.
 */
#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"

namespace Lumo {

ControllerLEDMapping::ControllerLEDMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex,
                                           uint8_t colorSource, Color_RGB8 savedColor)
    : ControllerMapping(physicalDeviceType), mPortIndex(portIndex), mColorSource(colorSource), mSavedColor(savedColor) {
}

ControllerLEDMapping::~ControllerLEDMapping() = default;

void ControllerLEDMapping::SetColorSource(uint8_t colorSource) {
    mColorSource = colorSource;
    // Any other source, LED_COLOR_SOURCE_GAME included, leaves the LED as it is until SetLEDColor
    // is called from elsewhere.
    if (mColorSource == LED_COLOR_SOURCE_OFF) {
        SetLEDColor(Color_RGB8{0, 0, 0});
    } else if (mColorSource == LED_COLOR_SOURCE_SET) {
        SetLEDColor(mSavedColor);
    }
    SaveToConfig();
}

uint8_t ControllerLEDMapping::GetColorSource() {
    return mColorSource;
}

void ControllerLEDMapping::SetSavedColor(Color_RGB8 colorToSave) {
    mSavedColor = colorToSave;
    // With another source the colour is only remembered; SetColorSource shows it later.
    if (mColorSource == LED_COLOR_SOURCE_SET) {
        SetLEDColor(colorToSave);
    }
    SaveToConfig();
}

Color_RGB8 ControllerLEDMapping::GetSavedColor() {
    return mSavedColor;
}

void ControllerLEDMapping::SetPortIndex(uint8_t portIndex) {
    mPortIndex = portIndex;
}

} // namespace Lumo
