/*
 * Blocks the calling thread until player one has entered the unlock buttons, reading the pad,
 * advancing one step and waiting on each pass. Progress lives only in the loop.
 */
#include "game/input/crash_screen_combo.h"

#include "game/input/controller.h"
#include "port/os/port_os.h"

u16 gCrashScreenUnlockInputs[CRASH_SCREEN_UNLOCK_LENGTH] = {
    U_JPAD, U_JPAD, D_JPAD, D_JPAD, L_JPAD, R_JPAD, L_JPAD, R_JPAD, B_BUTTON, A_BUTTON,
};

namespace {
// Console milliseconds between two reads of the unlock sequence.
constexpr s32 kPollMs = 10;
} // namespace

extern "C" s32 CrashScreen_AdvanceUnlock(s32 progress, u16 pressed) {
    if (pressed == 0) {
        return progress;
    }
    // The whole word must match, so two buttons pressed together fail. A failing press isn't
    // retried as step one: three ups leave 0.
    return pressed == gCrashScreenUnlockInputs[progress] ? progress + 1 : 0;
}

extern "C" void CrashScreen_WaitForButtonCombo(void) {
    s32 progress = 0;
    bool finished = false;
    while (!finished) {
        port_osContStartReadData(&gControllers.siEventMesgQueue);
        Cont_ReadInputs();
        progress = CrashScreen_AdvanceUnlock(progress, gPlayer1Controller->buttonPressed);
        finished = progress == CRASH_SCREEN_UNLOCK_LENGTH;
        Cont_BusyWaitMs(kPollMs);
    }
}
