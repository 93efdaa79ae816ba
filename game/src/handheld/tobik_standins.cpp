/*
 * Gives the player's launch calls empty bodies; waiting for exit returns 0 at once.
 */
#include "game/handheld/tobik_standins.h"

extern "C" {

void TobikPlayer_Start(TobikPlayerLaunchParams* /*params*/) {}

s32 TobikPlayer_WaitForExit(void) {
    return 0;
}

void TobikPlayer_Stop(TobikPlayerLaunchParams* /*params*/) {}

} // extern "C"
