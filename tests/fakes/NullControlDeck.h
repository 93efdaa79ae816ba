#pragma once

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"

#include <memory>

namespace Fakes {

// A control deck without ports, window or saved settings, for compositions that only need one to be there.
class NullControlDeck : public Lumo::ControlDeck {
public:
    NullControlDeck() : Lumo::ControlDeck({}, nullptr, {}, nullptr, std::make_shared<Lumo::ConsoleVariable>(nullptr)) {}
    void WriteToPad(void*) override {}
};

} // namespace Fakes
