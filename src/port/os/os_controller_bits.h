#pragma once

// Which console controller ports the game sees plugged in: bit n set means port n + 1. Port 1 always is.

extern "C" {
// Computed once: the digits 1-4 of PORT_CONTROLLERS; else the last "# controllers " line of the PORT_REPLAY
// recording; else the "gPort.Controller<n>.PluggedIn" console variables of ports 2-4.
int Port_ControllerBits(void);
}

namespace Port::Os::ControllerBits {
// The next Port_ControllerBits computes the mask again, as at program start.
void Reset();
} // namespace Port::Os::ControllerBits
