#include "game/input/input.h"

s32 D_800AB02C;
Controller* D_800AB030;

namespace {
constexpr u16 kDPadOrder[] = {U_JPAD, D_JPAD, L_JPAD, R_JPAD};

// The first D-pad bit of the word in the order up, down, left, right; 0 when none is set.
s32 FirstDPadBit(u16 buttons) {
    for (const u16 bit : kDPadOrder) {
        if ((buttons & bit) != 0) {
            return bit;
        }
    }
    return 0;
}
} // namespace

extern "C" void Input_SetRepeatController(Controller* controller) {
    D_800AB030 = controller;
    D_800AB02C = INPUT_REPEAT_DELAY;
}

extern "C" s32 Input_GetRepeatedDPad(void) {
    const Controller* controller = D_800AB030;
    if (controller == nullptr) {
        return 0;
    }
    const s32 pressed = FirstDPadBit(controller->buttonPressed);
    if (pressed != 0) {
        D_800AB02C = INPUT_REPEAT_DELAY;
        return pressed;
    }
    if (D_800AB02C-- > 1) {
        return 0;
    }
    D_800AB02C = 0;
    const s32 held = FirstDPadBit(controller->buttonDown);
    if (held != 0) {
        D_800AB02C = INPUT_REPEAT_INTERVAL;
    }
    return held;
}

extern "C" void Input_ResetRepeatState(void) {}

void InputRepeat::Reset() {
    D_800AB02C = 0;
    D_800AB030 = nullptr;
}
