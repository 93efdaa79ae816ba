/*
 * Turns direction and button bits into changes of a menu's selection: list indices, digit-by-digit
 * numbers and ranged values. The Handle functions read the repeating pad, pass it to the matching
 * Adjust function and return the raw bits, so a caller can still act on directions that the
 * adjustment ignored. Adjustments write straight into the caller's structure and play the cursor
 * sound when they accept a direction.
 */
#include "game/input/input.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/ui_kit_words.h"

namespace UiKit::Sel {

constexpr s32 kRight = 0x0100;
constexpr s32 kLeft = 0x0200;
constexpr s32 kDown = 0x0400;
constexpr s32 kUp = 0x0800;
constexpr u16 kZ = 0x2000;
constexpr u16 kB = 0x4000;
constexpr u16 kA = 0x8000;
constexpr s32 kCursorSound = 1;
constexpr s32 kConfirmSound = 2;

void Cursor() {
    AudioService_Calls()->playSystemSound(kCursorSound);
}

// next / previous with wrap-around; 1 when a key acted.
s32 Step(UiSelection* selection, s32 dpad, s32 next, s32 previous) {
    if (selection->count <= 0) {
        return 0;
    }
    if ((dpad & next) != 0) {
        // With five entries, index 4 goes to 0, and going back from 0 gives 4. A list of one stays
        // put but still sounds and returns 1.
        selection->index = selection->index + 1 >= selection->count ? 0 : selection->index + 1;
    } else if ((dpad & previous) != 0) {
        selection->index = selection->index <= 0 ? selection->count - 1 : selection->index - 1;
    } else {
        return 0;
    }
    Cursor();
    return 1;
}

s32 PowerOfTen(s32 n) {
    s32 d = 1;
    // Stops at nine because 10^9 is the largest power of ten that fits an s32; a negative count
    // gives 1.
    for (s32 i = 0; i < n && i < 9; i++) {
        d *= 10;
    }
    return d;
}

extern "C" {

s32 Ui_AdjustVerticalSelection(UiSelection* selection, s32 dpad) {
    return Step(selection, dpad, kDown, kUp);
}

s32 Ui_HandleVerticalSelectionInput(UiSelection* selection) {
    const s32 dpad = Input_GetRepeatedDPad();
    Ui_AdjustVerticalSelection(selection, dpad);
    return dpad;
}

s32 Ui_AdjustHorizontalSelection(UiSelection* selection, s32 dpad) {
    return Step(selection, dpad, kRight, kLeft);
}

s32 Ui_HandleHorizontalSelectionInput(UiSelection* selection) {
    const s32 dpad = Input_GetRepeatedDPad();
    Ui_AdjustHorizontalSelection(selection, dpad);
    return dpad;
}

s32 Ui_AdjustNumericSelection(UiNumberInput* input, s32 dpad) {
    // Digit 0 is the ones place, so right lowers cursorDigit and the amount d is the place value
    // under the cursor.
    const s32 d = PowerOfTen(input->cursorDigit);
    if ((dpad & kRight) != 0) {
        if (input->cursorDigit > 0) {
            input->cursorDigit--;
        }
    } else if ((dpad & kLeft) != 0) {
        if (input->cursorDigit + 1 < input->digitCount) {
            input->cursorDigit++;
        }
    } else if ((dpad & kDown) != 0) {
        // Wraps when already at the limit; otherwise the change stops there first. From 5 with min
        // 0 and d = 10, down gives 0, and the next press gives max.
        if (input->value == input->min) {
            input->value = input->max;
        } else {
            input->value = input->value - d < input->min ? input->min : input->value - d;
        }
    } else if ((dpad & kUp) != 0) {
        if (input->value == input->max) {
            // Going up from max keeps the digits below the cursor: 999 with d = 100 becomes 99,
            // raised to min if that is larger.
            const s32 wrapped = input->value % d;
            input->value = wrapped < input->min ? input->min : wrapped;
        } else {
            input->value = input->value + d > input->max ? input->max : input->value + d;
        }
    } else {
        return 1;
    }
    Cursor();
    return 1;
}

s32 Ui_HandleNumericSelectionInput(UiNumberInput* input) {
    const s32 dpad = Input_GetRepeatedDPad();
    Ui_AdjustNumericSelection(input, dpad);
    return dpad;
}

void Ui_AdjustSteppedScrollSelection(UiRangeValue* range, s32 dpad) {
    const bool fast = gPlayer1Controller != nullptr && (gPlayer1Controller->buttonDown & kZ) != 0;
    // Holding Z moves by a tenth of the range: 0 to 99 gives steps of 10.
    const s32 step = fast ? (range->max - range->min + 1) / 10 : range->step;
    // Down raises the value here, as in scrolling down a page, and the ends hold without wrapping.
    if ((dpad & kDown) != 0) {
        range->value = range->value + step > range->max ? range->max : range->value + step;
    } else if ((dpad & kUp) != 0) {
        range->value = range->value - step < range->min ? range->min : range->value - step;
    } else {
        return;
    }
    Cursor();
}

// Right and down lower the value, left and up raise it, and the horizontal directions count ten
// steps. With step 5 and a range of 0 to 100, right takes 30 to 0, and a further press wraps to
// 100. Lowering wins if both are held.
s32 Ui_AdjustSteppedRangeSelection(UiRangeValue* range, s32 dpad) {
    const bool lower = (dpad & (kRight | kDown)) != 0;
    const bool raise = (dpad & (kLeft | kUp)) != 0;
    if (lower) {
        const s32 by = (dpad & kRight) != 0 ? 10 * range->step : range->step;
        if (range->value <= range->min) {
            range->value = range->max;
        } else {
            range->value = range->value - by < range->min ? range->min : range->value - by;
        }
    } else if (raise) {
        const s32 by = (dpad & kLeft) != 0 ? 10 * range->step : range->step;
        if (range->value >= range->max) {
            range->value = range->min;
        } else {
            range->value = range->value + by > range->max ? range->max : range->value + by;
        }
    }
    if (dpad != 0) {
        Cursor();
    }
    return dpad;
}

s32 Ui_GetSelectionDirection(Controller* controller) {
    if (controller == nullptr) {
        return 0;
    }
    // B is tested first, so pressing both buttons together gives -1.
    if ((controller->buttonPressed & kB) != 0) {
        return -1;
    }
    return (controller->buttonPressed & kA) != 0 ? 1 : 0;
}

s32 Ui_CheckConfirmPressed(void* /*unused*/) {
    // One comparison covers A and B: without either bit the value is at most 0x3FFF, below kB.
    if (gPlayer1Controller == nullptr || gPlayer1Controller->buttonPressed < kB) {
        return 0;
    }
    AudioService_Calls()->playSystemSound(kConfirmSound);
    return 1;
}

} // extern "C"

} // namespace UiKit::Sel
