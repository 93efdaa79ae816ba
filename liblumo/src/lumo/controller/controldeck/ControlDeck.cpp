#include "lumo/controller/controldeck/ControlDeck.h"

namespace Lumo {

ControlDeck::ControlDeck() : Component("ControlDeck", nullptr) {}

ControlDeck::~ControlDeck() = default;

} // namespace Lumo
