/*
 * Combines a stick direction on one port, from ControllerAxisDirectionMapping, with a gamepad axis
 * half, from SDLAxisDirectionToAnyMapping. Callers ask GetNormalizedAxisDirectionValue for the
 * current deflection, which is read from SDL at that moment. The id, save and erase methods work
 * on one config record for the mapping.
 */
#pragma once

// A gamepad axis half that moves one stick direction of the console pad.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLAxisDirectionToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class SDLAxisDirectionToAxisDirectionMapping final : public ControllerAxisDirectionMapping,
                                                     public SDLAxisDirectionToAnyMapping {
public:
    SDLAxisDirectionToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex, Direction direction,
                                           int32_t sdlControllerAxis, int32_t axisDirection,
                                           std::shared_ptr<ControlDeck> controlDeck,
                                           std::shared_ptr<ConsoleVariable> consoleVariable);
    ~SDLAxisDirectionToAxisDirectionMapping() override;

    // Returns 0 while gamepad input to the game is blocked, and is otherwise not negative,
    // whichever half is mapped.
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
