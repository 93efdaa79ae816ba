/*
 * Turns the held D-pad of one chosen controller record into menu steps. A single countdown serves
 * both the first delay and the repeat interval, and each call of the getter is one tick of it.
 */
#include "game/input/input.h"
#include "lumo/utils/StateRecords.h"

InputRepeatState gInputRepeat;
[[maybe_unused]] const bool kInputRepeatRegistered = Lumo::StateRecords::Register("input repeat", gInputRepeat);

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
    gInputRepeat.D_800AB030 = controller;
    gInputRepeat.D_800AB02C = INPUT_REPEAT_DELAY;
}

extern "C" s32 Input_GetRepeatedDPad(void) {
    const Controller* controller = gInputRepeat.D_800AB030;
    if (controller == nullptr) {
        return 0;
    }
    const s32 pressed = FirstDPadBit(controller->buttonPressed);
    if (pressed != 0) {
        gInputRepeat.D_800AB02C = INPUT_REPEAT_DELAY;
        return pressed;
    }
    // The old value is compared: from 10, nine calls return 0 and the tenth passes. From 2, every
    // second call passes.
    if (gInputRepeat.D_800AB02C-- > 1) {
        return 0;
    }
    // Keeps an idle pad from counting below zero, so a direction held without a fresh press acts
    // at once.
    gInputRepeat.D_800AB02C = 0;
    const s32 held = FirstDPadBit(controller->buttonDown);
    if (held != 0) {
        gInputRepeat.D_800AB02C = INPUT_REPEAT_INTERVAL;
    }
    return held;
}

extern "C" void Input_ResetRepeatState(void) {}

void InputRepeat::Reset() {
    gInputRepeat = {};
}
