#pragma once

#include "lumo/core/Component.h"

namespace Lumo {

// The component that owns the input ports. The input subsystem fills it in; the GUI host only looks it up and
// hands it to the device window.
class ControlDeck : public Component {
public:
    ControlDeck();
    ~ControlDeck() override;
};

} // namespace Lumo
