#pragma once

// What every mapping onto one direction of a stick shares, and the stick and direction numbers stored in records.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ControlDeck;

enum StickIndex : int32_t {
    LEFT_STICK = 0,
    RIGHT_STICK = 1,
};

enum Direction : int32_t {
    LEFT = 0,
    RIGHT = 1,
    UP = 2,
    DOWN = 3,
};

// Which half of a gamepad axis a mapping reads.
enum AxisDirection : int32_t {
    NEGATIVE = -1,
    POSITIVE = 1,
};

// Role base of the mappings that deflect one direction of one stick of one port's pad.
class ControllerAxisDirectionMapping : public virtual ControllerInputMapping {
public:
    ControllerAxisDirectionMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex, StickIndex stickIndex,
                                   Direction direction, std::shared_ptr<ControlDeck> controlDeck);
    ~ControllerAxisDirectionMapping() override;

    // The value of one stick direction pushed all the way.
    static constexpr float FULL_DEFLECTION = 85.0f;

    // 0 for no deflection up to FULL_DEFLECTION.
    virtual float GetNormalizedAxisDirectionValue() = 0;
    virtual int8_t GetMappingType();
    virtual std::string GetAxisDirectionMappingId() = 0;
    virtual void SaveToConfig() = 0;
    virtual void EraseFromConfig() = 0;

    Direction GetDirection();
    void SetPortIndex(uint8_t portIndex);
    // Throws std::runtime_error when the deck is missing or not initialised yet.
    std::shared_ptr<ControlDeck> GetControlDeck() const;

protected:
    uint8_t mPortIndex;
    StickIndex mStickIndex;
    Direction mDirection;
    DeckRef mControlDeck;
};

} // namespace Lumo
