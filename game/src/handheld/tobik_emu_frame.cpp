/*
 * Pairs the handheld core with the frame picture: a reset sets up both, and each run steps the
 * change-over before the core.
 */
#include "game/handheld/tobik_emu_frame.h"

#include "game/handheld/tobik_emu_draw.h"

extern "C" {

void TobikCpu_Reset(TobikEmuState* emu) {
    Port_TobikCoreReset(emu->mem->addressSpace, emu->rom, emu->romSize, emu->sram, emu->sramSize);
    emu->tobikPc = 0x0100;
    emu->paused = 0;
    TobikEmu_ResetFramePicture(emu);
}

s32 TobikCpu_Run(TobikEmuState* emu) {
    TobikEmu_StepFrameChangeOver(emu);
    // The core receives only the low 16 button bits.
    return Port_TobikCoreRun(&emu->tobikPc, static_cast<u16>(emu->buttons)) != kTobikRunFrame ? 1 : 0;
}

} // extern "C"
