/*
 * Joins the key half, which holds the scancode and the held state, with the axis half, which holds
 * port, stick and direction. Key events update the first, and the stick value is then read through
 * the second.
 */
#pragma once

// A key that pushes one stick direction all the way while it is held.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

// A forward declaration is enough for the shared_ptr member; the .cpp file includes the full type
// before calling it.
class ConsoleVariable;

class KeyboardKeyToAxisDirectionMapping final : public KeyboardKeyToAnyMapping, public ControllerAxisDirectionMapping {
public:
    KeyboardKeyToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex, Direction direction,
                                      KbScancode scancode, std::shared_ptr<ControlDeck> controlDeck,
                                      std::shared_ptr<Window> window, std::shared_ptr<ConsoleVariable> consoleVariable);
    ~KeyboardKeyToAxisDirectionMapping() override;

    // Full deflection (85) while the key is held, else 0.
    float GetNormalizedAxisDirectionValue() override;
    int8_t GetMappingType() override;
    std::string GetAxisDirectionMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    // Asked on each read of the stick value whether keyboard input to the game is blocked.
    DeckRef mControlDeck;
};

} // namespace Lumo
