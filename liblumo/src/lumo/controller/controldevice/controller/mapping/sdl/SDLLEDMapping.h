#pragma once

// An LED colour shown on gamepads through SDL.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;

// LED of every gamepad of the port that has one.
class SDLLEDMapping final : public ControllerLEDMapping {
public:
    SDLLEDMapping(uint8_t portIndex, uint8_t colorSource, Color_RGB8 savedColor,
                  std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLLEDMapping() override;

    std::string GetPhysicalDeviceName() override;
    // Shows black for source 0, the saved colour for source 1, else the colour given.
    void SetLEDColor(Color_RGB8 color) override;
    std::string GetLEDMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
