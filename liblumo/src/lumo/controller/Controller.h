#pragma once

#include "lumo/controller/ControllerRumble.h"

#include <memory>

namespace Lumo {

// One controller of the control deck, as far as the console OS calls reach it.
class Controller {
public:
    virtual ~Controller() = default;
    virtual std::shared_ptr<ControllerRumble> GetRumble() = 0;
};

} // namespace Lumo
