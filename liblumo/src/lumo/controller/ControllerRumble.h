#pragma once

namespace Lumo {

// A controller's rumble: starts or stops every rumble mapping of the controller.
class ControllerRumble {
public:
    virtual ~ControllerRumble() = default;
    virtual void StartRumble() = 0;
    virtual void StopRumble() = 0;
};

} // namespace Lumo
