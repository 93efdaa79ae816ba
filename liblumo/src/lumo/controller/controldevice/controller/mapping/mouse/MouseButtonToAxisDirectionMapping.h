/*
 * Joins the mouse-button half, which holds the button and its held state, with the axis half,
 * which holds port, stick and direction. Mouse events feed the first; the stick value is read
 * through the second.
 */
#pragma once

// A mouse button that pushes one stick direction all the way while it is held.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class MouseButtonToAxisDirectionMapping final : public MouseButtonToAnyMapping, public ControllerAxisDirectionMapping {
public:
    MouseButtonToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex, Direction direction, MouseBtn button,
                                      std::shared_ptr<ControlDeck> controlDeck,
                                      std::shared_ptr<ConsoleVariable> consoleVariable);
    ~MouseButtonToAxisDirectionMapping() override;

    // Gives FULL_DEFLECTION or 0 with no steps between, and 0 while the deck blocks mouse input to
    // the game.
    float GetNormalizedAxisDirectionValue() override;
    int8_t GetMappingType() override;
    std::string GetAxisDirectionMappingId() override;
    void SaveToConfig() override;
    void EraseFromConfig() override;
    std::string GetPhysicalDeviceName() override;
    std::string GetPhysicalInputName() override;

private:
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    // Separate from the deck passed to the axis base; this class uses its own member for the block
    // test.
    DeckRef mControlDeck;
};

} // namespace Lumo
