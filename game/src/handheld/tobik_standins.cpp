#include "game/handheld/tobik_standins.h"

extern "C" {

u8 TobikSave_GetSaveState(s32 /*port*/) {
    return TOBIK_SAVE_NO_CARTRIDGE;
}

s32 TobikSave_LoadPort(s32 /*port*/) {
    return 0;
}

s32 TobikSave_GetBoxCount(s32 /*port*/) {
    return -1;
}

void TobikSave_ValidateBeforeWrite(s32 /*port*/) {}

s32 TobikSave_InitializeBoxesAndWrite(s32 /*port*/) {
    return 0;
}

void TobikSave_RequireBrelPresent(s32 /*port*/) {}

void TobikSave_ForceReloadPort(s32 /*port*/) {}

s32 TobikSave_PollCartRemoval(s32 /*port*/) {
    return TOBIK_CART_STILL_IN;
}

s32 TobikSave_CopyPortSnapshot(s32 /*port*/, TobikSavePortSnapshot* /*snapshot*/) {
    return 0;
}

s32 TobikSave_GetTrainerId(s32 /*port*/) {
    return -1;
}

s32 TobikSave_GetPlayerName(s32 /*port*/, char* /*out*/) {
    return 0;
}

void TobikPlayer_Start(TobikPlayerLaunchParams* /*params*/) {}

s32 TobikPlayer_WaitForExit(void) {
    return 0;
}

void TobikPlayer_Stop(TobikPlayerLaunchParams* /*params*/) {}

void TobikPlayer_PowerOffAllBrels(void) {}

void Port_DovelSetRawMode(int /*on*/) {}

} // extern "C"
