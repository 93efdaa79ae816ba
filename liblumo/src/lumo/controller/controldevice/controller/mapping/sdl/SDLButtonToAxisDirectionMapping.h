/*
 * Pairs a stick direction on one port with a gamepad button. GetNormalizedAxisDirectionValue
 * yields one of two values, FULL_DEFLECTION or 0, unlike an axis source, which gives values in
 * between; the remaining overrides identify the mapping, keep it in the config and name its
 * source.
 */
#pragma once

// A gamepad button that pushes one stick direction all the way while it is held.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class SDLButtonToAxisDirectionMapping final : public ControllerAxisDirectionMapping, public SDLButtonToAnyMapping {
public:
    // sdlControllerButton may be any number: one that SDL2 lacks is kept and saved but reads as
    // released.
    SDLButtonToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex, Direction direction,
                                    int32_t sdlControllerButton, std::shared_ptr<ControlDeck> controlDeck,
                                    std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLButtonToAxisDirectionMapping() override;

    float GetNormalizedAxisDirectionValue() override;
    int8_t GetMappingType() override;
    std::string GetAxisDirectionMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
};

} // namespace Lumo
