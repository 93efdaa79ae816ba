#pragma once

// What every mapping onto a console button shares.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/mapping/ControllerInputMapping.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Lumo {

class ControlDeck;

// Role base of the mappings that set console button bits of one port's pad.
class ControllerButtonMapping : public virtual ControllerInputMapping {
public:
    ControllerButtonMapping(PhysicalDeviceType physicalDeviceType, uint8_t portIndex, uint16_t bitmask,
                            std::shared_ptr<ControlDeck> controlDeck);
    ~ControllerButtonMapping() override;

    virtual std::string GetButtonMappingId() = 0;
    // ORs the mapping's bitmask into the pad's button word while its input is active; never clears bits.
    virtual void UpdatePad(uint16_t& padButtons) = 0;
    virtual int8_t GetMappingType();
    virtual void SaveToConfig() = 0;
    virtual void EraseFromConfig() = 0;

    uint16_t GetBitmask();
    void SetPortIndex(uint8_t portIndex);
    // Throws std::runtime_error when the deck is missing or not initialised yet.
    std::shared_ptr<ControlDeck> GetControlDeck() const;

protected:
    uint8_t mPortIndex;
    uint16_t mBitmask;
    DeckRef mControlDeck;
};

} // namespace Lumo
