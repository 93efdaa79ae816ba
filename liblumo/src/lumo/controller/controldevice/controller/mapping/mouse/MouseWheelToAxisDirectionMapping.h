/*
 * Joins the wheel half, which holds just the wheel direction, with the axis half, which holds
 * port, stick and direction. No held state is stored, so the value depends on what the wheel
 * handler reports at the time of the call.
 */
#pragma once

// A wheel direction that pushes one stick direction while the wheel turns that way.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseWheelToAnyMapping.h"

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;

class MouseWheelToAxisDirectionMapping final : public MouseWheelToAnyMapping, public ControllerAxisDirectionMapping {
public:
    MouseWheelToAxisDirectionMapping(uint8_t portIndex, StickIndex stickIndex, Direction direction,
                                     WheelDirection wheelDirection, std::shared_ptr<ControlDeck> controlDeck,
                                     std::shared_ptr<ConsoleVariable> consoleVariable);
    ~MouseWheelToAxisDirectionMapping() override;

    // Gives FULL_DEFLECTION when the wheel handler has a positive value for this direction, else
    // 0; also 0 while mouse input is blocked.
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
