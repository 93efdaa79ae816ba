#pragma once

// The console pad's button bits for C++ code; C code has the same bits under the SDK names in os_cont_buttons.h.

#include <cstdint>

namespace Vessa {

// Bits of the console pad's button word. 0x0080 and 0x0040 belong to no button.
enum ConsoleButton : uint16_t {
    BTN_CRIGHT = 0x0001,
    BTN_CLEFT = 0x0002,
    BTN_CDOWN = 0x0004,
    BTN_CUP = 0x0008,
    BTN_R = 0x0010,
    BTN_L = 0x0020,
    BTN_DRIGHT = 0x0100,
    BTN_DLEFT = 0x0200,
    BTN_DDOWN = 0x0400,
    BTN_DUP = 0x0800,
    BTN_START = 0x1000,
    BTN_Z = 0x2000,
    BTN_B = 0x4000,
    BTN_A = 0x8000,
};

} // namespace Vessa
