#pragma once

// The framework's controller made concrete for this console's pad.

#include "liblumo/libhexos/os_types.h"
#include "lumo/controller/controldevice/controller/Controller.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Vessa {

// The console's controller: fills one OSContPad from its buttons, sticks and gyro, held back by
// kCVarSimulatedInputLag frames when that is set. Main thread only.
class Controller : public Lumo::Controller {
public:
    Controller(uint8_t portIndex, std::vector<uint16_t> bitmasks,
               std::shared_ptr<Lumo::ConsoleVariable> consoleVariable, std::shared_ptr<Lumo::ControlDeck> controlDeck,
               std::shared_ptr<Lumo::Window> window);
    ~Controller() override;

    void ReadToPad(void* pad) override;
    // `pad` may be null: the read then only advances the lag queue.
    void ReadToOSContPad(OSContPad* pad);

private:
    // Newest first; at most six records between reads.
    std::deque<OSContPad> mPadBuffer;
};

} // namespace Vessa
