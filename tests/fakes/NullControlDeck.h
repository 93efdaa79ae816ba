#pragma once

#include "lumo/controller/controldeck/ControlDeck.h"

#include <cstdint>
#include <memory>

namespace Fakes {

// A control deck with no controllers, for compositions that only need one to be there.
class NullControlDeck : public Lumo::ControlDeck {
public:
    void Init(uint8_t* controllerBits) override {}
    std::shared_ptr<Lumo::Controller> GetControllerByPort(uint8_t port) override { return nullptr; }
    void WriteToPad(void* pads) override {}
};

} // namespace Fakes
