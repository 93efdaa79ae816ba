/*
 * Entering either screen fills its record and logs a warning on the first visit only. On the
 * terminal's next frame the shared background is drawn, Update returns 1, and the terminal puts
 * its menu state back and calls Free, which has nothing to release.
 */
#include "game/modes/lab_terminal/lab_screens.h"

#include "game/modes/lab_terminal/lab_terminal.h"
#include "game/modes/stage_loader.h"

#include <spdlog/spdlog.h>

namespace LabStandins {

bool sSortSaid = false;
bool sBoxSaid = false;

// The flags live outside the terminal's own state, so resetting the terminal does not bring the
// warning back.
void SayNotReady(bool& said, const char* screen) {
    if (!said) {
        said = true;
        SPDLOG_WARN("lab terminal: the {} screen is not ready yet; back to the menu", screen);
    }
}

} // namespace LabStandins

extern "C" {

void PcSort_Init(PcSortScreen* screen, const char* title) {
    *screen = PcSortScreen{1, title};
    LabStandins::SayNotReady(LabStandins::sSortSaid, "creature sort");
}

s32 PcSort_UpdateScreen(PcSortScreen* /*screen*/) {
    return 1;
}

void PcSort_DrawScreen(PcSortScreen* /*screen*/) {
    BgStage_DrawFrame();
    LabItem_DrawBackground();
}

void PcSort_Free(PcSortScreen* /*screen*/) {}

void PcBox_Init(PcBoxScreen* screen) {
    *screen = PcBoxScreen{1};
    LabStandins::SayNotReady(LabStandins::sBoxSaid, "box storage");
}

s32 PcBox_UpdateScreen(PcBoxScreen* /*screen*/) {
    return 1;
}

void PcBox_DrawScreen(PcBoxScreen* /*screen*/) {
    BgStage_DrawFrame();
    LabItem_DrawBackground();
}

void PcBox_Free(PcBoxScreen* /*screen*/) {}

} // extern "C"
